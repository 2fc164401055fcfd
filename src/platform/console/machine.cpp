/*
 * Holds the current display and key source and paces repaints. PumpDisplay presents only while no
 * OwnFrames is alive, the pace allows it and the change count differs from the one last presented.
 */
#include "platform/console/machine.h"

#include <chrono>

namespace {

Display* display = nullptr;
KeySource* keySource = nullptr;
std::chrono::steady_clock::time_point lastPresent{};
std::uint64_t presentedChanges = ~0ull;
unsigned paceCalls = 0;
int ownFrames = 0;  // OwnFrames alive

}  // namespace

void InstallDisplay(Display* d) {
  display = d;
}
void InstallKeySource(KeySource* s) {
  keySource = s;
}
Display* CurrentDisplay() {
  return display;
}
KeySource* CurrentKeySource() {
  return keySource;
}

void PresentNow() {
  if (!display) return;
  display->Present(Video());
  presentedChanges = Video().changes;
  lastPresent = std::chrono::steady_clock::now();
}

bool PresentOverdue() {
  return std::chrono::steady_clock::now() - lastPresent >= std::chrono::milliseconds(33);
}

bool PresentDue() {
  // The low six bits are zero on calls 64, 128 and so on; the unsigned counter may wrap without
  // upsetting that rhythm.
  return (++paceCalls & 63) == 0 && PresentOverdue();
}

OwnFrames::OwnFrames() {
  // A count, not a flag, so that nested objects keep PumpDisplay quiet until the last is gone.
  ++ownFrames;
}

OwnFrames::~OwnFrames() {
  --ownFrames;
}

void PumpDisplay() {
  if (!display || ownFrames > 0) return;
  if (!PresentDue()) return;
  if (Video().changes == presentedChanges) return;
  PresentNow();
}

void Beep() {
  if (display) display->Beep();
}

void RepaintAll() {
  if (display) display->RepaintAll();
}

void StopAsJob() {
  if (display) display->StopAsJob();
}
