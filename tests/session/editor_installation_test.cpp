/*
 * Plays scripted keys into the installation editor and checks the screen, InstallParams, the beeps
 * and the saved parameter file. The keys for elements 1 to 20 are queued in order before the
 * editor runs. Tests of the screen queue only the first few elements, so the keys run out with the
 * next field open; tests of the results queue all twenty and let the editor finish.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "editor_session.h"
#include "editors/installation.h"
#include "parameter_set/parameters.h"

namespace {

// Keys for the whole F4 screen: tries[e] are the edits of element e in turn; elements not named
// take RETURN, except the numeric ones (4 to 7), which take "1".
void TypeInstallation(Session& s, std::map<int, std::vector<std::string>> tries,
                      int lastElement = 20) {
  for (int e = 1; e <= lastElement; ++e) {
    auto it = tries.find(e);
    if (it != tries.end()) {
      // Each refused entry uses up one text, because the editor asks for the same element again:
      // {"128", "99"} needs both. A missing or extra text would shift the later ones into the
      // wrong fields.
      Edits(s, it->second);
    } else {
      // An empty title colour or layout is refused with a beep, so RETURN alone would hold the
      // editor in that field and the following texts would be typed there.
      Edit(s, e >= 4 && e <= 7 ? "1" : "");
    }
  }
}

// Expected on rows 17 to 22 while the layout field on row 15 is edited. The four numbered pictures
// match the accepted values 1 to 4.
const char* const kLayoutPictures[] = {
    "  1.┌────────┐ 2.┌────────┐ 3.┌───┐┌───┐ 4.┌───┐┌───┐",
    "    │   T    │   │   T    │   │ H ││ B │   │ B ││ H │  T=TITELLOGO",
    "    └────────┘   └────────┘   └───┘└───┘   └───┘└───┘",
    "    ┌───┐┌───┐   ┌───┐┌───┐   ┌────────┐   ┌────────┐  H=HÄNDLERADRESSE",
    "    │ H ││ B │   │ B ││ H │   │   T    │   │   T    │",
    "    └───┘└───┘   └───┘└───┘   └────────┘   └────────┘  B=BESTELLERADRESSE",
};
// Stands two rows below the colour field being edited: on row 19 for the field on row 17, on row
// 21 for the one on row 19.
const char* const kLegend =
    "  1=blau / 2=grün / 3=türkis / 4= rot / 5=violett / 6=braun / 7=hellgrau";

TEST(InstallationEditor, FirstPageShowsItsFieldsInOrderAndTheChartWithTheColour) {
  Session s;
  InstallParams[1] = "Stand 1/2026";
  InstallParams[4] = "30";
  TypeInstallation(s, {{2, {"KATALOG"}}}, 3);
  RunUntilKeysEnd(s, EditInstallation);

  EXPECT_EQ(s.RowTrimmed(5), "  ALLGEMEINE INSTALLATION");
  EXPECT_EQ(s.RowTrimmed(6), "");
  // The untrimmed row pins the field width: 33 columns up to the opening marker, 40 for the value,
  // the closing marker and 6 blanks make 80.
  EXPECT_EQ(s.Row(7),
            "  Velkora-Stand                 >Stand 1/2026" + Blanks(28) + "<" + Blanks(6));
  EXPECT_EQ(s.RowTrimmed(9), "  INSTALL-Verzeichnisname       >KATALOG <");
  EXPECT_EQ(s.RowTrimmed(11), "  Titelbild Hintergrund-Zeichen > <");
  // The colour field is being edited: the arrows point at it, the value stands in 15 on 7.
  EXPECT_EQ(s.RowTrimmed(13), "  Titelbild Hintergrund-Farbe   ►30 ◄");
  EXPECT_EQ(s.Attribute(13, 33), kMarked);
  EXPECT_EQ(s.Attribute(13, 34), kField);
  EXPECT_EQ(s.Attribute(13, 36), kField);
  EXPECT_EQ(s.Attribute(13, 37), kMarked);
  EXPECT_EQ(s.Attribute(7, 3), kText);
  EXPECT_EQ(s.RowTrimmed(14), "");
  // The chart: cell n at row 15 + n / 16, column 1 + 5 * (n % 16), in attribute n.
  EXPECT_EQ(Cells(15, 1, 10), " 000  001 ");
  EXPECT_EQ(s.Attribute(15, 2), 0);
  EXPECT_EQ(Cells(22, 76, 5), " 127 ");
  EXPECT_EQ(s.Attribute(22, 78), 127);
  EXPECT_EQ(s.Attribute(18, 1 + 5 * 7), 3 * 16 + 7);
  EXPECT_EQ(s.RowTrimmed(23), "");
}

TEST(InstallationEditor, DirectoryNameLosesPathCharactersAndBlanks) {
  const struct {
    const char* typed;
    const char* stored;
  } cases[] = {
      {"\\NEW.DIR", "NEWDIR"}, {"NEW DIR", "NEWDIR"}, {"A:/B;C,D", "ABCD"}, {"*?", ""},
      {"  VELKO", "VELKO"},    {"\x19", ""},
  };
  for (const auto& c : cases) {
    Session s;
    // The old name gives the empty results a meaning: after "\x19" the stored "" must have
    // replaced ALT, not just be a value that was never set.
    InstallParams[2] = "ALT";
    TypeInstallation(s, {{2, {c.typed}}});
    s.Call(EditInstallation);
    EXPECT_EQ(InstallParams[2], c.stored) << "typed " << Show(c.typed);
    EXPECT_EQ(s.Beeps(), 0) << "typed " << Show(c.typed);
  }
}

// Leading zeros, signs and letters are dropped before the range is checked, so "007" gives 7 and
// "-5" gives 5 without a beep. An empty value, 0 or a number above 127 beeps and is asked for
// again: "\x19", "abc", "4" beeps twice before 4 is taken.
TEST(InstallationEditor, TitleColourIsNormalisedAndMustLieWithinOneTo127) {
  const struct {
    std::vector<std::string> tries;
    const char* stored;
    int beeps;
  } cases[] = {
      {{"007"}, "7", 0},
      {{"12x"}, "12", 0},
      {{"-5"}, "5", 0},
      {{"127"}, "127", 0},
      {{"0", "1"}, "1", 1},
      {{"128", "99"}, "99", 1},
      {{"\x19", "abc", "4"}, "4", 2},
  };
  for (const auto& c : cases) {
    Session s;
    TypeInstallation(s, {{4, c.tries}});
    s.Call(EditInstallation);
    EXPECT_EQ(InstallParams[4], c.stored) << "first try " << c.tries[0];
    EXPECT_EQ(s.Beeps(), c.beeps) << "first try " << c.tries[0];
  }
}

TEST(InstallationEditor, RefusedTitleColourIsOfferedAgainEmptyWithTheChart) {
  Session s;
  InstallParams[4] = "50";
  TypeInstallation(s, {{4, {"128"}}}, 4);
  RunUntilKeysEnd(s, EditInstallation);
  EXPECT_EQ(s.Beeps(), 1);
  EXPECT_EQ(InstallParams[4], "   ");
  EXPECT_EQ(s.RowTrimmed(13), "  Titelbild Hintergrund-Farbe   ►   ◄");
  EXPECT_EQ(Cells(15, 1, 5), " 000 ");
}

// Layouts run from 1 to 4, window colours from 1 to 7. A refused value becomes 1 and the field is
// offered again, so the empty second text in {"8", ""} accepts that 1, while "0", "9", "2" beeps
// twice and stores 2.
TEST(InstallationEditor, LayoutAndWindowColoursOutsideTheirRangeBecomeOneWithABeep) {
  const struct {
    int element;
    std::vector<std::string> tries;
    const char* stored;
    int beeps;
  } cases[] = {
      {5, {"5", ""}, "1", 1},  {5, {"0", ""}, "1", 1},       {5, {"\x19", ""}, "1", 1},
      {5, {"x", "3"}, "3", 1}, {5, {"4"}, "4", 0},           {6, {"8", ""}, "1", 1},
      {6, {"7"}, "7", 0},      {7, {"0", "9", "2"}, "2", 2},
  };
  for (const auto& c : cases) {
    Session s;
    TypeInstallation(s, {{c.element, c.tries}});
    s.Call(EditInstallation);
    EXPECT_EQ(InstallParams[c.element], c.stored)
        << "element " << c.element << ", first try " << Show(c.tries[0]);
    EXPECT_EQ(s.Beeps(), c.beeps) << "element " << c.element << ", first try " << c.tries[0];
  }
}

TEST(InstallationEditor, RefusedLayoutIsOfferedAgainAsOneBesideThePictures) {
  Session s;
  InstallParams[4] = "30";
  TypeInstallation(s, {{5, {"5"}}}, 5);
  RunUntilKeysEnd(s, EditInstallation);
  EXPECT_EQ(s.Beeps(), 1);
  // The 1 is what TypeInstallation typed for element 4, in place of the preset 30.
  EXPECT_EQ(s.RowTrimmed(13), "  Titelbild Hintergrund-Farbe   >1  <");
  EXPECT_EQ(s.RowTrimmed(14), "");
  EXPECT_EQ(s.RowTrimmed(15), "  Titelbild Fensteraufteilung   ►1◄");
  EXPECT_EQ(s.RowTrimmed(16), "");
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(s.RowTrimmed(17 + i), kLayoutPictures[i]) << "row " << 17 + i;
  // The chart is gone: the rows are blank in 14 on 6.
  EXPECT_EQ(s.Attribute(22, 78), kText);
}

TEST(InstallationEditor, PicturesAndLegendsAreBlankedAsTheirFieldsAreLeft) {
  {
    Session s;
    // The keys end in element 6 on row 17, where the pictures began. Rows 17 to 22 must be cleared
    // on leaving the layout field, because the next two fields and their legends use the same
    // rows.
    TypeInstallation(s, {}, 5);
    RunUntilKeysEnd(s, EditInstallation);
    EXPECT_EQ(s.RowTrimmed(15), "  Titelbild Fensteraufteilung   >1<");
    EXPECT_EQ(s.RowTrimmed(17), "  Farbe Händler  -Adressfenster ► ◄");
    EXPECT_EQ(s.RowTrimmed(18), "");
    EXPECT_EQ(s.RowTrimmed(19), kLegend);
    for (int row = 20; row <= 22; ++row) EXPECT_EQ(s.RowTrimmed(row), "") << "row " << row;
  }
  {
    Session s;
    TypeInstallation(s, {}, 6);
    RunUntilKeysEnd(s, EditInstallation);
    EXPECT_EQ(s.RowTrimmed(17), "  Farbe Händler  -Adressfenster >1<");
    EXPECT_EQ(s.RowTrimmed(19), "  Farbe Besteller-Adressfenster ► ◄");
    EXPECT_EQ(s.RowTrimmed(20), "");
    EXPECT_EQ(s.RowTrimmed(21), kLegend);
    EXPECT_EQ(s.Attribute(21, 3), kText);
  }
}

// Element 1 loses the blanks at both ends, and a lone blank in element 3 is stored as empty.
// Header and footer lines keep their indent, while address lines lose leading blanks.
TEST(InstallationEditor, FreeTextFieldsKeepOrLoseTheirBlanksByTheirRules) {
  Session s;
  TypeInstallation(s, {{1, {"  Herbst 2026  "}},
                       {3, {" "}},
                       {8, {"   Kopf eingerückt"}},
                       {17, {"  Fuss"}},
                       {18, {"   Hanna Petersen"}},
                       {20, {" 24105 Kiel"}}});
  s.Call(EditInstallation);
  EXPECT_EQ(InstallParams[1], "Herbst 2026");
  EXPECT_EQ(InstallParams[3], "");
  EXPECT_EQ(InstallParams[8], Cp("   Kopf eingerückt"));
  EXPECT_EQ(InstallParams[17], "  Fuss");
  EXPECT_EQ(InstallParams[18], "Hanna Petersen");
  EXPECT_EQ(InstallParams[20], "24105 Kiel");
  // With no key left over, each element took its one text and none was asked for twice.
  EXPECT_EQ(s.Keys().Remaining(), 0u);
}

// Elements 8 to 11 stand on rows 6 to 9, 12 to 17 on the rows of the same number and 18 to 20 on
// rows 20 to 22. Keys are queued for seven elements, so element 8 is open and carries the arrows.
TEST(InstallationEditor, SecondPageShowsEveryLineBeforeTheFirstIsEdited) {
  Session s;
  InstallParams[9] = "Kopfzeile 2";
  InstallParams[12] = std::string(80, 'F');
  InstallParams[19] = Cp("Holtenauer Straße 118");
  TypeInstallation(s, {}, 7);
  RunUntilKeysEnd(s, EditInstallation);

  const std::string empty74 = "  >" + Blanks(74) + "<";
  EXPECT_EQ(s.RowTrimmed(5), "  Bestellschein-Kopfzeilen...");
  EXPECT_EQ(s.Row(6), "  ►" + Blanks(74) + "◄  ");
  EXPECT_EQ(s.Row(7), "  >Kopfzeile 2" + Blanks(63) + "<  ");
  EXPECT_EQ(s.RowTrimmed(8), empty74);
  EXPECT_EQ(s.RowTrimmed(9), empty74);
  EXPECT_EQ(s.RowTrimmed(10), "");
  EXPECT_EQ(s.RowTrimmed(11), "  Bestellschein-Fusszeilen...");
  EXPECT_EQ(s.RowTrimmed(12), "  >" + std::string(74, 'F') + "<");
  for (int row = 13; row <= 17; ++row) EXPECT_EQ(s.RowTrimmed(row), empty74) << "row " << row;
  EXPECT_EQ(s.RowTrimmed(18), "");
  EXPECT_EQ(s.RowTrimmed(19), "  Bestellschein-Adresszeilen.");
  EXPECT_EQ(s.RowTrimmed(20), "  Name/Firma >" + Blanks(35) + "<");
  EXPECT_EQ(s.RowTrimmed(21), "  Straße/Nr. >Holtenauer Straße 118" + Blanks(14) + "<");
  EXPECT_EQ(s.RowTrimmed(22), "  PLZ./Ort   >" + Blanks(35) + "<");
  EXPECT_EQ(s.Attribute(7, 4), kField);
  EXPECT_EQ(s.Attribute(22, 49), kField);
  EXPECT_EQ(s.Attribute(22, 50), kText);
  // Shown values are cut to their fields at once.
  EXPECT_EQ(InstallParams[12], std::string(74, 'F'));
}

TEST(InstallationEditor, ValueLongerThanItsFieldIsCutWhenShown) {
  Session s;
  InstallParams[1] = std::string(50, 'S');
  TypeInstallation(s, {});
  s.Call(EditInstallation);
  EXPECT_EQ(InstallParams[1], std::string(40, 'S'));
}

TEST(InstallationEditor, F4FromTheMainMenuKeepsTheValuesForTheParameterFile) {
  Session s;
  s.Type("J").Press(keys::F(4));
  TypeInstallation(s, {{2, {"\\NEW.DIR"}}, {4, {"007"}}, {5, {"3"}}});
  s.Press(keys::kEscape);
  ASSERT_TRUE(s.Run());
  std::string file = s.ReadFile("VA004D17.DAT");
  EXPECT_EQ(ParameterFileLine(file, 4), "NEWDIR");
  EXPECT_EQ(ParameterFileLine(file, 6), "7");
  EXPECT_EQ(ParameterFileLine(file, 7), "3");
  EXPECT_EQ(ParameterFileLine(file, 8), "1");
}

}  // namespace
