// The real velkora-setup in tmux converting the largest input (300 texts of 5000 lines): the
// bytes the terminal received are played back on a small screen of their own, and every state
// of the progress rows they leave shows the text in hand with its counters.
// Skipped where tmux or mtools is missing.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "demo_catalogue.h"
#include "diskette_images.h"
#include "tmux_harness.h"

using namespace std::chrono_literals;

namespace {

// Plays terminal output back on 25 rows of 80 cells, as far as the terminal types the program
// uses draw with it (cursor addressing and motion, erasing, inserting and deleting); colours and
// modes are left out, a character outside ASCII is shown as '?'. Each time the output leaves row
// 21 after having written to it, the rows 21 and 22 are kept as one state.
class ScreenPlayback {
 public:
  struct State {
    std::string row21, row22;
  };

  explicit ScreenPlayback(const std::string& output) {
    for (auto& row : rows_) row.assign(80, ' ');
    for (std::size_t at = 0; at < output.size();) at = Step(output, at);
    Keep();
  }
  const std::vector<State>& States() const { return states_; }

 private:
  std::size_t Step(const std::string& output, std::size_t at) {
    const auto byte = static_cast<unsigned char>(output[at]);
    if (byte == 0x1b) return Escape(output, at + 1);
    if (byte == '\r') {
      column_ = 1;
    } else if (byte == '\n') {
      MoveTo(row_ + 1, column_);
    } else if (byte == '\b') {
      column_ = std::max(1, column_ - 1);
    } else if (byte == '\t') {
      column_ = std::min(80, (column_ - 1) / 8 * 8 + 9);
    } else if (byte >= 0x20 && byte != 0x7f && (byte < 0x80 || byte >= 0xc0)) {
      Put(byte < 0x80 ? static_cast<char>(byte) : '?');
    }
    return at + 1;
  }

  std::size_t Escape(const std::string& output, std::size_t at) {
    if (at >= output.size()) return at;
    const char kind = output[at];
    if (kind == '[') return ControlSequence(output, at + 1);
    if (kind == ']') {  // an operating system command, up to BEL or ESC backslash
      std::size_t end = output.find_first_of("\a\x1b", at);
      return end == std::string::npos ? output.size() : end + (output[end] == '\a' ? 1 : 2);
    }
    if (kind == 'M') MoveTo(row_ - 1, column_);
    if (kind == 'E') MoveTo(row_ + 1, 1);
    if (kind == '(' || kind == ')') return at + 2;
    return at + 1;
  }

  std::size_t ControlSequence(const std::string& output, std::size_t at) {
    std::size_t end = at;
    while (end < output.size() && (output[end] < 0x40 || output[end] > 0x7e)) ++end;
    if (end >= output.size()) return end;
    const std::string parameters = output.substr(at, end - at);
    if (!parameters.empty() && parameters[0] == '?') return end + 1;  // modes
    std::vector<int> values;
    for (std::size_t from = 0; from <= parameters.size();) {
      std::size_t semicolon = std::min(parameters.find(';', from), parameters.size());
      values.push_back(std::atoi(parameters.substr(from, semicolon - from).c_str()));
      from = semicolon + 1;
    }
    auto value = [&](std::size_t i, int fallback) {
      return i < values.size() && values[i] > 0 ? values[i] : fallback;
    };
    const int n = value(0, 1);
    switch (output[end]) {
      case 'H':
      case 'f':
        MoveTo(value(0, 1), value(1, 1));
        break;
      case 'A': MoveTo(row_ - n, column_); break;
      case 'B': MoveTo(row_ + n, column_); break;
      case 'C': column_ = std::min(80, column_ + n); break;
      case 'D': column_ = std::max(1, column_ - n); break;
      case 'G': column_ = std::clamp(n, 1, 80); break;
      case 'd': MoveTo(n, column_); break;
      case 'J':
        EraseLine(values.empty() ? 0 : values[0]);
        for (int row = (values.empty() || values[0] == 0) ? row_ + 1 : 1; row <= 25; ++row)
          if (values.empty() || values[0] != 1 || row < row_) Row(row).assign(80, ' ');
        break;
      case 'K': EraseLine(values.empty() ? 0 : values[0]); break;
      case 'P': {
        std::string& line = Row(row_);
        line.erase(static_cast<std::size_t>(column_ - 1),
                   std::min<std::size_t>(static_cast<std::size_t>(n), line.size()));
        line.resize(80, ' ');
        Touch();
        break;
      }
      case '@': {
        std::string& line = Row(row_);
        line.insert(static_cast<std::size_t>(column_ - 1), static_cast<std::size_t>(n), ' ');
        line.resize(80);
        Touch();
        break;
      }
      case 'L':
      case 'M':
        for (int i = 0; i < n; ++i) {
          if (output[end] == 'L') {
            for (int row = 25; row > row_; --row) Row(row) = Row(row - 1);
            Row(row_).assign(80, ' ');
          } else {
            for (int row = row_; row < 25; ++row) Row(row) = Row(row + 1);
            Row(25).assign(80, ' ');
          }
        }
        Touch();
        break;
      default:
        break;  // colours, scroll regions and the like leave the cells as they are
    }
    return end + 1;
  }

  std::string& Row(int row) { return rows_[static_cast<std::size_t>(row - 1)]; }
  void Touch() { written21_ = written21_ || row_ == 21; }
  void Put(char character) {
    if (column_ > 80) MoveTo(row_ + 1, 1);
    Row(row_)[static_cast<std::size_t>(column_ - 1)] = character;
    Touch();
    ++column_;
  }
  void EraseLine(int how) {
    std::string& line = Row(row_);
    const auto at = static_cast<std::size_t>(column_ - 1);
    if (how == 0) line.replace(at, 80 - at, 80 - at, ' ');
    if (how == 1) line.replace(0, at + 1, at + 1, ' ');
    if (how == 2) line.assign(80, ' ');
    Touch();
  }
  void MoveTo(int row, int column) {
    row = std::clamp(row, 1, 25);
    if (row != row_) Keep();
    row_ = row;
    column_ = std::clamp(column, 1, 80);
  }
  void Keep() {
    if (written21_) states_.push_back({Row(21), Row(22)});
    written21_ = false;
  }

  std::array<std::string, 25> rows_;
  int row_ = 1;
  int column_ = 1;
  bool written21_ = false;
  std::vector<State> states_;
};

std::string Lines(int count) {
  std::string text;
  char line[24];  // room for any int, so that no width is cut off
  for (int number = 1; number <= count; ++number) {
    std::snprintf(line, sizeof line, "Satz %04d\r\n", number);
    text += line;
  }
  return text;
}

TEST(ConversionTerminal, EveryFrameOfTheLargestInputShowsTheTextInHandWithItsCounters) {
  SKIP_WITHOUT_TMUX();
  SKIP_WITHOUT_MTOOLS();
  TmuxTerminal t;
  ASSERT_NO_FATAL_FAILURE(CopyDemo(t.Folder(), "A:",
                                   {"GRAFIK.TXT", "INFO.TXT", "LERNEN.TXT", "PREISE.TXT",
                                    "SPIELE.TXT", "TOOLS.TXT"}));
  const std::string text = Lines(5000);
  char name[16];
  for (int number = 1; number <= 300; ++number) {
    std::snprintf(name, sizeof name, "TEXT%03d.TXT", number);
    t.WriteFile(name, text);
  }
  t.Start();
  t.RecordOutput("terminal.out");
  ASSERT_NO_FATAL_FAILURE(t.OpenMainMenu("J"));
  t.Keys("F3");
  ASSERT_TRUE(t.WaitForText("Sind genügend formatierte Disketten vorbereitet ? (J/N)"))
      << t.Screen();
  t.Keys("J");
  ASSERT_TRUE(t.WaitForText("Sind alle Ihre Info- und Angebotsdateien fertig ? (J/N)"))
      << t.Screen();
  // The display's pace allows a frame as soon as the conversion begins.
  std::this_thread::sleep_for(100ms);
  t.Keys("J");
  ASSERT_TRUE(t.WaitForText("Vergleichstabelle", 60000ms)) << t.Screen();

  const std::regex loading(R"(QUELLE\.\.\.\[TEXT\d{3}\.TXT\] {2,}Lade Satz: \d{1,4} *)");
  const std::regex written(
      R"(QUELLE\.\.\.\[TEXT(\d{3})\.TXT\] +Lade Satz: 5000 +/ ZIEL\.\.\.\[(\d{3})\.KAT\] +)"
      R"(Schreibe Satz: 5000 *)");
  int frames = 0, whole = 0;
  const ScreenPlayback playback(t.ReadFile("terminal.out"));
  for (const auto& state : playback.States()) {
    // A frame of the conversion; a row 21 that is blank is the screen being cleared after it.
    if (state.row22 != std::string(80, '-') || state.row21 == std::string(80, ' ')) continue;
    ++frames;
    std::smatch parts;
    if (std::regex_match(state.row21, parts, written)) {
      // The text named is the one whose KAT file is written.
      EXPECT_EQ(parts[1].str(), parts[2].str()) << state.row21;
      ++whole;
    } else {
      EXPECT_TRUE(std::regex_match(state.row21, loading)) << "[" << state.row21 << "]";
    }
  }
  EXPECT_GT(frames, 0);
  EXPECT_GT(whole, 0) << frames << " frames";
}

}  // namespace
