#pragma once
// Section 3 of VELKORA.ASS: the rubric menu and the file menus laid out in VELKORA.MEN, each
// entry linked to the converted file that its name field names.
#include <array>
#include <string>

constexpr int kMaxMenus = 15;
constexpr int kMaxMenuEntries = 20;

// Working data of one build, re-created empty every time.
extern int MenuCount;
extern std::string RubricList;
extern std::array<int, kMaxMenus + 1> MenuSizes;
extern std::array<std::string, kMaxMenus + 1> MenuTexts;
extern std::array<std::array<std::string, kMaxMenuEntries + 1>, kMaxMenus + 1> MenuLinks;
// All of them empty, as at the program's start.
void ResetMenuSection();

// Reads VELKORA.MEN and appends the records of section 3 to the control file's bytes. False when
// reading it failed part-way (the cause in DosLastErrorText): the build must stop.
bool WriteMenuSection(std::string& file);
