/*
 * Keeps the installed display and key source, and limits how often long work redraws video memory;
 * without a display, presenting and beeping do nothing.
 */
#include "platform/machine.h"

#include <chrono>

namespace {

Display* display = nullptr;
KeySource* keySource = nullptr;
std::chrono::steady_clock::time_point lastPresent{};
// The largest value, so a count that starts low differs and the first pump presents.
std::uint64_t presentedChanges = ~0ull;
unsigned pumpCalls = 0;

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

void PumpDisplay() {
  if (!display) return;
  // Reading the clock on every cell write would cost more than the write; look every 64 calls.
  if ((++pumpCalls & 63) != 0) return;
  auto now = std::chrono::steady_clock::now();
  // A change skipped here waits for a later pump or PresentNow; no timer shows it.
  if (now - lastPresent < std::chrono::milliseconds(33)) return;
  if (Video().changes == presentedChanges) return;
  PresentNow();
}

void Beep() {
  if (display) display->Beep();
}
