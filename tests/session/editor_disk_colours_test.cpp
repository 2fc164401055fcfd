/*
 * Feeds scripted keys to the disk colours editor and checks the screen, the DiskColors entries and
 * the saved parameter file. Entries 1 to 10 form the left list and 11 to 20 the right one, both on
 * rows 9 to 18.
 */
#include <gtest/gtest.h>

#include <string>

#include "editor_session.h"
#include "editors/disk_colours.h"
#include "parameter_set/parameters.h"

namespace {

TEST(DiskColoursEditor, BothListsStandSideBySide) {
  Session s;
  DiskColors[1] = "ROT";
  DiskColors[12] = "  BLAU";
  // Thirty characters for a field of twenty: merely showing the lists cuts the stored entry,
  // without its field being edited.
  DiskColors[20] = std::string(30, 'G');
  RunUntilKeysEnd(s, EditDiskColours);
  EXPECT_EQ(s.RowTrimmed(5), "  DISKETTENFARBEN");
  EXPECT_EQ(s.RowTrimmed(6), "");
  EXPECT_EQ(s.RowTrimmed(7), "  Farben für 5¼ Zoll Disketten      Farben für 3½ Zoll Disketten");
  EXPECT_EQ(s.RowTrimmed(8), "");
  EXPECT_EQ(s.RowTrimmed(9), "  ►ROT" + Blanks(17) + "◄            >" + Blanks(20) + "<");
  EXPECT_EQ(s.RowTrimmed(10), "  >" + Blanks(20) + "<            >  BLAU" + Blanks(14) + "<");
  EXPECT_EQ(s.RowTrimmed(18), "  >" + Blanks(20) + "<            >" + std::string(20, 'G') + "<");
  EXPECT_EQ(s.RowTrimmed(19), "");
  EXPECT_EQ(s.Attribute(10, 38), kField);
  EXPECT_EQ(s.Attribute(10, 58), kText);
  EXPECT_EQ(DiskColors[20], std::string(20, 'G'));
}

TEST(DiskColoursEditor, LeftListIsEditedBeforeTheRightOne) {
  Session s;
  Returns(s, 10);
  RunUntilKeysEnd(s, EditDiskColours);
  EXPECT_EQ(Cells(9, 3, 1), ">");
  EXPECT_EQ(Cells(18, 3, 1), ">");
  EXPECT_EQ(Cells(9, 37, 1), "►");
}

TEST(DiskColoursEditor, NamesKeepLeadingBlanksAndGapsAndAreSavedInCapitals) {
  Session s;
  s.Type("J").Press(keys::F(10));
  Edit(s, "  grün");
  Edit(s, "");
  Edit(s, "weiß");
  // Three edits and seven RETURNs pass the left list, so the next text lands in entry 11.
  Returns(s, 7);
  Edit(s, "blau");
  Returns(s, 9);
  s.Press(keys::kEscape);
  ASSERT_TRUE(s.Run());
  EXPECT_EQ(DiskColors[1], Cp("  grün"));
  EXPECT_EQ(DiskColors[2], "");
  EXPECT_EQ(DiskColors[3], Cp("weiß"));
  EXPECT_EQ(DiskColors[11], "blau");
  std::string file = s.ReadFile("VA004D17.DAT");
  EXPECT_EQ(ParameterFileLine(file, 171), Cp("  GRÜN"));
  EXPECT_EQ(ParameterFileLine(file, 172), "");
  EXPECT_EQ(ParameterFileLine(file, 173), Cp("WEIß"));
  EXPECT_EQ(ParameterFileLine(file, 181), "BLAU");
}

}  // namespace
