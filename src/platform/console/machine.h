#pragma once
// The machine: which display shows video memory, where keys come from, and the beeper.
#include "platform/console/display.h"
#include "platform/console/keyboard.h"

void InstallDisplay(Display* display);  // not owned; nullptr means none
void InstallKeySource(KeySource* source);
Display* CurrentDisplay();
KeySource* CurrentKeySource();

// Presents video memory at once (before a key wait, after a command has run).
void PresentNow();
// Presents video memory when about 1/30 s has passed since the last present (long work).
void PumpDisplay();
// The pace of long work that brings its own progress up to date: true when about 1/30 s has
// passed since the last present. PresentDue looks at the clock only on every 64th call, since
// reading it for every small step would cost more than the step.
bool PresentOverdue();
bool PresentDue();

// Work that presents its own frames at the pace (PresentOverdue, PresentNow), each whole: while
// one is alive, PumpDisplay shows nothing, so that no frame catches rows half written.
class OwnFrames {
 public:
  OwnFrames();
  ~OwnFrames();
  OwnFrames(const OwnFrames&) = delete;
  OwnFrames& operator=(const OwnFrames&) = delete;
};

void Beep();
// The display's RepaintAll and StopAsJob, for the keys Ctrl-L and Ctrl-Z of the viewer.
void RepaintAll();
void StopAsJob();
