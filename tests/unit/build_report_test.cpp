/*
 * Checks how build notices are collected and passed on. AddBuildNotice feeds one shared list and a
 * listener, and AddControlFileWarning feeds that list as well as its own, so the fixture resets
 * the notices around each test.
 */
#include "catalogue_build/build_report.h"

#include <gtest/gtest.h>

#include "catalogue_build/control_file_warnings.h"

namespace {

class BuildReport : public ::testing::Test {
 protected:
  void SetUp() override { ResetBuildReport(); }
  void TearDown() override {
    // The listener holds a reference to a vector local to the test and outlives a reset, so it is
    // removed separately.
    SetBuildNoticeListener({});
    ResetBuildReport();
  }
};

TEST_F(BuildReport, KeepsEachNoticeOnceInOrderAndTellsTheListenerAtOnce) {
  std::vector<std::string> heard;
  SetBuildNoticeListener([&heard](const std::string& notice) { heard.push_back(notice); });
  AddBuildNotice("  NEU1.TXT (005.KAT) steht in keinem Men\x81");
  EXPECT_EQ(heard.size(), 1u);
  AddBuildNotice("VERSAND.TXT: 3 Zeilen \x81""ber 80 Zeichen gek\x81rzt (erste: Zeile 12)  ");
  // Equal to the first notice once that one's leading spaces are trimmed, so neither list nor
  // listener gets it again; the blank one below is dropped too.
  AddBuildNotice("NEU1.TXT (005.KAT) steht in keinem Men\x81");
  AddBuildNotice("   ");
  const std::vector<std::string> expected = {
      "NEU1.TXT (005.KAT) steht in keinem Men\x81",
      "VERSAND.TXT: 3 Zeilen \x81""ber 80 Zeichen gek\x81rzt (erste: Zeile 12)"};
  EXPECT_EQ(BuildNotices(), expected);
  EXPECT_EQ(heard, expected);

  ResetBuildReport();
  EXPECT_TRUE(BuildNotices().empty());
  AddBuildNotice("X.TXT: als Latin-1 gelesen");
  EXPECT_EQ(heard.size(), 3u) << "the listener stays across a reset";
}

TEST_F(BuildReport, AControlFileWarningOfTwoLinesIsOneNotice) {
  ControlFileWarnings.clear();
  AddControlFileWarning("  WARNUNG: [VELKORA.MEN] ist nicht lesbar!", "           Ursache: X.");
  EXPECT_EQ(ControlFileWarnings.size(), 2u);
  ASSERT_EQ(BuildNotices().size(), 1u);
  EXPECT_EQ(BuildNotices()[0], "WARNUNG: [VELKORA.MEN] ist nicht lesbar! Ursache: X.");
  ControlFileWarnings.clear();
}

}  // namespace
