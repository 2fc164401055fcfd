#pragma once
// The introduction and the main menu as they read on the screen, row by row (UTF-8, as written,
// without trailing blanks); shared by the session tests and the tests in a real terminal.
#include <array>
#include <string>
#include <string_view>
#include <vector>

// Rows 1 to 25 of the introduction.
extern const std::array<std::string_view, 25> kIntroductionRows;
// Rows 1 to 25 of the main menu with no editor command; row 10 ends where the command follows.
extern const std::array<std::string_view, 25> kMainMenuRows;

// The main menu with the editor command shown in the F6 line.
std::vector<std::string> MainMenuRowsWith(std::string_view editorCommand);

// What a terminal smaller than 80x25 shows instead of the screen (its beginning).
inline constexpr std::string_view kTerminalTooSmall =
    "Bitte das Terminal auf mindestens 80x25 Zeichen vergr\xC3\xB6\xC3\x9F";
