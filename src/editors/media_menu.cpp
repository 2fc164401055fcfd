#include "editors/media_menu.h"

#include <algorithm>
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

constexpr int kMediaCount = 10;
constexpr int kNameWidth = 44;
// The largest threshold the five-place mask "#####" can show.
constexpr double kHighestThreshold = 99999;

// The accepted number of tiers; the one-character field keeps it within 1 to 9.
int TierCount() {
  return static_cast<int>(std::clamp(RoundedValueOfText(PriceTiers[0]), 1LL, 9LL));
}

// "  Staffel 1............ ab  ": the head of a tier row on the tier and the prices pages.
std::string TierLabel(int k) {
  return "  Staffel" + NumberText(static_cast<long long>(k)) + "............ ab  ";
}

bool ConfirmPage() {
  Locate(24, 3);
  WriteText("ALLE EINGABEN OK ?  (J/N)");
  WaitKey("jnJN");
  return AnswerKey == "J";
}

// A tier threshold may not lie below the previous tier's; one that does is raised to the previous
// threshold plus 1 (at most the largest five-place number, which equals a previous tier at that
// number and is therefore accepted), with a beep, and offered again.
void EditThreshold(int k) {
  const int row = 7 + k;
  bool again = true;
  while (again) {
    EditField(row, 30, 5, PriceTiers[k]);
    double quantity = ValueOfText(PriceTiers[k]);
    double previous = ValueOfText(PriceTiers[k - 1]);
    again = previous > quantity;
    if (again) {
      quantity = std::min(previous + 1, kHighestThreshold);
      Beep();
    }
    SetColour(15, 7);
    Locate(row, 30);
    WriteText(FormatNumber("#####", quantity));
    SetColour(14, 6);
    PriceTiers[k] = ReadScreenText(row, 30, 5);
  }
}

bool EditTierPage() {
  SetColour(14, 6);
  DrawFrame();
  WriteRow(5, "  DATENTRÄGERMENÜ MIT STAFFELPREISE"_cp);
  WriteRow(7, "  Anzahl Preisstaffelungen  > <");
  for (;;) {
    EditField(7, 30, 1, PriceTiers[0]);
    if (RoundedValueOfText(PriceTiers[0]) >= 1) break;
    Beep();
    PriceTiers[0] = "1";
  }
  const int tiers = TierCount();
  for (int k = 1; k <= tiers; ++k) {
    WriteRow(7 + k, TierLabel(k) + ">     < Stück"_cp);
    ShowField(7 + k, 30, 5, PriceTiers[k]);
  }
  for (int k = 2; k <= tiers; ++k) EditThreshold(k);

  WriteRow(18, "  HD-Zuschlag für 3½ Zoll   >     <"_cp);
  WriteRow(19, "  HD-Zuschlag für 5¼ Zoll   >     <"_cp);
  EditCostField(18, 30, PriceTiers[10]);
  EditCostField(19, 30, PriceTiers[11]);
  return ConfirmPage();
}

bool EditNamesPage() {
  DrawFrame();
  WriteRow(5, "  DATENTRÄGER-BEZEICHNUNGEN"_cp);
  const std::string nameField = "  >" + std::string(kNameWidth, ' ') + "<";
  for (int i = 1; i <= kMediaCount; ++i) {
    WriteRow(6 + i, nameField);
    ShowField(6 + i, 4, kNameWidth, MediaNames[i][0]);
  }
  static const std::array<std::string, 7> kExplanation = {
      "  In diesen Zeilen werden die Datenträgernamen und -arten definiert. Es muß"_cp,
      "  min. 1 und dürfen max. 10 Datenträger als Kopiergrundlage eingetragen werden."_cp,
      "  Beinhaltet Ihr Datenträgername die Begriffe (BUNT), (COLOR) oder (FARBIG) in"_cp,
      "  irgendeinem Zusammenhang oder Schreibweise, dann wird bei der Auswahl dieser"_cp,
      "  das Farben-Menü aufgerufen. In der Zusammenarbeit mit dem Farben-Menü haben"_cp,
      "  auch die Bezeichnungen  (3½), (5¼), (3.5) oder (5.25) eine Bewandtnis, denn"_cp,
      "  danach wird die entsprechende Farbenpalette ausgewählt."_cp,
  };
  WriteRows(17, kExplanation);
  for (int i = 1; i <= kMediaCount; ++i) EditField(6 + i, 4, kNameWidth, MediaNames[i][0]);
  return ConfirmPage();
}

void EditPricesPage(int i) {
  DrawFrame();
  Locate(5, 1);
  WriteText("  STAFFELPREISE ZU: ");
  SetColour(0, 6);
  WriteText(MediaNames[i][0]);
  SetColour(14, 6);
  EndLine();
  const int tiers = TierCount();
  for (int k = 1; k <= tiers; ++k) {
    WriteRow(7 + k, TierLabel(k) + PriceTiers[k] + " Stück = >  .  < "_cp + Currency + "/Stück"_cp);
    ShowField(7 + k, 44, 5, MediaNames[i][k]);
  }
  for (int k = 1; k <= tiers; ++k) EditCostField(7 + k, 44, MediaNames[i][k]);
}

}  // namespace

void EditMediaMenu() {
  while (!EditTierPage()) {
  }
  while (!EditNamesPage()) {
  }
  for (int i = 1; i <= kMediaCount; ++i) {
    if (!MediaNames[i][0].empty()) EditPricesPage(i);
  }
}
