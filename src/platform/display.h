#pragma once
// A display shows video memory somewhere. The system never talks to one directly: it writes video
// memory, and the machine asks the display to show it before every key wait and, during long work,
// at most about 30 times a second.
#include <cstdint>

#include "platform/video.h"

class Display {
 public:
  virtual ~Display() = default;
  // Shows the current video memory; a display repaints only what changed since its last call.
  virtual void Present(const VideoMemory& video) = 0;
  virtual void Beep() = 0;
  // Hands the terminal to a child process and takes it back afterwards (RunShell).
  virtual void Suspend() {}
  virtual void Resume() {}
};

// Shows nothing; counts beeps and presents, for the tests.
class NullDisplay : public Display {
 public:
  void Present(const VideoMemory&) override { ++presents; }
  void Beep() override { ++beeps; }
  int beeps = 0;
  int presents = 0;
};
