/*
 * Checks key waits, type-ahead and drawing on the 80x25 text screen, mostly against a Session that
 * stands for keyboard and display. A test builds the Session first, queues keys with Press and
 * Type, runs the code and then reads rows, attributes, cursor or beeps back. WaitKey returns its
 * answer in the shared KeyResult and AnswerKey, so they have to be checked before the next wait
 * overwrites them. Rows and columns count from 1.
 */
#include "ui/screen.h"

#include <gtest/gtest.h>

#include "platform/text/cp437.h"
#include "platform/console/video.h"
#include "session.h"

namespace {

TEST(KeyWait, YesNoRefusesOtherKeysWithABeep) {
  Session s;
  s.Press(keys::F(1)).Press(keys::kEnter).Type("n");
  // F1 and RETURN are refused with one beep apiece. KeyResult keeps the key as typed, AnswerKey
  // holds its capital.
  WaitKey("JNjn");
  EXPECT_EQ(KeyResult, "n");
  EXPECT_EQ(AnswerKey, "N");
  EXPECT_EQ(s.Beeps(), 2);
}

TEST(KeyWait, EmptySetTakesExtendedKeys) {
  Session s;
  s.Press(keys::F(10));
  WaitKey("");
  EXPECT_EQ(KeyResult, std::string("\0\x44", 2));
  EXPECT_EQ(AnswerKey, KeyResult);
}

TEST(KeyWait, ReturnOnlySet) {
  Session s;
  s.Type(" x").Press(keys::kEnter);
  WaitKey("\r");
  EXPECT_EQ(KeyResult, "\r");
  EXPECT_EQ(s.Beeps(), 2);
}

TEST(TypeAhead, StuffedKeysComeFirstAndAtMostFifteen) {
  Session s;
  s.Type("z");
  // Stuffed after the "z" was typed, yet read before it. Bytes 0 and 0x3b (59) are one extended
  // key, the one ExtendedKeyText(59) gives.
  StuffKeyboard(std::string("\0\x3b", 2));
  WaitKey("");
  EXPECT_EQ(KeyResult, ExtendedKeyText(59));
  WaitKey("");
  EXPECT_EQ(KeyResult, "z");

  std::string twenty;
  // A stuffed key is a pair, character and then scan code, so this makes 20 keys in 40 bytes. The
  // 15 kept are the first ones, 'a' to 'o'.
  for (int i = 0; i < 20; ++i) twenty += std::string{static_cast<char>('a' + i), '\0'};
  StuffKeyboard(twenty);
  auto keys = TakeTypeAhead();
  ASSERT_EQ(keys.size(), 15u);
  EXPECT_EQ(keys.back().character, 'a' + 14);
}

TEST(Capitals, CodePageLettersAndTheOnesWithoutCapitals) {
  EXPECT_EQ(ToUpper("üäöéñåç abz"_cp), "ÜÄÖÉÑÅÇ ABZ"_cp);
  EXPECT_EQ(ToUpper("ßáíóúê"_cp), "ßáíóúê"_cp);
}

TEST(Frame, HeaderLineAndCursorAtRowFive) {
  Session s;
  SetColour(14, 6);
  DrawFrame();
  EXPECT_EQ(s.RowTrimmed(1), "");
  EXPECT_EQ(Cp(s.RowTrimmed(3)), "  " + std::string(76, static_cast<char>(205)));
  EXPECT_EQ(s.RowTrimmed(4), "");
  EXPECT_EQ(s.CursorRow(), 5);
  EXPECT_EQ(s.CursorColumn(), 1);
  // 6 * 16 + 14 = 0x6E: background in the high half, foreground in the low one. The last cell has
  // it too, so the whole screen is coloured.
  EXPECT_EQ(s.Attribute(25, 80), 0x6E);
}

TEST(Rows, ClearRowsBlanksOnlyItsRowsInYellowOnBrown) {
  Session s;
  SetColour(1, 3);
  ClearScreen();
  for (int row = 18; row <= 20; ++row) WriteTextAttr(row, 1, "xxxx", 0x31);
  ClearRows(19, 1);
  EXPECT_EQ(s.RowTrimmed(18), "xxxx");
  EXPECT_EQ(s.RowTrimmed(19), "");
  EXPECT_EQ(s.Attribute(19, 80), 0x6E);
  EXPECT_EQ(s.RowTrimmed(20), "xxxx");
  EXPECT_EQ(Video().colour, 0x6E);
  EXPECT_EQ(s.CursorRow(), 19);
}

TEST(Rows, ColourChartFillsEightRows) {
  Session s;
  ShowColourChart(15);
  // A cell of the chart is 5 columns wide, so 16 fit a row and 8 rows show attributes 0 to 127.
  EXPECT_EQ(s.Row(15).substr(0, 10), " 000  001 ");
  EXPECT_EQ(s.Attribute(15, 2), 0);
  EXPECT_EQ(s.Row(22).substr(75), " 127 ");
  EXPECT_EQ(s.Attribute(22, 80), 127);
  EXPECT_EQ(s.RowTrimmed(23), "");
}

TEST(Teletype, WrapsAtColumnEightyAndScrollsOnTheLastRow) {
  Session s;
  ClearScreen();
  Locate(24, 1);
  WriteText(std::string(80, 'a'));
  EXPECT_EQ(s.CursorRow(), 24);  // the wrap waits for the next character
  EndLine();
  EXPECT_EQ(s.CursorRow(), 25);
  // Written on row 25, its line end scrolls everything up by one: the row of "a" goes from 24 to
  // 23, and the cursor stays on 25.
  WriteLine("letzte");
  EXPECT_EQ(s.RowTrimmed(23), std::string(80, 'a'));
  EXPECT_EQ(s.RowTrimmed(24), "letzte");
  EXPECT_EQ(s.CursorRow(), 25);
}

TEST(Teletype, NextZoneJumpsToColumnFifteen) {
  Session s;
  ClearScreen();
  NextZone();
  EXPECT_EQ(s.CursorColumn(), 15);
  WriteText("abc");
  NextZone();
  EXPECT_EQ(s.CursorColumn(), 29);
}

TEST(Cells, DirectOperationsKeepCursorAndColour) {
  Session s;
  SetColour(7, 0);
  ClearScreen();
  Locate(3, 3);
  WriteTextAttr(10, 78, "abcdef", 0x1F);  // cells beyond column 80 are dropped
  EXPECT_EQ(ReadScreenText(10, 78, 3), "abc");
  EXPECT_EQ(s.Attribute(10, 78), 0x1F);
  PutText(10, 78, "XY");
  EXPECT_EQ(ReadScreenText(10, 78, 3), "XYc");
  EXPECT_EQ(s.Attribute(10, 78), 0x1F);
  PutTextTabs(11, 1, "ab\tc\td");
  EXPECT_EQ(ReadScreenText(11, 1, 17), "ab      c       d");
  // The TAB stands on column 8 and so becomes a single blank; X lands on column 9.
  PutTextTabs(12, 1, "1234567\tX");
  EXPECT_EQ(ReadScreenText(12, 1, 9), "1234567 X");
  EXPECT_EQ(s.CursorRow(), 3);
  EXPECT_EQ(Video().colour, 0x07);
}

}  // namespace
