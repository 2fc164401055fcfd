// The commented sample platform.ini that the package ships reads without a mistake and says what
// the defaults say.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/settings.h"

TEST(SamplePlatformIni, ReadsWithoutMistakesAndHoldsTheDefaults) {
  std::ifstream in(std::string(VELKORA_SOURCE_DIR) + "/doc/platform.ini", std::ios::binary);
  ASSERT_TRUE(in.is_open());
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::filesystem::path folder = "/katalog";
  PlatformSettings sample = ParsePlatformSettings(text, folder);
  PlatformSettings defaults = ParsePlatformSettings("", folder);
  EXPECT_EQ(sample.problems, "");
  ASSERT_EQ(sample.drives.size(), defaults.drives.size());
  for (const auto& [letter, drive] : defaults.drives) {
    EXPECT_EQ(sample.drives.at(letter).path, drive.path) << letter;
    EXPECT_EQ(sample.drives.at(letter).formatKb, drive.formatKb) << letter;
    EXPECT_EQ(sample.drives.at(letter).type, drive.type) << letter;
  }
  EXPECT_EQ(sample.printerFile, defaults.printerFile);
  EXPECT_EQ(sample.printerCommand, defaults.printerCommand);
  EXPECT_EQ(sample.catalogueCommand, defaults.catalogueCommand);
}
