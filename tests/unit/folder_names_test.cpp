// The folder drive remembers the names of a folder between lookups; what other processes do to
// the folder in between must still count, and an exact name still wins over one in other case.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/dos/drives.h"
#include "session.h"

namespace fs = std::filesystem;

namespace {

// Runs change in a child process and waits for it.
void InAnotherProcess(const std::function<void()>& change) {
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    change();
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

void WriteHostFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

TEST(FolderNames, WhatAnotherProcessDoesBetweenTwoLookupsCounts) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> before;  // in the folder, before the first lookups
    std::function<void(const fs::path&)> change;  // by another process, between the lookups
    std::vector<std::pair<const char*, const char*>> after;  // path, content ("" = no file)
  } cases[] = {
      {"a file created in small letters",
       [](const fs::path&) {},
       [](const fs::path& f) { WriteHostFile(f / "neu.kat", "neu"); },
       {{"C:\\NEU.KAT", "neu"}}},
      {"a file renamed",
       [](const fs::path& f) { WriteHostFile(f / "alt.txt", "x"); },
       [](const fs::path& f) { fs::rename(f / "alt.txt", f / "neu.txt"); },
       {{"C:\\ALT.TXT", ""}, {"C:\\NEU.TXT", "x"}}},
      {"a file deleted",
       [](const fs::path& f) { WriteHostFile(f / "weg.txt", "x"); },
       [](const fs::path& f) { fs::remove(f / "weg.txt"); },
       {{"C:\\WEG.TXT", ""}}},
      {"a file moved in from elsewhere",
       [](const fs::path& f) {
         WriteHostFile(f.parent_path() / (f.filename().string() + ".in"), "y");
       },
       [](const fs::path& f) {
         fs::rename(f.parent_path() / (f.filename().string() + ".in"), f / "rein.txt");
       },
       {{"C:\\REIN.TXT", "y"}}},
      {"a folder put in place of another",
       [](const fs::path& f) {
         fs::create_directory(f / "sub");
         WriteHostFile(f / "sub" / "a.txt", "a");
       },
       [](const fs::path& f) {
         fs::rename(f / "sub", f / "old");
         fs::create_directory(f / "sub");
         WriteHostFile(f / "sub" / "b.txt", "b");
       },
       {{"C:\\SUB\\A.TXT", ""}, {"C:\\SUB\\B.TXT", "b"}, {"C:\\OLD\\A.TXT", "a"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    c.before(s.Folder());
    for (const auto& [path, content] : c.after) DosFileExists(path);
    InAnotherProcess([&] { c.change(s.Folder()); });
    for (const auto& [path, content] : c.after) {
      EXPECT_EQ(DosReadFile(path).value_or(""), content) << path;
      EXPECT_EQ(DosFileExists(path), *content != '\0') << path;
    }
  }
}

TEST(FolderNames, TheExactNameWinsThenTheFirstInOtherCase) {
  Session s;
  s.WriteFile("info.txt", "klein");
  s.WriteFile("Info.txt", "gemischt");
  EXPECT_EQ(DosReadFile("C:\\info.txt").value_or(""), "gemischt");
  s.WriteFile("INFO.TXT", "gross");
  EXPECT_EQ(DosReadFile("C:\\info.txt").value_or(""), "gross");
  InAnotherProcess([&] { fs::remove(s.Folder() / "INFO.TXT"); });
  EXPECT_EQ(DosReadFile("C:\\INFO.TXT").value_or(""), "gemischt");
  // The drive's own delete and write go to the names it finds.
  EXPECT_TRUE(DosDeleteFile("C:\\INFO.TXT"));
  EXPECT_EQ(DosReadFile("C:\\INFO.TXT").value_or(""), "klein");
  EXPECT_TRUE(DosDeleteFile("C:\\INFO.TXT"));
  EXPECT_FALSE(DosFileExists("C:\\INFO.TXT"));
  EXPECT_TRUE(DosWriteFile("C:\\info.txt", "neu"));
  EXPECT_EQ(s.ReadFile("INFO.TXT"), "neu");
}

TEST(FolderNames, AListingShowsTheFileALookupFinds) {
  Session s;
  s.WriteFile("info.txt", "12");
  s.WriteFile("INFO.TXT", "12345");
  s.WriteFile("Zeta.txt", "1");
  s.WriteFile("zeta.TXT", "123");
  std::vector<std::pair<std::string, std::uint64_t>> listed;
  for (const auto& entry : DriveFor('C')->List(""))
    listed.emplace_back(entry.name, entry.sizeBytes);
  EXPECT_EQ(listed,
            (std::vector<std::pair<std::string, std::uint64_t>>{{"INFO.TXT", 5}, {"ZETA.TXT", 1}}));
  EXPECT_EQ(DosFileLength("C:\\ZETA.TXT").value_or(0), 1u);
}

// A forked child has names of its own: its lookups do not take the events the parent needs.
TEST(FolderNames, AChildProcessLeavesTheParentItsNames) {
  Session s;
  EXPECT_FALSE(DosFileExists("C:\\KIND.TXT"));
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    WriteHostFile(s.Folder() / "kind.txt", "k");
    _exit(DosFileExists("C:\\KIND.TXT") ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(DosReadFile("C:\\KIND.TXT").value_or(""), "k");
}

}  // namespace
