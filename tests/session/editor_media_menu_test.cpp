/*
 * Feeds scripted keys to EditMediaMenu and checks the screen, the beeps and the global tables
 * PriceTiers and MediaNames. The editor goes through a tier page, a names page and then the prices
 * of each named medium; the first two end with a J/N question, the prices do not. Tests of a
 * page's look let the script run out in the middle of it, while tests of a complete pass let the
 * editor return. Keys must follow the order in which the fields are visited, with further tries
 * wherever a value is refused.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor_session.h"
#include "editors/media_menu.h"
#include "parameter_set/parameters.h"

namespace {

// The tier page with t tiers: the count, the thresholds of tiers 2 to t, both surcharges, "J".
void TypeTierPage(Session& s, const std::string& count = "1",
                  const std::vector<std::string>& thresholds = {}) {
  // A count of t needs t - 1 thresholds, since tier 1 is shown but not edited. A wrong number
  // shifts the later keys into other fields, and the J no longer meets the question.
  Edit(s, count);
  Edits(s, thresholds);
  Returns(s, 2);
  s.Type("J");
}

// The names page: names[i - 1] for medium i (RETURN for the rest), then "J".
void TypeNamesPage(Session& s, const std::vector<std::string>& names = {}) {
  // The question comes only after all ten fields, so a short list is filled up with empty edits,
  // which leave a stored name as it is.
  for (std::size_t i = 0; i < 10; ++i) Edit(s, i < names.size() ? names[i] : "");
  s.Type("J");
}

TEST(MediaMenuEditor, TierPageShowsTheTiersOfTheAcceptedCount) {
  Session s;
  // PriceTiers[0] is the count, [1] to [9] are the thresholds, [10] and [11] the surcharges. The
  // script ends in the threshold of tier 2, so that field carries the arrows.
  PriceTiers[1] = "1";
  PriceTiers[2] = "   10";
  PriceTiers[3] = "   50";
  PriceTiers[10] = " 1.00";
  Edit(s, "3");
  RunUntilKeysEnd(s, EditMediaMenu);
  EXPECT_EQ(s.RowTrimmed(5), "  DATENTRÄGERMENÜ MIT STAFFELPREISE");
  EXPECT_EQ(s.RowTrimmed(6), "");
  EXPECT_EQ(s.RowTrimmed(7), "  Anzahl Preisstaffelungen  >3<");
  EXPECT_EQ(s.RowTrimmed(8), "  Staffel 1............ ab  >1    < Stück");
  EXPECT_EQ(s.RowTrimmed(9), "  Staffel 2............ ab  ►   10◄ Stück");
  EXPECT_EQ(s.RowTrimmed(10), "  Staffel 3............ ab  >   50< Stück");
  EXPECT_EQ(s.RowTrimmed(11), "");
  // The surcharge rows are written only when the thresholds are done.
  EXPECT_EQ(s.RowTrimmed(18), "");
  EXPECT_EQ(s.Attribute(8, 30), kField);
  EXPECT_EQ(s.Attribute(8, 35), kText);
  EXPECT_EQ(PriceTiers[1], "1    ");
}

TEST(MediaMenuEditor, TierCountBelowOneBecomesOneWithABeep) {
  // An empty try after a beep accepts the 1 put in the field. In the row with \x19 the count is
  // emptied, which beeps, then 2 is accepted and 5 answers the threshold of tier 2.
  const struct {
    std::vector<std::string> tries;
    const char* stored;
    int beeps;
  } cases[] = {
      {{"0", ""}, "1", 1},          {{"x", ""}, "1", 1}, {{".", ""}, "1", 1},
      {{"\x19", "2", "5"}, "2", 1}, {{"1"}, "1", 0},     {{"-", "0", ""}, "1", 2},
  };
  for (const auto& c : cases) {
    Session s;
    // With every threshold at 5, the 5 typed for tier 2 equals tier 1 and adds no beep of its own.
    for (int k = 1; k <= 9; ++k) PriceTiers[k] = "    5";
    Edits(s, c.tries);
    Returns(s, 2);
    s.Type("J");
    TypeNamesPage(s);
    s.Call(EditMediaMenu);
    EXPECT_EQ(PriceTiers[0], c.stored) << "first try " << Show(c.tries[0]);
    EXPECT_EQ(s.Beeps(), c.beeps) << "first try " << Show(c.tries[0]);
  }
}

TEST(MediaMenuEditor, ThresholdBelowThePreviousTierIsRaisedWithABeep) {
  // A threshold below the previous one becomes that one plus 1 and is edited again; an equal one
  // passes. With tier 1 at 20, a typed 7 becomes 21, RETURN accepts it and 30 goes to tier 3. At
  // 99999 the raise stops at the five digits of the field, so tiers 2 and 3 both end there with
  // one beep each.
  const struct {
    const char* tier1;
    std::vector<std::string> tries;  // tier 2 first, then tier 3
    const char* tier2;
    const char* tier3;
    int beeps;
  } cases[] = {
      {"1", {"5", "3", ""}, "    5", "    6", 1},
      {"1", {"5", "5"}, "    5", "    5", 0},
      {"1", {"10", "10"}, "   10", "   10", 0},
      {"1    ", {"1", "2"}, "    1", "    2", 0},
      {"", {"0", "0"}, "    0", "    0", 0},
      {"20", {"7", "", "30"}, "   21", "   30", 1},
      {"99999", {"5", "", "", ""}, "99999", "99999", 2},
      {"5", {"-3", "", "7"}, "    6", "    7", 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("tier 1 '" + std::string(c.tier1) + "', tier 2 " + c.tries[0]);
    Session s;
    PriceTiers[1] = c.tier1;
    TypeTierPage(s, "3", c.tries);
    TypeNamesPage(s);
    s.Call(EditMediaMenu);
    EXPECT_EQ(PriceTiers[2], c.tier2);
    EXPECT_EQ(PriceTiers[3], c.tier3);
    EXPECT_EQ(s.Beeps(), c.beeps);
    EXPECT_EQ(s.Keys().Remaining(), 0u);
  }
}

TEST(MediaMenuEditor, RaisedThresholdIsOfferedAgainInTheField) {
  Session s;
  PriceTiers[1] = "1";
  Edits(s, {"3", "5", "3"});
  RunUntilKeysEnd(s, EditMediaMenu);
  EXPECT_EQ(s.Beeps(), 1);
  EXPECT_EQ(s.RowTrimmed(9), "  Staffel 2............ ab  >    5< Stück");
  EXPECT_EQ(s.RowTrimmed(10), "  Staffel 3............ ab  ►    6◄ Stück");
  EXPECT_EQ(PriceTiers[3], "    6");
}

TEST(MediaMenuEditor, OneTierGoesStraightToTheSurcharges) {
  Session s;
  PriceTiers[2] = "  100";
  Edit(s, "1");
  Edit(s, "1,5");
  RunUntilKeysEnd(s, EditMediaMenu);
  EXPECT_EQ(PriceTiers[10], " 1.50");
  EXPECT_EQ(s.RowTrimmed(9), "");
  EXPECT_EQ(s.RowTrimmed(18), "  HD-Zuschlag für 3½ Zoll   > 1.50<");
  EXPECT_EQ(s.RowTrimmed(19), "  HD-Zuschlag für 5¼ Zoll   ►     ◄");
  // The count only limits what is shown and edited; a threshold beyond it keeps its value.
  EXPECT_EQ(PriceTiers[2], "  100");
}

TEST(MediaMenuEditor, SurchargesAreAmountsClampedAndEditedAgain) {
  Session s;
  Edit(s, "1");
  // 150 is cut to 99.99 and accepted with RETURN; -2 is refused and replaced by 1,25. That makes
  // one beep for each surcharge.
  Edits(s, {"150", "", "-2", "1,25"});
  s.Type("J");
  TypeNamesPage(s);
  s.Call(EditMediaMenu);
  EXPECT_EQ(PriceTiers[10], "99.99");
  EXPECT_EQ(PriceTiers[11], " 1.25");
  EXPECT_EQ(s.Beeps(), 2);
}

TEST(MediaMenuEditor, QuestionClosesTheTierPageAndNoStartsItAgain) {
  Session s;
  Edits(s, {"2", "7", "", ""});
  RunUntilKeysEnd(s, EditMediaMenu);
  EXPECT_EQ(s.RowTrimmed(24), "  ALLE EINGABEN OK ?  (J/N)");
  EXPECT_EQ(s.Attribute(24, 3), kText);
  EXPECT_EQ(s.CursorRow(), 24);
  EXPECT_EQ(s.CursorColumn(), 28);

  Session again;
  Edits(again, {"2", "7", "", ""});
  // x is no answer and only beeps; N clears the page and goes back to the count, with the typed
  // threshold kept.
  again.Type("xN");
  RunUntilKeysEnd(again, EditMediaMenu);
  EXPECT_EQ(again.Beeps(), 1);
  EXPECT_EQ(again.RowTrimmed(7), "  Anzahl Preisstaffelungen  ►2◄");
  EXPECT_EQ(again.RowTrimmed(8), "");
  EXPECT_EQ(again.RowTrimmed(24), "");
  EXPECT_EQ(PriceTiers[2], "    7");
}

TEST(MediaMenuEditor, NamesPageShowsTheNamesAndTheExplanation) {
  Session s;
  MediaNames[1][0] = Cp("3½ Zoll HD (BUNT)");
  // Six characters too many for the 44 cells: the name is cut in the table as soon as the page is
  // shown, before its field is reached.
  MediaNames[10][0] = std::string(50, 'M');
  TypeTierPage(s);
  RunUntilKeysEnd(s, EditMediaMenu);
  EXPECT_EQ(s.RowTrimmed(5), "  DATENTRÄGER-BEZEICHNUNGEN");
  EXPECT_EQ(s.RowTrimmed(6), "");
  EXPECT_EQ(s.RowTrimmed(7), "  ►3½ Zoll HD (BUNT)" + Blanks(27) + "◄");
  for (int row = 8; row <= 15; ++row)
    EXPECT_EQ(s.RowTrimmed(row), "  >" + Blanks(44) + "<") << "row " << row;
  EXPECT_EQ(s.RowTrimmed(16), "  >" + std::string(44, 'M') + "<");
  const char* const explanation[] = {
      "  In diesen Zeilen werden die Datenträgernamen und -arten definiert. Es muß",
      "  min. 1 und dürfen max. 10 Datenträger als Kopiergrundlage eingetragen werden.",
      "  Beinhaltet Ihr Datenträgername die Begriffe (BUNT), (COLOR) oder (FARBIG) in",
      "  irgendeinem Zusammenhang oder Schreibweise, dann wird bei der Auswahl dieser",
      "  das Farben-Menü aufgerufen. In der Zusammenarbeit mit dem Farben-Menü haben",
      "  auch die Bezeichnungen  (3½), (5¼), (3.5) oder (5.25) eine Bewandtnis, denn",
      "  danach wird die entsprechende Farbenpalette ausgewählt.",
  };
  for (int i = 0; i < 7; ++i) EXPECT_EQ(s.RowTrimmed(17 + i), explanation[i]) << "row " << 17 + i;
  EXPECT_EQ(s.RowTrimmed(24), "");
  EXPECT_EQ(MediaNames[10][0], std::string(44, 'M'));
}

TEST(MediaMenuEditor, EveryNameEmptyEndsAfterTheNamesPage) {
  Session s;
  MediaNames[3][0] = "Diskette";
  TypeTierPage(s);
  // The third edit empties the only name and seven RETURNs complete the ten fields. With no name
  // left there is nothing to price, so the editor returns with the names page still on the screen.
  Edits(s, {"", "", "\x19"});
  Returns(s, 7);
  s.Type("J");
  s.Call(EditMediaMenu);
  EXPECT_EQ(MediaNames[3][0], "");
  EXPECT_EQ(s.RowTrimmed(5), "  DATENTRÄGER-BEZEICHNUNGEN");
  EXPECT_EQ(s.Keys().Remaining(), 0u);
}

TEST(MediaMenuEditor, NoOnTheNamesPageShowsOnlyTheNamesPageAgain) {
  Session s;
  TypeTierPage(s);
  Returns(s, 10);
  s.Type("n");
  RunUntilKeysEnd(s, EditMediaMenu);
  EXPECT_EQ(s.RowTrimmed(5), "  DATENTRÄGER-BEZEICHNUNGEN");
  EXPECT_EQ(s.RowTrimmed(7), "  ►" + Blanks(44) + "◄");
  EXPECT_EQ(s.RowTrimmed(24), "");
}

TEST(MediaMenuEditor, PricesPageFollowsForTheFirstNamedMedium) {
  Session s;
  PriceTiers[1] = "1";
  MediaNames[7][0] = Cp("5¼ Zoll DD (COLOR)");
  // MediaNames[m][0] is the name of medium m and [m][t] its price for tier t. A stored price is
  // shown as it stands; the amount format comes with the edit.
  MediaNames[7][2] = "1,2";
  TypeTierPage(s, "2", {"10"});
  TypeNamesPage(s);
  RunUntilKeysEnd(s, EditMediaMenu);
  EXPECT_EQ(s.RowTrimmed(5), "  STAFFELPREISE ZU: 5¼ Zoll DD (COLOR)");
  EXPECT_EQ(s.Attribute(5, 20), kText);
  EXPECT_EQ(s.Attribute(5, 21), kMarked);
  EXPECT_EQ(s.Attribute(5, 38), kMarked);
  EXPECT_EQ(s.RowTrimmed(6), "");
  EXPECT_EQ(s.RowTrimmed(7), "");
  EXPECT_EQ(s.RowTrimmed(8), "  Staffel 1............ ab  1     Stück = ►     ◄ DM/Stück");
  EXPECT_EQ(s.RowTrimmed(9), "  Staffel 2............ ab     10 Stück = >1,2  < DM/Stück");
  EXPECT_EQ(s.RowTrimmed(10), "");
  EXPECT_EQ(s.Attribute(9, 44), kField);
}

TEST(MediaMenuEditor, PricesOfEveryNamedMediumAreEditedInOrder) {
  Session s;
  MediaNames[2][0] = "Diskette 3.5";
  MediaNames[5][0] = "CD";
  MediaNames[5][3] = "99.00";
  TypeTierPage(s, "2", {"10"});
  TypeNamesPage(s);
  // Medium 2 takes the first line and medium 5 the second. 150 and -1 become 99.99 and 0.00 and
  // each need one more RETURN; RETURN on an empty price stores 0.00.
  Edits(s, {"1,5", "150", ""});
  Edits(s, {"", "-1", ""});
  s.Call(EditMediaMenu);
  EXPECT_EQ(MediaNames[2][1], " 1.50");
  EXPECT_EQ(MediaNames[2][2], "99.99");
  EXPECT_EQ(MediaNames[5][1], " 0.00");
  EXPECT_EQ(MediaNames[5][2], " 0.00");
  // Tier 3 lies beyond the accepted count: kept, not shown, not edited.
  EXPECT_EQ(MediaNames[5][3], "99.00");
  EXPECT_EQ(s.Beeps(), 2);
  EXPECT_EQ(s.Keys().Remaining(), 0u);
}

TEST(MediaMenuEditor, F9FromTheMainMenuReturnsToTheMenu) {
  Session s;
  s.Type("J").Press(keys::F(9));
  TypeTierPage(s, "2", {"10"});
  TypeNamesPage(s, {"Diskette"});
  Edits(s, {"2", "1,8"});
  s.Press(keys::kEscape);
  ASSERT_TRUE(s.Run());
  std::string file = s.ReadFile("VA004D17.DAT");
  EXPECT_EQ(ParameterFileLine(file, 59), "2");
  EXPECT_EQ(ParameterFileLine(file, 61), "   10");
  EXPECT_EQ(ParameterFileLine(file, 71), "Diskette");
  EXPECT_EQ(ParameterFileLine(file, 72), " 2.00");
  EXPECT_EQ(ParameterFileLine(file, 73), " 1.80");
}

}  // namespace
