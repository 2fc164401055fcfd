#pragma once
// A display shows video memory somewhere. The system never talks to one directly: it writes video
// memory, and the machine asks the display to show it before every key wait and, during long work,
// at most about 30 times a second.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console/video.h"

class Display {
 public:
  virtual ~Display() = default;
  // Shows the current video memory; a display repaints only what changed since its last call.
  virtual void Present(const VideoMemory& video) = 0;
  virtual void Beep() = 0;
  // Hands the terminal to a child process and takes it back afterwards (RunShell).
  virtual void Suspend() {}
  virtual void Resume() {}
  // Between Suspend and Resume: shows the notice (code page 437, lines ended by CR LF) below what
  // the child left on the screen and waits for a key there, so that the child's last words can be
  // read before the program's screen returns.
  virtual void HoldHostScreen(std::string_view cp437Notice) { (void)cp437Notice; }
  // Paints every cell again at the next present, whatever the terminal shows now (Ctrl-L).
  virtual void RepaintAll() {}
  // Stops the process as a shell's job (Ctrl-Z), the terminal given back meanwhile; returns when
  // the job goes on (fg), the screen then painted whole again. Nothing happens without a terminal.
  virtual void StopAsJob() {}
};

// Shows nothing; counts beeps and presents, for the tests.
class NullDisplay : public Display {
 public:
  void Present(const VideoMemory&) override { ++presents; }
  void Beep() override { ++beeps; }
  void HoldHostScreen(std::string_view cp437Notice) override { heldNotice = cp437Notice; }
  int beeps = 0;
  int presents = 0;
  std::string heldNotice;  // the last notice held on the host screen
};
