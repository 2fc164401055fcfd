#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/console/keyboard.h"
#include "screen_texts.h"
#include "session.h"
#include "parameter_set/parameters.h"
#include "ui/screen.h"

namespace {

TEST(Introduction, ReadsAsWrittenInBlueOnCyanAndTakesOnlyJOrN) {
  Session s;
  s.Press(keys::F(1)).Press(keys::kEnter).Type("x");
  EXPECT_FALSE(s.Run());  // still waiting for J or N
  for (int row = 1; row <= 25; ++row)
    EXPECT_EQ(s.RowTrimmed(row), kIntroductionRows[static_cast<std::size_t>(row - 1)])
        << "row " << row;
  EXPECT_EQ(s.Attribute(5, 1), 0x31);
  EXPECT_EQ(s.Beeps(), 3);
  EXPECT_EQ(s.Row(18).find("Holtenauer"), 23u);
}

TEST(MainMenu, ReadsAsWrittenAndShowsTheEditorCommand) {
  Session s;
  s.WriteFile("VA004D17.DAT", "A:\r\nNANO\r\n");
  s.Type("j");
  EXPECT_FALSE(s.Run());
  const std::vector<std::string> menu = MainMenuRowsWith("NANO");
  for (int row = 1; row <= 25; ++row)
    EXPECT_EQ(s.RowTrimmed(row), menu[static_cast<std::size_t>(row - 1)]) << "row " << row;
  EXPECT_EQ(s.Attribute(5, 1), 0x1B);  // light cyan on blue, the zone blanks too
  EXPECT_EQ(s.Attribute(25, 80), 0x1B);
  EXPECT_EQ(s.Beeps(), 0);
}

TEST(MainMenu, UnlistedKeysRedrawTheMenuWithoutABeep) {
  Session s;
  s.Type("j")
      .Press(keys::kEnter)
      .Type("a")
      .Press(keys::Extended(keys::kUp))
      .Press(keys::F(11 - 1 + 1));
  s.Press(keys::kEscape);
  EXPECT_TRUE(s.Run());
  EXPECT_EQ(s.Beeps(), 0);
  EXPECT_EQ(s.RowTrimmed(5), "  DANN ERSTMAL TSCHÜSS...");
  EXPECT_EQ(s.Attribute(5, 1), 0x07);
  EXPECT_EQ(s.CursorRow(), 7);
  EXPECT_TRUE(s.FileExists("VA004D17.DAT"));
}

TEST(MainMenu, FreshInstallationMarkOpensTheInstructionsAndSetsDriveA) {
  Session s;
  s.WriteFile("VA004D17.DAT", "@:\r\n");
  s.Type("J");
  EXPECT_FALSE(s.Run());
  EXPECT_EQ(TargetDrive, "A:");
  // The menu took the stuffed F1 at once: the instructions wait for a key.
  EXPECT_EQ(s.RowTrimmed(5),
            "  Eine ausführliche Anleitung finden Sie über das Programm VELKORA.EXE");
}

TEST(MainMenu, FreshInstallationIsSavedAsDriveA) {
  Session s;
  s.WriteFile("VA004D17.DAT", "@\r\n");
  s.Type("j").Press(keys::kEscape);
  // F1 opens the instructions; whatever they need, ESC keys eventually end the program.
  for (int i = 0; i < 10; ++i) s.Press(keys::kEscape);
  s.Run();
  EXPECT_EQ(s.ReadFile("VA004D17.DAT").substr(0, 4), "A:\r\n");
}

TEST(MainMenu, AnEmptyFirstLineIsNoFreshInstallation) {
  Session s;
  s.WriteFile("VA004D17.DAT", "\r\nNANO\r\n");
  s.Type("j");
  s.Run();
  EXPECT_EQ(TargetDrive, "");
  EXPECT_EQ(s.RowTrimmed(5), "              (F 1) = Anleitung");
}

TEST(MainMenu, F6RunsTheEditorOnTheMenuSourceAndComesBack) {
  Session s;
  // A stand-in editor on the PATH that records its arguments.
  auto bin = s.Folder() / "bin";
  std::filesystem::create_directory(bin);
  {
    std::ofstream script(bin / "fakeedit");
    script << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" << (s.Folder() / "args.out").string()
           << "\"\n";
  }
  std::filesystem::permissions(bin / "fakeedit", std::filesystem::perms::owner_all);
  std::string oldPath = getenv("PATH") ? getenv("PATH") : "";
  setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);
  s.WriteFile("VA004D17.DAT", "A:\r\nFAKEEDIT\r\n");
  s.Type("j").Press(keys::F(6));
  s.Run();
  setenv("PATH", oldPath.c_str(), 1);
  // No menu source yet: the editor gets a copy of the template, and as it saves nothing, no
  // VELKORA.MEN is written.
  std::string copy = s.ReadFile("args.out");
  ASSERT_FALSE(copy.empty());
  copy.pop_back();
  EXPECT_EQ(std::filesystem::path(copy).filename(), "VELKORA.MEN");
  EXPECT_NE(std::filesystem::path(copy).parent_path(), s.Folder());
  EXPECT_FALSE(s.FileExists("VELKORA.MEN"));
  EXPECT_EQ(s.RowTrimmed(5), "              (F 1) = Anleitung");
}

}  // namespace
