/*
 * Draws the form for five shipping types and foreign orders, then leads the user through it once
 * from top to bottom. The whole form with its stored values is on the screen before the first
 * field opens. Each type is passed as hotkey, name and cost, and the foreign order answer and its
 * cost come last. The edits go straight into the shared parameter strings, so there is no
 * cancelling back to the old values here.
 */
#include "editors/payment_types.h"

#include <array>
#include <string>

#include "editors/editor_steps.h"
#include "platform/text/cp437.h"
#include "platform/console/machine.h"
#include "platform/console/video.h"
#include "parameter_set/parameters.h"
#include "ui/fields.h"
#include "ui/screen.h"

namespace {

constexpr int kTypeCount = 5;

void DrawPaymentScreen() {
  SetColour(14, 6);
  DrawFrame();
  WriteRow(5, "  ZAHLUNGSARTEN UND KOSTEN");
  WriteRow(7, "  Versand-  Hot-  Versandbezeichnung                             Versand-");
  WriteRow(8, "  art Nr.   key                                                  kosten");
  for (int i = 1; i <= kTypeCount; ++i) {
    std::string row = "      1     > <   >                                            < >  .  <";
    // Index 6 holds the placeholder 1, which is overwritten with the type's number. This works for
    // one digit only, so kTypeCount must not exceed 9.
    row[6] = static_cast<char>('0' + i);
    WriteRow(9 + i, row);
  }
  WriteRow(16, "  Auslandsbestellungen annehmen ? (J/N)  > <                     >  .  <");
  static const std::array<std::string, 6> kExplanation = {
      "  Der Hotkey muß ein in Versandbezeichnung vorkommendes Zeichen sein."_cp,
      "  Wird kein Hotkey gewünscht darf ein Leerzeichen stehen."_cp,
      "  Für Versandbezeichnung gibt es zwei reservierte Worte die im Velkora-"_cp,
      "  programm Eingabefunktionen aufrufen."_cp,
      "  1. reservierte Wort (BANKEINZUG)  welches eine Kontodateneingabe steuert."_cp,
      "  2. reservierte Wort (KREDITKARTE) welches eine Karten-Nr.Eingabe steuert."_cp,
  };
  WriteRows(18, kExplanation);

  for (int i = 1; i <= kTypeCount; ++i) {
    ShowField(9 + i, 14, 1, ShipHotkeys[i]);
    ShowField(9 + i, 20, 44, ShipNames[i]);
    ShowField(9 + i, 67, 5, ShipCosts[i]);
  }
  ShowField(16, 43, 1, ForeignOrders);
  ShowField(16, 67, 5, ForeignCost);
}

// Hotkey and name of one type; a hotkey that the name lacks becomes the name's first character
// and the row is passed again.
void EditHotkeyAndName(int i) {
  const int row = 9 + i;
  for (;;) {
    EditField(row, 14, 1, ShipHotkeys[i]);
    EditField(row, 20, 44, ShipNames[i]);
    RemoveLeadingBlanks(ShipNames[i]);
    // The search is case-sensitive: p is not found in Post, so the hotkey becomes P, and the next
    // pass accepts it if nothing is changed. An empty name turns the hotkey empty too, which is
    // also accepted.
    if (ShipHotkeys[i].empty() || ShipNames[i].find(ShipHotkeys[i]) != std::string::npos) return;
    ShipHotkeys[i] = ShipNames[i].substr(0, 1);
    Beep();
  }
}

void EditForeignOrders() {
  for (;;) {
    EditField(16, 43, 1, ForeignOrders);
    ForeignOrders = ToUpper(ForeignOrders);
    if (ForeignOrders.empty() || ForeignOrders == "J" || ForeignOrders == "N") return;
    ForeignOrders.assign(1, 'N');  // not = "N": GCC 12 warns falsely (-Wrestrict) there
    Beep();
  }
}

}  // namespace

void EditPaymentTypes() {
  DrawPaymentScreen();
  for (int i = 1; i <= kTypeCount; ++i) {
    EditHotkeyAndName(i);
    EditCostField(9 + i, 67, ShipCosts[i]);
  }
  EditForeignOrders();
  // The cost is asked for whatever the answer was, even after N.
  EditCostField(16, 67, ForeignCost);
}
