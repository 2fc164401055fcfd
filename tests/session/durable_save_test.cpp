// The exit save replaces the parameter file whole: the new file keeps the old one's permission
// bits, a link to it stays a link, and no temporary file is left beside it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "session.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(DurableSave, TheExitSaveKeepsPermissionBitsAndLinksAndLeavesNoTemporaryFile) {
  Session s;
  std::string lines = "A:\r\nNANO\r\n";
  for (int line = 3; line <= 190; ++line) lines += "\r\n";
  s.WriteFile("VA004D17.DAT", lines + "***ENDE***\r\nnach dem Ende\r\n");
  fs::permissions(s.Folder() / "VA004D17.DAT", fs::perms(0640));
  s.Type("n");
  EXPECT_TRUE(s.Run());
  EXPECT_EQ(s.ReadFile("VA004D17.DAT"), lines + "***ENDE***\r\n") << "the file was written anew";
  struct stat info {};
  ASSERT_EQ(stat((s.Folder() / "VA004D17.DAT").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(Names(s.Folder()), std::vector<std::string>{"VA004D17.DAT"});

  // The parameter file as a link to a file in a subfolder of the catalogue: the link stays.
  Session linked;
  fs::create_directory(linked.Folder() / "daten");
  linked.WriteFile("daten/VA004D17.DAT", lines + "***ENDE***\r\nalt\r\n");
  fs::create_symlink("daten/VA004D17.DAT", linked.Folder() / "VA004D17.DAT");
  linked.Type("n");
  EXPECT_TRUE(linked.Run());
  EXPECT_TRUE(fs::is_symlink(linked.Folder() / "VA004D17.DAT"));
  EXPECT_EQ(linked.ReadFile("daten/VA004D17.DAT"), lines + "***ENDE***\r\n");
  EXPECT_EQ(Names(linked.Folder() / "daten"), std::vector<std::string>{"VA004D17.DAT"});
}

}  // namespace
