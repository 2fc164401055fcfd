// Making a file anew (the KAT files): the old one is deleted, the new one written under the
// temporary name and renamed into place, with the same outcome as a delete followed by a
// replace, case by case.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "session.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// What is in the folder after a remake, or after the delete and replace it stands for.
struct Outcome {
  bool done = false;
  std::vector<std::string> names;
  std::string bytes;        // of 001.KAT when it is a file
  bool link = false;        // 001.KAT is a link
  unsigned mode = 0;        // 001.KAT's permission bits
  std::string linkTarget;   // the bytes of SUB/REAL.KAT, when there is one
  std::string cause;        // the last DOS error's text, when the call failed
};

Outcome MakeKat(const std::function<void(Session&)>& prepare, bool remake) {
  Session s;
  prepare(s);
  Outcome outcome;
  if (remake) {
    outcome.done = DosRemakeFileUnflushed("C:\\001.KAT", "neu\xFF");
  } else {
    DosDeleteFile("C:\\001.KAT");
    outcome.done = DosReplaceFileUnflushed("C:\\001.KAT", "neu\xFF");
  }
  if (!outcome.done) outcome.cause = DosLastErrorText();
  outcome.names = Names(s.Folder());
  const fs::path kat = s.Folder() / "001.KAT";
  outcome.link = fs::is_symlink(kat);
  struct stat info {};
  if (lstat(kat.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
    outcome.bytes = s.ReadFile("001.KAT");
    outcome.mode = info.st_mode & 07777;
  }
  if (fs::exists(s.Folder() / "SUB" / "REAL.KAT")) outcome.linkTarget = s.ReadFile("SUB/REAL.KAT");
  return outcome;
}

TEST(DosRemakeFile, EndsAsADeleteAndAReplaceWould) {
  struct Case {
    const char* what;
    std::function<void(Session&)> prepare;
  };
  const Case cases[] = {
      {"no old file", [](Session&) {}},
      {"an old file, its bits not kept",
       [](Session& s) {
         s.WriteFile("001.KAT", std::string(3000, 'a'));
         fs::permissions(s.Folder() / "001.KAT", fs::perms(0600));
       }},
      {"a temporary file of an earlier run",
       [](Session& s) {
         s.WriteFile("001.KAT", "alt");
         s.WriteFile("001.$$$", "halb");
       }},
      {"a link to a file inside the drive: the link goes, its file stays",
       [](Session& s) {
         fs::create_directory(s.Folder() / "SUB");
         s.WriteFile("SUB/REAL.KAT", "alt");
         fs::create_symlink("SUB/REAL.KAT", s.Folder() / "001.KAT");
       }},
      {"a folder in the file's place",
       [](Session& s) { fs::create_directory(s.Folder() / "001.KAT"); }},
      {"a name in small letters", [](Session& s) { s.WriteFile("001.kat", "alt"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome remade = MakeKat(c.prepare, true);
    Outcome twoSteps = MakeKat(c.prepare, false);
    EXPECT_EQ(remade.done, twoSteps.done);
    EXPECT_EQ(remade.names, twoSteps.names);
    EXPECT_EQ(remade.bytes, twoSteps.bytes);
    EXPECT_EQ(remade.link, twoSteps.link);
    EXPECT_EQ(remade.mode, twoSteps.mode);
    EXPECT_EQ(remade.linkTarget, twoSteps.linkTarget);
    EXPECT_EQ(remade.cause, twoSteps.cause);
    // Never a temporary file left.
    EXPECT_EQ(std::count(remade.names.begin(), remade.names.end(), "001.$$$"), 0);
  }
  // The plain case, byte for byte.
  Outcome plain = MakeKat([](Session& s) { s.WriteFile("001.KAT", "alt"); }, true);
  EXPECT_TRUE(plain.done);
  EXPECT_EQ(plain.bytes, "neu\xFF");
  EXPECT_EQ(plain.names, std::vector<std::string>{"001.KAT"});
}

}  // namespace
