// The drive's folder held by its handle: a link beneath it is followed, a link out of it refused
// with its own words, by the kernel's openat2 and by the step-by-step way alike, and a link
// swapped in between a look and the write never leads a write outside.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/dos/dos.h"
#include "platform/dos/root_folder.h"
#include "platform/text/cp437.h"
#include "session.h"

namespace fs = std::filesystem;

namespace {

std::string Contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Put(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

// Both ways of resolving a name: the kernel's openat2 and the step-by-step one.
class BothWays : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { RootFolder::UseStepByStepOnly(GetParam()); }
  void TearDown() override { RootFolder::UseStepByStepOnly(false); }
};

// A folder beside the session's, outside its drive.
struct Outside {
  explicit Outside(const Session& s)
      : folder(s.Folder().parent_path() / ("outside-" + s.Folder().filename().string())) {
    fs::create_directories(folder);
    Put(folder / "SECRET.TXT", "secret");
  }
  ~Outside() { fs::remove_all(folder); }
  fs::path folder;
};

}  // namespace

TEST_P(BothWays, ALinkBeneathTheRootIsFollowedAndALinkOutRefused) {
  Session s;
  Outside outside(s);
  fs::create_directory(s.Folder() / "SUB");
  s.WriteFile("SUB/REAL.TXT", "real");
  struct Case {
    const char* name;
    fs::path target;  // what the link in the drive's root leads to
    bool beneath;
  };
  const Case kCases[] = {
      {"REL.TXT", "SUB/REAL.TXT", true},
      {"ABS.TXT", s.Folder() / "SUB" / "REAL.TXT", true},
      {"UPDOWN.TXT", fs::path("..") / s.Folder().filename() / "SUB" / "REAL.TXT", false},
      {"OUTREL.TXT", fs::path("..") / outside.folder.filename() / "SECRET.TXT", false},
      {"OUTABS.TXT", outside.folder / "SECRET.TXT", false},
      {"BYSUB.TXT", "SUB/../SUB/REAL.TXT", true},
      {"ABOVE.TXT", "SUB/../../" + outside.folder.filename().string() + "/SECRET.TXT", false},
  };
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.name);
    fs::create_symlink(test.target, s.Folder() / test.name);
    const std::string path = std::string("C:\\") + test.name;
    auto read = DosReadFile(path);
    if (test.beneath) {
      EXPECT_EQ(read.value_or("-"), "real");
      EXPECT_TRUE(DosReplaceFile(path, "real"));
      EXPECT_TRUE(fs::is_symlink(s.Folder() / test.name));
    } else {
      EXPECT_FALSE(read);
      EXPECT_EQ(Cp437ToUtf8(DosLastErrorText()), "Verweis führt aus dem Laufwerk hinaus");
      for (bool written : {DosWriteFile(path, "x"), DosReplaceFile(path, "x"),
                           DosAppendFile(path, "x"), DosOverwriteAt(path, 0, "x")}) {
        EXPECT_FALSE(written);
        EXPECT_EQ(Cp437ToUtf8(DosLastErrorText()), "Verweis führt aus dem Laufwerk hinaus");
      }
      EXPECT_FALSE(DosDeleteFile(path));
      EXPECT_TRUE(fs::is_symlink(s.Folder() / test.name));
    }
  }
  EXPECT_EQ(Contents(outside.folder / "SECRET.TXT"), "secret");
  EXPECT_EQ(s.ReadFile("SUB/REAL.TXT"), "real");
  // A folder that is a link out is refused on the way through it.
  fs::create_directory_symlink(outside.folder, s.Folder() / "OUTDIR");
  EXPECT_FALSE(DosReadFile("C:\\OUTDIR\\SECRET.TXT"));
  EXPECT_FALSE(DosReplaceFile("C:\\OUTDIR\\NEW.TXT", "x"));
  EXPECT_FALSE(fs::exists(outside.folder / "NEW.TXT"));
  // A dangling link beneath the root makes its target, as a write through it always did.
  fs::create_symlink("SUB/MADE.TXT", s.Folder() / "DANGLE.TXT");
  EXPECT_TRUE(DosReplaceFile("C:\\DANGLE.TXT", "made")) << Cp437ToUtf8(DosLastErrorText());
  EXPECT_EQ(s.ReadFile("SUB/MADE.TXT"), "made");
}

// A helper process turns a name into a link to a file outside (made beside it and renamed over
// it) and back, as fast as it can, while every kind of write goes to that name: the file outside
// never changes and no write lands there.
TEST_P(BothWays, ALinkSwappedInBetweenTheLookAndTheWriteIsNeverWrittenThrough) {
  Session s;
  Outside outside(s);
  const fs::path name = s.Folder() / "001.KAT";
  Put(name, "old");
  pid_t swapper = fork();
  ASSERT_GE(swapper, 0);
  if (swapper == 0) {
    const fs::path link = s.Folder() / "swap.lnk";
    const fs::path plain = s.Folder() / "swap.tmp";
    for (;;) {
      unlink(link.c_str());
      if (symlink((outside.folder / "SECRET.TXT").c_str(), link.c_str()) == 0)
        rename(link.c_str(), name.c_str());
      Put(plain, "plain");
      rename(plain.c_str(), name.c_str());
    }
  }
  for (int round = 0; round < 3000; ++round) {
    switch (round % 5) {
      case 0: DosReplaceFile("C:\\001.KAT", "new"); break;
      case 1: DosReplaceFileUnflushed("C:\\001.KAT", "new"); break;
      case 2: DosWriteFile("C:\\001.KAT", "new"); break;
      case 3: DosAppendFile("C:\\001.KAT", "new"); break;
      default: DosOverwriteAt("C:\\001.KAT", 0, "new"); break;
    }
  }
  kill(swapper, SIGKILL);
  waitpid(swapper, nullptr, 0);
  EXPECT_EQ(Contents(outside.folder / "SECRET.TXT"), "secret");
  EXPECT_EQ(std::distance(fs::directory_iterator(outside.folder), fs::directory_iterator()), 1);
}

INSTANTIATE_TEST_SUITE_P(RootFolder, BothWays, ::testing::Values(false, true),
                         [](const auto& param) {
                           return std::string(param.param ? "StepByStep" : "Openat2");
                         });

// A text written while it is read is seen as changed, and read again from its first byte.
TEST(DosTextReaderChanges, AWriteWhileReadingIsSeenAndTheTextReadAgain) {
  Session s;
  s.WriteFile("INFO.TXT", "alt\r\n");
  DosTextReader reader;
  ASSERT_TRUE(reader.Open("C:\\INFO.TXT"));
  std::string line;
  ASSERT_TRUE(reader.ReadLine(line));
  EXPECT_EQ(line, "alt");
  EXPECT_FALSE(reader.ChangedWhileRead());
  // Written in place, as "cat > INFO.TXT" does: the same file, new bytes.
  std::ofstream(s.Folder() / "INFO.TXT", std::ios::binary | std::ios::trunc) << "neu und laenger\r\n";
  EXPECT_TRUE(reader.ChangedWhileRead());
  ASSERT_TRUE(reader.ReadAgain());
  EXPECT_FALSE(reader.ChangedWhileRead());
  ASSERT_TRUE(reader.ReadLine(line));
  EXPECT_EQ(line, "neu und laenger");
  EXPECT_FALSE(reader.ReadLine(line));
}
