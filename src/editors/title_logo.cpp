/*
 * Edits the title logo in two stages: first the frame shape and two colours, then the ten text
 * lines. All of it lives in LogoLines, where element 1 is the shape, 2 and 3 are the colours and 4
 * to 13 are the text. The stages share one screen, so each step clears the help of the one before.
 */
#include "editors/title_logo.h"

#include <array>
#include <string>

#include "editors/editor_steps.h"
#include "platform/text/cp437.h"
#include "platform/text/runtime.h"
#include "platform/console/video.h"
#include "parameter_set/parameters.h"
#include "ui/fields.h"
#include "ui/screen.h"

namespace {

constexpr int kLogoWidth = 72;
constexpr int kLogoLineCount = 10;

// Edits a colour attribute at row, column 18 until it lies within 1 to 127; a wrong value is
// offered again as three blanks, silently.
void EditColour(int row, std::string& value) {
  for (;;) {
    EditField(row, 18, 3, value);
    value = NumberWithoutSign(value);
    double colour = ValueOfText(value);
    if (colour >= 1 && colour <= 127) return;
    value = "   ";
  }
}

void EditHead() {
  SetColour(14, 6);
  DrawFrame();
  WriteRow(5, "  TITEL-LOGO");
  WriteRow(7, "  Rahmenform    > <");
  static const std::array<std::string, 3> kShapes = {
      "        ┌───┐ ╔═══╗ ╓───╖ ╒═══╕ █▀▀▀█ ░░░░░ _____ ╓───┐ ┌───╖"_cp,
      "    0   │ 1 │ ║ 2 ║ ║ 3 ║ │ 4 │ █ 5 █ ░ 6 ░   7   ║ 8 │ │ 9 ║"_cp,
      "        └───┘ ╚═══╝ ╙───╜ ╘═══╛ █▄▄▄█ ░░░░░ _____ ╚═══╛ ╘═══╝"_cp,
  };
  WriteRows(9, kShapes);
  for (;;) {
    EditField(7, 18, 1, LogoLines[1]);
    // Only a single digit ends the loop; an empty or blank field is offered again.
    if (LogoLines[1].size() == 1 && LogoLines[1][0] >= '0' && LogoLines[1][0] <= '9') break;
    LogoLines[1] = " ";
  }

  ClearRows(8, 4);
  WriteRow(8, "  Rahmenfarbe   >   <");
  ShowColourChart(10);
  EditColour(8, LogoLines[2]);

  ClearRows(9, 9);
  WriteRow(9, "  Schriftfarbe  >   <");
  ShowColourChart(11);
  EditColour(9, LogoLines[3]);
}

// The ten logo lines, edited round and round with the plain line editor until ESC.
void EditLines() {
  ClearRows(10, 9);
  WriteRow(11, "  Titel-Logo");
  const std::string lineField = "  >" + std::string(kLogoWidth, ' ') + "<";
  for (int n = 1; n <= kLogoLineCount; ++n) WriteRow(11 + n, lineField);
  WriteRow(23, "  ESC=ABBRUCH / RETURN=ZEILE BEENDEN");
  for (int n = 1; n <= kLogoLineCount; ++n) ShowField(11 + n, 4, kLogoWidth, LogoLines[3 + n]);

  int n = 1;
  for (;;) {
    std::string& line = LogoLines[3 + n];
    // The line is padded to the full 72 columns for editing and loses its trailing blanks
    // afterwards; a line of blanks only becomes empty, because npos + 1 is 0.
    line.resize(kLogoWidth, ' ');
    LineEdit(11 + n, 4, line);
    RemoveCharacters(line, FilterSet);
    line.erase(line.find_last_not_of(' ') + 1);
    // ESC is tested only after the clean-up, or the last line would be stored with its padding and
    // unfiltered characters.
    if (LastKey() == keys::kEscape.character) return;
    // Steps 1 to 2 and so on, and from 10 back to 1.
    n = n % kLogoLineCount + 1;
  }
}

}  // namespace

void EditTitleLogo() {
  EditHead();
  EditLines();
}
