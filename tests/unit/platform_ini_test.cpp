// platform.ini: what stands behind the drive letters, the printer and the command VELKORA.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/settings.h"

namespace {

TEST(PlatformSettings, DefaultsAndParsedValues) {
  std::filesystem::path folder = "/katalog";
  PlatformSettings defaults = ParsePlatformSettings("", folder);
  EXPECT_EQ(defaults.drives.at('A').path, folder / "diskettes" / "a");
  EXPECT_EQ(defaults.drives.at('B').formatKb, 1440);
  EXPECT_EQ(defaults.printerFile, folder / "LPT1.PRN");
  EXPECT_TRUE(defaults.catalogueCommand.empty());

  PlatformSettings parsed = ParsePlatformSettings(
      "# comment\n[drive A]\ntype = folder\npath = /media/floppy\ncapacity = 1457664\n"
      "[drive B]\nformat = 720\n[printer]\ncommand = lpr -P laser\n"
      "[catalogue]\ncommand = velkora-view\n[drive C]\npath = x\nkaputt\n",
      folder);
  EXPECT_EQ(parsed.drives.at('A').type, DriveSettings::Type::kFolder);
  EXPECT_EQ(parsed.drives.at('A').path, "/media/floppy");
  EXPECT_EQ(parsed.drives.at('A').capacityBytes.value_or(0), 1457664u);
  EXPECT_EQ(parsed.drives.at('B').formatKb, 720);
  EXPECT_EQ(parsed.printerCommand, "lpr -P laser");
  EXPECT_EQ(parsed.catalogueCommand, "velkora-view");
  EXPECT_NE(parsed.problems.find("Zeile 13"), std::string::npos);
  EXPECT_NE(parsed.problems.find("Zeile 14"), std::string::npos);
}

}  // namespace
