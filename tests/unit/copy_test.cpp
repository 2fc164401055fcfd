/*
 * Runs COPY through the shell and through the copy functions beneath it, and checks the bytes that
 * arrive, the exit code, the screen text and the cause of a failure. The fixture gives each test
 * the session folder as C: and its subfolder d as D:, with one binary file on C: as the source.
 * The tests for a full or a faulty target mount another drive over D: before they copy.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "platform/command/command.h"
#include "platform/dos/drives.h"
#include "platform/dos/file_copy.h"
#include "host_tools.h"
#include "session.h"

namespace fs = std::filesystem;

namespace {

// Bytes that a text-mode copy would change: CR LF, Ctrl-Z, 0 and 255.
const std::string kBinary = Bytes({'A', 13, 10, 26, 0, 255, 'Z', 13});

// A second folder drive as D:, so that copies between drives need no diskette images.
class CopyCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(session_.Folder() / "d");
    MountDrive('D', std::make_unique<FolderDrive>(session_.Folder() / "d"));
    session_.WriteFile("VELKORA.ASS", kBinary);
  }
  std::string ReadD(const std::string& name) { return session_.ReadFile("d/" + name); }

  Session session_;
};

TEST_F(CopyCommand, CopiesBytesExactlyToEveryFormOfTarget) {
  const char* targets[] = {"D:\\COPY.ASS", "D:", "D:\\", "D:\\*.*", "d:\\*", "D:\\VELKORA.ASS"};
  for (const char* target : targets) {
    // An emptied D: for each target keeps the file of an earlier round from passing for this one;
    // the mounted drive goes on with the same path.
    fs::remove_all(session_.Folder() / "d");
    fs::create_directory(session_.Folder() / "d");
    std::string line = std::string("COPY C:\\VELKORA.ASS ") + target + " /V >NUL";
    EXPECT_EQ(RunShell(line), 0) << line;
    // Only D:\COPY.ASS gives another name; a bare drive, a root and the wildcards take the name of
    // the source.
    std::string expectedName = std::string(target) == "D:\\COPY.ASS" ? "COPY.ASS" : "VELKORA.ASS";
    EXPECT_EQ(ReadD(expectedName), kBinary) << line;
  }
  EXPECT_EQ(session_.Screen().find_first_not_of('\n'), std::string::npos)
      << "the output of >NUL reached the screen";
}

TEST_F(CopyCommand, BackupFormReplacesAnOlderCopyInTheSameFolder) {
  // The old backup has 37 bytes and the source 8, so bytes left over from it would show in the
  // comparison.
  session_.WriteFile("VELKORA.BAK", "older backup, longer than the new one");
  EXPECT_EQ(RunShell("copy C:\\VELKORA.ASS C:\\VELKORA.BAK /v >NUL"), 0);
  EXPECT_EQ(session_.ReadFile("VELKORA.BAK"), kBinary);
  // A switch may follow the target directly.
  EXPECT_EQ(RunShell("copy C:\\VELKORA.ASS D:\\GLUED.BAK/v >NUL"), 0);
  EXPECT_EQ(ReadD("GLUED.BAK"), kBinary);
}

TEST_F(CopyCommand, FailuresAreReportedAndChangeNothing) {
  struct Case {
    const char* line;
    const char* screen;
  } cases[] = {
      {"COPY C:\\MISSING.ASS D:",
       "Datei nicht gefunden - C:\\MISSING.ASS\n        0 Datei(en) kopiert"},
      {"COPY C:\\VELKORA.ASS C:\\",
       "Datei kann nicht auf sich selbst kopiert werden\n        0 Datei(en) kopiert"},
      {"COPY C:\\VELKORA.ASS C:\\velkora.ass",
       "Datei kann nicht auf sich selbst kopiert werden\n        0 Datei(en) kopiert"},
      {"COPY C:\\VELKORA.ASS D:\\..\\X.ASS",
       "Ungültiger Pfad - D:\\..\\X.ASS\n        0 Datei(en) kopiert"},
      {"COPY C:\\VELKORA.ASS D: /Q", "Ungültiger Parameter - /Q"},
      {"COPY", "Erforderlicher Parameter fehlt"},
  };
  for (const auto& c : cases) {
    // The message is compared from the top left corner, so the text of the case before must be
    // gone.
    ResetVideo();
    EXPECT_EQ(RunShell(c.line), 1) << c.line;
    EXPECT_EQ(session_.Screen().substr(0, std::string(c.screen).size()), c.screen) << c.line;
    EXPECT_EQ(session_.ReadFile("VELKORA.ASS"), kBinary) << c.line;
  }
  // Covers the /Q case above all: a bad switch must stop the command before it copies.
  EXPECT_FALSE(fs::exists(session_.Folder() / "d" / "VELKORA.ASS"));
}

TEST_F(CopyCommand, SuccessIsCountedOnTheScreenWithoutRedirection) {
  EXPECT_EQ(RunShell("COPY C:\\VELKORA.ASS D:"), 0);
  EXPECT_EQ(session_.RowTrimmed(1), "        1 Datei(en) kopiert");
}

TEST_F(CopyCommand, AFullTargetDriveFailsTheCopy) {
  // The source has 8 bytes, too many for a drive made with 4.
  MountDrive('D', std::make_unique<FolderDrive>(session_.Folder() / "d", 4));
  EXPECT_FALSE(DosCopyFile("C:\\VELKORA.ASS", "D:\\*.*", true));
  // Without verification the failure must come from the write itself.
  EXPECT_EQ(DosCopy("C:\\VELKORA.ASS", "D:", false), CopyResult::kWriteFailed);
}

// A drive that hands back other bytes than were written, as a failing diskette would.
class ForgetfulDrive : public FolderDrive {
 public:
  using FolderDrive::FolderDrive;
  std::optional<std::string> ReadAll(std::string_view name) override {
    auto bytes = FolderDrive::ReadAll(name);
    // Flips the lowest bit of the first byte, so 'A' (65) is read as '@' (64) while the stored
    // file stays as written; a missing or empty file passes unchanged.
    if (bytes && !bytes->empty()) (*bytes)[0] ^= 1;
    return bytes;
  }
};

TEST_F(CopyCommand, VerificationReadsBackAndCatchesADifference) {
  MountDrive('D', std::make_unique<ForgetfulDrive>(session_.Folder() / "d"));
  EXPECT_EQ(DosCopy("C:\\VELKORA.ASS", "D:", true), CopyResult::kVerifyFailed);
  EXPECT_EQ(RunShell("COPY C:\\VELKORA.ASS D: /V"), 1);
  EXPECT_EQ(session_.RowTrimmed(1), "Prüffehler beim Schreiben - D:");
  // Without /V the same copy counts as done.
  EXPECT_EQ(DosCopy("C:\\VELKORA.ASS", "D:", false), CopyResult::kCopied);
}

TEST_F(CopyCommand, CopiesOntoADisketteImage) {
  REQUIRE_OR_SKIP(HostHasTool("mcopy"), "mcopy (Debian package mtools)");
  EXPECT_TRUE(DosCopyFile("C:\\VELKORA.ASS", "A:\\*.*", true));
  EXPECT_EQ(DosReadFile("A:\\VELKORA.ASS"), kBinary);
}

}  // namespace
