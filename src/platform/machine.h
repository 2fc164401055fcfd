#pragma once
// The machine: which display shows video memory, where keys come from, and the beeper.
#include "platform/display.h"
#include "platform/keyboard.h"

void InstallDisplay(Display* display);  // not owned; nullptr means none
void InstallKeySource(KeySource* source);
Display* CurrentDisplay();
KeySource* CurrentKeySource();

// Presents video memory at once (before a key wait, after a command has run).
void PresentNow();
// Presents video memory when about 1/30 s has passed since the last present (long work).
void PumpDisplay();

void Beep();
