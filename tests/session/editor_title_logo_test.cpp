/*
 * Queues key presses, lets EditTitleLogo work through them and compares the screen, the beeps and
 * the shared LogoLines array with what is expected. The keys must be queued first: TypeHead
 * answers the three head fields, and what follows goes to the ten logo lines. Call serves the
 * tests in which ESC ends the editor; RunUntilKeysEnd lets the keys run out, so that the screen of
 * a field still open can be read. LogoLines holds the shape in 1, the frame and text colours in 2
 * and 3 and the logo lines in 4 to 13.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor_session.h"
#include "editors/title_logo.h"
#include "parameter_set/parameters.h"

namespace {

// Keys for the three head fields of F5, each a list of tries.
void TypeHead(Session& s, std::vector<std::string> shape = {"1"},
              std::vector<std::string> frame = {"31"}, std::vector<std::string> text = {"30"}) {
  // The order is that of the fields on the screen. Each try before the last must be one the field
  // refuses: an accepted try moves on, and the next would land in the following field.
  Edits(s, shape);
  Edits(s, frame);
  Edits(s, text);
}

// Rows 9 to 11 of the screen. Digit n stands in column 5 + 6n, so 0 in column 5 and 9 in column
// 59.
const char* const kShapes[] = {
    "        ┌───┐ ╔═══╗ ╓───╖ ╒═══╕ █▀▀▀█ ░░░░░ _____ ╓───┐ ┌───╖",
    "    0   │ 1 │ ║ 2 ║ ║ 3 ║ │ 4 │ █ 5 █ ░ 6 ░   7   ║ 8 │ │ 9 ║",
    "        └───┘ ╚═══╝ ╙───╜ ╘═══╛ █▄▄▄█ ░░░░░ _____ ╚═══╛ ╘═══╝",
};

TEST(TitleLogoEditor, FrameShapesStandUnderTheShapeField) {
  Session s;
  RunUntilKeysEnd(s, EditTitleLogo);
  EXPECT_EQ(s.RowTrimmed(5), "  TITEL-LOGO");
  EXPECT_EQ(s.RowTrimmed(7), "  Rahmenform    ► ◄");
  EXPECT_EQ(s.RowTrimmed(8), "");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(s.RowTrimmed(9 + i), kShapes[i]) << "row " << 9 + i;
  EXPECT_EQ(s.Attribute(10, 5), kText);
}

TEST(TitleLogoEditor, FrameShapeMustBeADigitAndIsRefusedSilently) {
  const struct {
    // An empty try takes what the field offers. After the refused blank that is the blank again,
    // so only the 0 ends the third case.
    std::vector<std::string> tries;
    const char* stored;
  } cases[] = {
      {{"A", "3"}, "3"},
      {{"\x19", "9"}, "9"},
      {{" ", "", "0"}, "0"},
      {{"5"}, "5"},
  };
  for (const auto& c : cases) {
    Session s;
    // No case expects 2, so a value merely left over cannot pass.
    LogoLines[1] = "2";
    TypeHead(s, c.tries);
    s.Press(keys::kEscape);
    s.Call(EditTitleLogo);
    EXPECT_EQ(LogoLines[1], c.stored) << "first try " << Show(c.tries[0]);
    EXPECT_EQ(s.Beeps(), 0) << "first try " << Show(c.tries[0]);
  }
}

TEST(TitleLogoEditor, RefusedShapeIsOfferedAgainAsABlank) {
  Session s;
  LogoLines[1] = "2";
  Edit(s, "A");
  RunUntilKeysEnd(s, EditTitleLogo);
  // The refused entry has already replaced the old 2, which does not come back.
  EXPECT_EQ(LogoLines[1], " ");
  EXPECT_EQ(s.RowTrimmed(7), "  Rahmenform    ► ◄");
  EXPECT_EQ(s.RowTrimmed(9), kShapes[0]);
}

TEST(TitleLogoEditor, ColoursAreNormalisedAndRefusedSilentlyOutsideOneTo127) {
  const struct {
    // Leading zeros, the minus sign and letters drop out before the range counts: -5 is stored as
    // 5, not refused.
    std::vector<std::string> tries;
    const char* stored;
  } cases[] = {
      {{"007"}, "7"},    {{"-5"}, "5"},         {{"12x"}, "12"},          {{"127"}, "127"},
      {{"0", "1"}, "1"}, {{"128", "64"}, "64"}, {{"\x19", "", "2"}, "2"},
  };
  for (const auto& c : cases) {
    Session frameSession;
    TypeHead(frameSession, {"1"}, c.tries);
    frameSession.Press(keys::kEscape);
    frameSession.Call(EditTitleLogo);
    EXPECT_EQ(LogoLines[2], c.stored) << "frame colour, first try " << Show(c.tries[0]);
    EXPECT_EQ(frameSession.Beeps(), 0) << "frame colour, first try " << c.tries[0];

    Session textSession;
    TypeHead(textSession, {"1"}, {"1"}, c.tries);
    textSession.Press(keys::kEscape);
    textSession.Call(EditTitleLogo);
    EXPECT_EQ(LogoLines[3], c.stored) << "text colour, first try " << Show(c.tries[0]);
    EXPECT_EQ(textSession.Beeps(), 0) << "text colour, first try " << c.tries[0];
  }
}

TEST(TitleLogoEditor, RefusedFrameColourIsOfferedAgainAsThreeBlanksBesideTheChart) {
  Session s;
  Edit(s, "1");
  Edit(s, "0");
  RunUntilKeysEnd(s, EditTitleLogo);
  EXPECT_EQ(LogoLines[2], "   ");
  EXPECT_EQ(s.RowTrimmed(7), "  Rahmenform    >1<");
  EXPECT_EQ(s.RowTrimmed(8), "  Rahmenfarbe   ►   ◄");
  EXPECT_EQ(s.RowTrimmed(9), "");
  // Sixteen colours to a row, five columns each: 127 = 7 * 16 + 15 stands in row 10 + 7, from
  // column 15 * 5 + 1 = 76, painted in its own attribute.
  EXPECT_EQ(Cells(10, 1, 5), " 000 ");
  EXPECT_EQ(Cells(17, 76, 5), " 127 ");
  EXPECT_EQ(s.Attribute(17, 77), 127);
}

TEST(TitleLogoEditor, TextColourChartMovesDownOneRow) {
  Session s;
  Edit(s, "1");
  Edit(s, "31");
  RunUntilKeysEnd(s, EditTitleLogo);
  EXPECT_EQ(s.RowTrimmed(8), "  Rahmenfarbe   >31 <");
  EXPECT_EQ(s.RowTrimmed(9), "  Schriftfarbe  ►   ◄");
  EXPECT_EQ(s.RowTrimmed(10), "");
  // The frame colour's chart began in this row; it must be cleared when the chart moves down.
  EXPECT_EQ(s.Attribute(10, 2), kText);
  EXPECT_EQ(Cells(11, 1, 5), " 000 ");
  EXPECT_EQ(Cells(18, 76, 5), " 127 ");
  EXPECT_EQ(s.Attribute(18, 77), 127);
}

TEST(TitleLogoEditor, LineLoopShowsTheTenLogoLines) {
  Session s;
  LogoLines[4] = "Software-Versand Kiel";
  // Eight characters more than a logo line holds.
  LogoLines[13] = std::string(80, 'L');
  TypeHead(s);
  RunUntilKeysEnd(s, EditTitleLogo);
  EXPECT_EQ(s.RowTrimmed(7), "  Rahmenform    >1<");
  EXPECT_EQ(s.RowTrimmed(8), "  Rahmenfarbe   >31 <");
  EXPECT_EQ(s.RowTrimmed(9), "  Schriftfarbe  >30 <");
  EXPECT_EQ(s.RowTrimmed(10), "");
  EXPECT_EQ(s.RowTrimmed(11), "  Titel-Logo");
  // 21 characters and 51 blanks fill the 72 cells, columns 4 to 75.
  EXPECT_EQ(s.RowTrimmed(12), "  >Software-Versand Kiel" + Blanks(51) + "<");
  for (int row = 13; row <= 20; ++row)
    EXPECT_EQ(s.RowTrimmed(row), "  >" + Blanks(72) + "<") << "row " << row;
  EXPECT_EQ(s.RowTrimmed(21), "  >" + std::string(72, 'L') + "<");
  EXPECT_EQ(s.RowTrimmed(22), "");
  EXPECT_EQ(s.RowTrimmed(23), "  ESC=ABBRUCH / RETURN=ZEILE BEENDEN");
  EXPECT_EQ(s.Attribute(12, 3), kText);
  EXPECT_EQ(s.Attribute(12, 4), kField);
  EXPECT_EQ(s.Attribute(21, 75), kField);
  // The logo lines are not marked with arrows while they are edited.
  EXPECT_EQ(Cells(12, 3, 1), ">");
  // Showing the lines already cuts the stored text; line ten was never edited.
  EXPECT_EQ(LogoLines[13], std::string(72, 'L'));
}

TEST(TitleLogoEditor, EscOnLineFourEndsWithTheLaterLinesPadded) {
  Session s;
  for (int n = 1; n <= 10; ++n) LogoLines[3 + n] = "Zeile " + std::to_string(n);
  TypeHead(s);
  Returns(s, 3);
  s.Type("Neu").Press(keys::kEscape);
  s.Call(EditTitleLogo);
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(LogoLines[3 + n], "Zeile " + std::to_string(n)) << n;
  // Typing replaces the old text as a whole, and ESC keeps what was typed.
  EXPECT_EQ(LogoLines[7], "Neu");
  for (int n = 5; n <= 10; ++n) {
    std::string padded = "Zeile " + std::to_string(n);
    // Lines never reached keep the blanks they were filled up with for display; those passed with
    // RETURN lose them.
    padded.resize(72, ' ');
    EXPECT_EQ(LogoLines[3 + n], padded) << "line " << n;
  }
  EXPECT_EQ(s.Beeps(), 0);
}

TEST(TitleLogoEditor, ReturnOnLineTenGoesBackToLineOne) {
  Session s;
  TypeHead(s);
  Returns(s, 10);
  s.Type("Wieder oben").Press(keys::kEscape);
  s.Call(EditTitleLogo);
  EXPECT_EQ(LogoLines[4], "Wieder oben");
}

TEST(TitleLogoEditor, LogoLinesLoseBarsAndControlCharactersSilently) {
  const struct {
    const char* typed;
    const char* stored;
  } cases[] = {
      {"A|B", "AB"},
      {"|||", ""},
      {"Tab\there", "Tabhere"},
      {"  eingerückt  ", "  eingerückt"},
  };
  for (const auto& c : cases) {
    Session s;
    TypeHead(s);
    s.Type(c.typed).Press(keys::kEscape);
    s.Call(EditTitleLogo);
    EXPECT_EQ(LogoLines[4], Cp(c.stored)) << "typed " << Show(Cp(c.typed));
    EXPECT_EQ(s.Beeps(), 0) << "typed " << Show(Cp(c.typed));
  }
}

TEST(TitleLogoEditor, F5FromTheMainMenuReturnsToTheMenu) {
  Session s;
  s.Type("J").Press(keys::F(5));
  // The file must get the normalised colours, 5 and 7.
  TypeHead(s, {"2"}, {"-5"}, {"007"});
  s.Type("VELKORA").Press(keys::kEscape);
  s.Press(keys::kEscape);
  ASSERT_TRUE(s.Run());
  std::string file = s.ReadFile("VA004D17.DAT");
  EXPECT_EQ(ParameterFileLine(file, 23), "2");
  EXPECT_EQ(ParameterFileLine(file, 24), "5");
  EXPECT_EQ(ParameterFileLine(file, 25), "7");
  EXPECT_EQ(ParameterFileLine(file, 26), "VELKORA");
  // The second logo line was not edited, so its 72 blanks reach the file.
  EXPECT_EQ(ParameterFileLine(file, 27), Blanks(72));
}

}  // namespace
