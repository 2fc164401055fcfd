#pragma once
// Sections 8 to 12 of VELKORA.ASS: what the dealer cannot change in the catalogue program (key
// table, fixed menus and texts, order-form print masks, fixed logo) and the disk map placeholder.
#include <array>
#include <string>

// Filled anew by every build: code bytes and label of each key (1 to 16), and the print masks
// (0 to 8) in their shortened form.
extern std::array<std::string, 17> KeyTable;
extern std::array<std::string, 9> OrderFormTemplates;
// Both empty, as at the program's start.
void ResetFixedSections();

// Appends sections 8 to 12 to the control file's bytes.
void WriteFixedSections(std::string& file);
