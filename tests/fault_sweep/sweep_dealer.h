#pragma once
// The fault sweep's dealer in front of the screen, and the screen as text.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/console/keyboard.h"
#include "platform/console/video.h"
#include "platform/text/cp437.h"

// The screen's 25 rows as UTF-8, trailing blanks dropped, each ended by a line end.
std::string ScreenText();

// Answers each key wait from what the screen asks, as a dealer who wants the build and the save
// to go through would: J to questions, RETURN where RETURN is asked for, "try again" after a
// failed save. Keeps every screen it saw. A run that asks for more keys than any sound run needs
// is stopped as a loop.
class Dealer : public KeySource {
 public:
  explicit Dealer(int builds) : buildsLeft_(builds) {}
  Key WaitForKey() override {
    std::string screen = ScreenText();
    if (screens.empty() || screens.back() != screen) screens.push_back(screen);
    if (++keys_ > kMaxKeys) throw ScriptEnded();
    std::string prompt = PromptRow();
    auto has = [&](const char* text) { return prompt.find(text) != std::string::npos; };
    // The same request again and again (the same screen, or the same prompt while the screen
    // scrolls on): give up where the program offers it.
    repeats_ = screen == lastScreen_ || prompt == lastPrompt_ ? repeats_ + 1 : 0;
    lastScreen_ = screen;
    lastPrompt_ = prompt;
    if (repeats_ >= 2 && screen.find("(ESC = ") != std::string::npos) return keys::kEscape;
    if (has("RETURN")) return keys::kEnter;
    // Try the failed save once more; when it fails again, leave without it.
    if (has("(W/O/ESC)")) return keys::Char(++retries_ <= 1 ? 'W' : 'O');
    if (has("Soll VELKORA.EXE")) return keys::Char('N');
    if (has("(J/N)")) return keys::Char('J');
    if (has("( 2 ) = Ja, auf Drucker")) return keys::Char('0');
    if (screen.find("(F 3) = Einrichtung starten") != std::string::npos) {
      if (buildsLeft_-- > 0) return keys::F(3);
      return keys::kEscape;
    }
    return keys::kEnter;
  }
  bool PollKey(Key&) override { return false; }

  std::vector<std::string> screens;

 private:
  static constexpr int kMaxKeys = 60;
  // The last row with text at or above the cursor: what the program has just asked.
  static std::string PromptRow() {
    for (int row = std::min(Video().cursorRow, kScreenRows); row >= 1; --row) {
      std::string bytes;
      for (int column = 1; column <= kScreenColumns; ++column)
        bytes += static_cast<char>(Video().At(row, column).character);
      if (bytes.find_first_not_of(' ') != std::string::npos) return Cp437ToUtf8(bytes);
    }
    return "";
  }
  int buildsLeft_;
  int keys_ = 0;
  int retries_ = 0;
  int repeats_ = 0;
  std::string lastScreen_;
  std::string lastPrompt_;
};

