/*
 * Feeds scripted keys to EditSampleAddress and checks the six fields on the screen and their
 * values in the global SampleAddress.
 */
#include <gtest/gtest.h>

#include <string>

#include "editor_session.h"
#include "editors/sample_address.h"
#include "parameter_set/parameters.h"

namespace {

TEST(SampleAddressEditor, ScreenShowsTheSixFieldsWithTheirWidths) {
  Session s;
  SampleAddress[1] = "Hanna Petersen";
  // Ten characters more than the field holds; the stored value is cut when the screen is shown,
  // before any key reaches it.
  SampleAddress[2] = std::string(40, 'S');
  RunUntilKeysEnd(s, EditSampleAddress);
  EXPECT_EQ(s.RowTrimmed(5), "  MUSTERADRESSE");
  EXPECT_EQ(s.RowTrimmed(6), "");
  EXPECT_EQ(s.RowTrimmed(7), "  Nunner     ►        ◄");
  EXPECT_EQ(s.RowTrimmed(8), "  Name       >Hanna Petersen" + Blanks(16) + "<");
  EXPECT_EQ(s.RowTrimmed(9), "  Straße     >" + std::string(30, 'S') + "<");
  EXPECT_EQ(s.RowTrimmed(10), "  PLZ./Ort   >" + Blanks(30) + "<");
  EXPECT_EQ(s.RowTrimmed(11), "  Telefon    >" + Blanks(30) + "<");
  EXPECT_EQ(s.RowTrimmed(12), "  Geburtstag >" + Blanks(10) + "<");
  EXPECT_EQ(s.Attribute(12, 15), kField);
  EXPECT_EQ(s.Attribute(12, 25), kText);
  EXPECT_EQ(SampleAddress[2], std::string(30, 'S'));
}

TEST(SampleAddressEditor, FieldsLoseLeadingBlanksAndMayStayEmpty) {
  Session s;
  SampleAddress[4] = "0431 558730";
  Edit(s, "  4711");
  Edit(s, "   Max Muster");
  Edit(s, "\x19");
  Edit(s, "");
  // The typed blank replaces the stored number, and removing leading blanks then leaves nothing.
  Edit(s, " ");
  // The last field takes any text that fits its ten cells; it is not checked to be a date, and no
  // beep follows.
  Edit(s, "irgendwann");
  s.Call(EditSampleAddress);
  EXPECT_EQ(SampleAddress[0], "4711");
  EXPECT_EQ(SampleAddress[1], "Max Muster");
  EXPECT_EQ(SampleAddress[2], "");
  EXPECT_EQ(SampleAddress[3], "");
  EXPECT_EQ(SampleAddress[4], "");
  EXPECT_EQ(SampleAddress[5], "irgendwann");
  EXPECT_EQ(s.Beeps(), 0);
  EXPECT_EQ(s.Keys().Remaining(), 0u);
}

}  // namespace
