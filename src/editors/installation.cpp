/*
 * Runs the two installation pages, editing the entries of InstallParams in place: 1 to 7 on the
 * first page, 8 to 20 on the second. The first page draws each prompt just before its field is
 * edited and reuses the lower rows for charts and legends, so its clearing steps depend on their
 * order. EditChoice and the colour loop hold the user in a field until its number is in range.
 */
#include "editors/installation.h"

#include <array>
#include <string>

#include "editors/editor_steps.h"
#include "platform/text/cp437.h"
#include "platform/console/machine.h"
#include "platform/text/runtime.h"
#include "platform/console/video.h"
#include "parameter_set/parameters.h"
#include "ui/fields.h"
#include "ui/screen.h"

namespace {

// What a directory name must not hold: it becomes a bare folder name and the volume-label prefix.
constexpr std::string_view kNotInDirectoryName = ".,;:*?\\/ ";

// Converted to code page 437 once, on first use, and shared by both colour prompts.
const std::string& ColourLegend() {
  static const std::string legend =
      "  1=blau / 2=grün / 3=türkis / 4= rot / 5=violett / 6=braun / 7=hellgrau"_cp;
  return legend;
}

// Edits a one-digit choice until it lies within 1 to highest; anything else becomes "1" with a
// beep and is offered again.
void EditChoice(int row, std::string& value, int highest) {
  // With highest 4, a "5" is replaced by "1", and the user has to leave the field once more to
  // accept it.
  for (;;) {
    EditField(row, 34, 1, value);
    double choice = ValueOfText(value);
    if (choice >= 1 && choice <= highest) return;
    value = "1";
    Beep();
  }
}

void EditFirstPage() {
  SetColour(14, 6);
  DrawFrame();
  WriteRow(5, "  ALLGEMEINE INSTALLATION");

  WriteRow(7, "  Velkora-Stand                 >                                        <");
  EditField(7, 34, 40, InstallParams[1]);
  RemoveLeadingBlanks(InstallParams[1]);

  WriteRow(9, "  INSTALL-Verzeichnisname       >        <");
  EditField(9, 34, 8, InstallParams[2]);
  RemoveCharacters(InstallParams[2], kNotInDirectoryName);
  RemoveLeadingBlanks(InstallParams[2]);

  WriteRow(11, "  Titelbild Hintergrund-Zeichen > <");
  EditField(11, 34, 1, InstallParams[3]);

  WriteRow(13, "  Titelbild Hintergrund-Farbe   >   <");
  ShowColourChart(15);
  // The number is normalised before the test, so "007" is kept as "7" and "-5" passes as "5".
  // "200", or text without a number, which turns into "0", beeps and empties the field.
  for (;;) {
    EditField(13, 34, 3, InstallParams[4]);
    InstallParams[4] = NumberWithoutSign(InstallParams[4]);
    double colour = ValueOfText(InstallParams[4]);
    if (colour >= 1 && colour <= 127) break;
    Beep();
    InstallParams[4].clear();
  }

  // Removes the colour chart, rows 15 to 22, before the next prompt takes row 15.
  ClearRows(15, 8);
  WriteRow(15, "  Titelbild Fensteraufteilung   > <");
  static const std::array<std::string, 6> kLayouts = {
      "  1.┌────────┐ 2.┌────────┐ 3.┌───┐┌───┐ 4.┌───┐┌───┐"_cp,
      "    │   T    │   │   T    │   │ H ││ B │   │ B ││ H │  T=TITELLOGO"_cp,
      "    └────────┘   └────────┘   └───┘└───┘   └───┘└───┘"_cp,
      "    ┌───┐┌───┐   ┌───┐┌───┐   ┌────────┐   ┌────────┐  H=HÄNDLERADRESSE"_cp,
      "    │ H ││ B │   │ B ││ H │   │   T    │   │   T    │"_cp,
      "    └───┘└───┘   └───┘└───┘   └────────┘   └────────┘  B=BESTELLERADRESSE"_cp,
  };
  // The sketches follow kWindowLayouts: in layout 1 the logo is on top and the dealer's address
  // stands at column 4, left of the orderer's at 47.
  WriteRows(17, kLayouts);
  EditChoice(15, InstallParams[5], 4);

  // Clears the six sketch rows, 17 to 22.
  ClearRows(17, 6);
  WriteRow(17, "  Farbe Händler  -Adressfenster > <"_cp);
  WriteRow(19, ColourLegend());
  EditChoice(17, InstallParams[6], 7);

  // The legend stands where the next prompt goes, so it is cleared here and written again two rows
  // lower.
  ClearRows(19, 1);
  WriteRow(19, "  Farbe Besteller-Adressfenster > <");
  WriteRow(21, ColourLegend());
  EditChoice(19, InstallParams[7], 7);
}

// Page 2: the order form's head, foot and address lines, all shown before the first is edited.
void EditSecondPage() {
  const std::string lineField = "  >" + std::string(74, ' ') + "<";
  // No colour is set on this page; it is drawn in the one current after the first page.
  DrawFrame();
  WriteRow(5, "  Bestellschein-Kopfzeilen...");
  for (int k = 1; k <= 4; ++k) {
    WriteRow(5 + k, lineField);
    ShowField(5 + k, 4, 74, InstallParams[7 + k]);
  }
  WriteRow(11, "  Bestellschein-Fusszeilen...");
  for (int k = 1; k <= 6; ++k) {
    WriteRow(11 + k, lineField);
    ShowField(11 + k, 4, 74, InstallParams[11 + k]);
  }
  WriteRow(19, "  Bestellschein-Adresszeilen.");
  const std::string addressField = std::string(35, ' ') + "<";
  WriteRow(20, "  Name/Firma >" + addressField);
  // In code page 437 the "ß" is one byte, which keeps the ">" in column 14 like its neighbours and
  // the field at column 15.
  WriteRow(21, "  Straße/Nr. >"_cp + addressField);
  WriteRow(22, "  PLZ./Ort   >" + addressField);
  for (int k = 0; k < 3; ++k) ShowField(20 + k, 15, 35, InstallParams[18 + k]);

  for (int k = 1; k <= 4; ++k) EditField(5 + k, 4, 74, InstallParams[7 + k]);
  for (int k = 1; k <= 6; ++k) EditField(11 + k, 4, 74, InstallParams[11 + k]);
  for (int k = 0; k < 3; ++k) {
    EditField(20 + k, 15, 35, InstallParams[18 + k]);
    // Only the address lines are stripped of leading blanks; head and foot lines are left as
    // edited.
    RemoveLeadingBlanks(InstallParams[18 + k]);
  }
}

}  // namespace

void EditInstallation() {
  EditFirstPage();
  EditSecondPage();
}
