#pragma once
// The terminal display through ncursesw (see terminal.h); its key input is in terminal_input.cpp.
#include <curses.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/console/frame_painter.h"
#include "platform/console/key_decoder.h"
#include "platform/console/palette.h"
#include "platform/console/terminal.h"

class NcursesDisplay final : public TerminalDisplay {
 public:
  using Clock = std::chrono::steady_clock;
  // A lone Esc is a key when nothing follows it within this time; terminals send a sequence at
  // once.
  static constexpr int kEscapeDelayMs = 25;

  NcursesDisplay() = default;
  ~NcursesDisplay() override { Restore(); }
  NcursesDisplay(const NcursesDisplay&) = delete;
  NcursesDisplay& operator=(const NcursesDisplay&) = delete;

  bool Open();
  void Present(const VideoMemory& video) override;
  void Beep() override;
  void Suspend() override;
  void Resume() override;
  void HoldHostScreen(std::string_view cp437Notice) override;
  void Restore() override;
  Key WaitForKey() override;
  bool PollKey(Key& key) override;
  void WaitUntilScreenSeen() override;
  void WantMouse(bool wanted) override;
  void RepaintAll() override;
  void StopAsJob() override;

 private:
  bool GiveUpOpening();
  void PrepareResetSequence();
  void Paint(const VideoMemory& video);
  // painted: the frame goes through the painter, not through ncurses.
  void ShowCursor(const VideoMemory& video, bool painted);
  void ShowTooSmall();
  void UpdateSize();
  void TakeTerminalAgain();
  void HandleWakeUps();
  void ReadInput(int timeoutMs);
  int InputTimeoutMs() const;
  std::optional<Key> TakeKey();
  void DropHiddenKeys();
  void PaintMargins();
  void SendMouseMode(bool on);

  SCREEN* screen_ = nullptr;
  bool open_ = false;
  bool suspended_ = false;
  bool tooSmall_ = false;
  bool noticeNamesKeys_ = false;  // the notice shown names the keys that end the program
  bool repaintAll_ = true;
  const VideoMemory* video_ = nullptr;
  // Where the 80x25 picture stands in a larger window: centred, the rest in black.
  int rowOffset_ = 0;
  int columnOffset_ = 0;
  bool mouseWanted_ = false;  // the program wants mouse reports
  bool mouseOn_ = false;      // they are on now

  std::array<Cell, kScreenRows * kScreenColumns> shown_{};
  std::uint64_t shownChanges_ = 0;
  int shownCursorRow_ = 0;
  int shownCursorColumn_ = 0;
  std::optional<CursorShape> shownShape_;
  bool shapeRequested_ = false;  // a cursor style was sent: put the terminal's own back at the end

  std::array<wchar_t, 256> glyphs_{};
  Palette palette_;
  FramePainter painter_;
  std::string cursorStyle_;  // Ss, the cursor style request, when the terminal has it
  std::string enterScreen_;  // smcup, the alternate screen; empty on the Linux console

  KeyDecoder decoder_;
  Clock::time_point lastInput_{};
};
