#pragma once
// The mouse in the viewer's screens: which label of a key line ("[@F1@]INFO") a click hits, and
// whether the last key was a click or a turn of the wheel.
#include <optional>
#include <string>
#include <string_view>

#include "platform/console/keyboard.h"

// Whether KeyResult holds the mouse key; then LastMouseEvent() says what the mouse did.
bool MouseKeyResult();
bool MouseClicked();   // a click of the left button in the picture
int MouseWheel();      // -1 for a turn up, 1 for down, 0 for anything else

// The label (between "@" marks) that a click at column (from 1) of a line with "@" marks written
// from column 1 hits: the label itself, or the word that follows its "]" up to the next blank.
std::optional<std::string> LabelAt(std::string_view markedLine, int column);
