#pragma once
// The main menu bar with its "@" hotkeys and the drop-down menus of the viewer: the rubric menu,
// the file menus and the order menu.
#include <functional>
#include <vector>

#include "viewer/catalogue_model.h"

// Runs the main menu bar until the customer ends the viewer.
void MainMenuBar();

// A menu box at (row, column) over whatever drawBehind paints. Up and Down move over the choices,
// a hotkey or RETURN chooses, ESC leaves. Returns the index chosen, or -1 for ESC; *selected
// keeps the position between calls.
int RunMenuBox(const std::vector<MenuEntry>& entries, int row, int column, int& selected,
               const std::function<void()>& drawBehind);
