// The commented sample platform.ini that the package ships reads without a mistake and says what
// the defaults say.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "platform/host/settings.h"

namespace {

std::string SampleText() {
  std::ifstream in(std::string(VELKORA_SOURCE_DIR) + "/doc/platform.ini", std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The sample with the commented section that starts with `header` (such as "#[drive A]"; the
// occurrence-th of that header) and its settings taken in, as a dealer does who removes their "#".
std::string WithSectionTakenIn(const std::string& text, const std::string& header,
                               int occurrence = 1) {
  std::istringstream in(text);
  std::string line, result;
  bool inside = false;
  int seen = 0;
  while (std::getline(in, line)) {
    if (line == header && ++seen == occurrence) inside = true;
    else if (inside && (line.empty() || line.find(" = ") == std::string::npos)) inside = false;
    result += (inside ? line.substr(1) : line) + "\n";
  }
  return result;
}

}  // namespace

TEST(SamplePlatformIni, ReadsWithoutMistakesAndHoldsTheDefaults) {
  const std::string text = SampleText();
  ASSERT_FALSE(text.empty());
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

// Each commented alternative of the sample, taken in as it stands, reads without a mistake and
// makes the drive it names what its comment says; the one for a stick is a drive F2 can choose.
TEST(SamplePlatformIni, EachCommentedDriveTakenInWorksAsItsCommentSays) {
  const std::string text = SampleText();
  const std::filesystem::path folder = "/katalog";
  struct Case {
    const char* header;
    int occurrence;
    char letter;
    DriveSettings::Type type;
    const char* path;  // for a cd drive: its image
  };
  const Case kCases[] = {
      {"#[drive A]", 1, 'A', DriveSettings::Type::kDevice, "/dev/fd0"},
      {"#[drive B]", 1, 'B', DriveSettings::Type::kFolder, "/media/usb"},
      {"#[drive B]", 2, 'B', DriveSettings::Type::kCd, "/katalog/katalog.iso"},
  };
  for (const Case& c : kCases) {
    const std::string changed = WithSectionTakenIn(text, c.header, c.occurrence);
    ASSERT_NE(changed, text) << c.header << " is not in the sample";
    PlatformSettings settings = ParsePlatformSettings(changed, folder);
    EXPECT_EQ(settings.problems, "") << c.header;
    const DriveSettings& drive = settings.drives.at(c.letter);
    EXPECT_EQ(drive.type, c.type) << c.header;
    EXPECT_EQ(drive.type == DriveSettings::Type::kCd ? drive.file : drive.path, c.path) << c.header;
    EXPECT_TRUE(drive.web || c.type == DriveSettings::Type::kDevice) << c.header;
  }
  // The printer command instead of the file.
  const std::string changed = WithSectionTakenIn(text, "#command = lpr");
  PlatformSettings settings = ParsePlatformSettings(changed, folder);
  EXPECT_EQ(settings.problems, "");
  EXPECT_EQ(settings.printerCommand, "lpr");
}
