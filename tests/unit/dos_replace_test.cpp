// Replacing whole files: the target is the old or the new file after any failure, keeps its
// permission bits, and the cause of a failure is told in plain words.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/text/cp437.h"
#include "platform/dos/drives.h"
#include "host_tools.h"
#include "session.h"
#include "small_tmpfs.h"

namespace fs = std::filesystem;

namespace {

std::string Utf8(const std::string& cp437) {
  return Cp437ToUtf8(cp437);
}

// Reads the host file directly and in binary mode, so CR LF compares as it lies on the disk. A
// file that cannot be opened also gives an empty string.
std::string Contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Sorted because a directory iterator promises no order; two listings of the same names then
// compare equal.
std::vector<std::string> FolderNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Runs a call in a child process (for limits and users that must not touch the test process)
// and returns what the child wrote to its pipe: "1" or "0" for the call's result, then the
// cause text.
std::string InChild(const std::function<void()>& prepare, const std::string& path,
                    const std::string& bytes) {
  int ends[2];
  if (pipe(ends) != 0) return "pipe";
  pid_t child = fork();
  if (child == 0) {
    close(ends[0]);
    // The pipe is opened before this runs, so a limit on file handles set here cannot take the
    // report's way back. Limits, ignored signals and a changed user end with the child.
    prepare();
    bool done = DosReplaceFile(path, bytes);
    std::string report = (done ? "1" : "0") + Utf8(DosLastErrorText());
    ssize_t ignored = write(ends[1], report.data(), report.size());
    (void)ignored;
    // Ends the child without returning into the test, so its copy of the Session is not destroyed
    // there and buffers copied by the fork are not written twice.
    _exit(0);
  }
  // The parent has to close its own write end first: while any writer is open, read() never
  // reports the end and the loop below would hang.
  close(ends[1]);
  std::string report;
  char buffer[256];
  for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;)
    report.append(buffer, static_cast<std::size_t>(got));
  close(ends[0]);
  // The exit status is not looked at. A child that leaves before it writes gives an empty report,
  // which fails the callers' comparison with "1" or "0".
  waitpid(child, nullptr, 0);
  return report;
}

TEST(DosReplaceFile, ReplacesTheWholeFileAndKeepsItsPermissionBits) {
  Session s;
  s.WriteFile("VA004D17.DAT", std::string(5000, 'a'));
  fs::permissions(s.Folder() / "VA004D17.DAT", fs::perms(0640));
  // The path is in small letters while the file on the host is in capitals, so the replace has to
  // find the existing file and not make a second one; the listing at the end shows a single name.
  EXPECT_TRUE(DosReplaceFile("C:\\va004d17.dat", "neu\r\n"));
  EXPECT_EQ(s.ReadFile("VA004D17.DAT"), "neu\r\n");
  struct stat info {};
  ASSERT_EQ(stat((s.Folder() / "VA004D17.DAT").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  // A new file gets the usual bits; a leftover temporary file of an earlier run goes.
  s.WriteFile("NEU.$$$", "alt");
  // Empty contents are no failure: the call returns true and leaves a file of length zero.
  EXPECT_TRUE(DosReplaceFile("C:\\NEU.TXT", ""));
  EXPECT_EQ(s.ReadFile("NEU.TXT"), "");
  EXPECT_EQ(FolderNames(s.Folder()), (std::vector<std::string>{"NEU.TXT", "VA004D17.DAT"}));
}

// In the second case nobody may not give the new file to group root, so it ends in nobody's own
// group. Its group bits are then cut to what others had: 0664 has 6 for the group and 4 for
// others, which leaves 0644.
TEST(DosReplaceFile, KeepsTheOwnerAndGroupOrGivesAGroupItCannotKeepNoMoreThanOthers) {
  REQUIRE_OR_SKIP(geteuid() == 0, "root, to give files to another user");
  struct Case {
    const char* what;
    uid_t owner;
    gid_t group;
    mode_t bits;
    bool asNobody;  // replaced by the user nobody (group nogroup, no other groups)
    gid_t groupAfter;
    mode_t bitsAfter;
  } cases[] = {
      {"root replaces a file of another user", 65534, 65534, 0640, false, 65534, 0640},
      {"nobody replaces its own file of the group root", 65534, 0, 0664, true, 65534, 0644},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    Session s;
    const fs::path file = s.Folder() / "VA004D17.DAT";
    s.WriteFile("VA004D17.DAT", "alt\r\n");
    ASSERT_EQ(chown(file.c_str(), test.owner, test.group), 0);
    ASSERT_EQ(chmod(file.c_str(), test.bits), 0);
    // The user nobody needs write permission on the folder itself, because the temporary file is
    // made and renamed there.
    fs::permissions(s.Folder(), fs::perms(0777));
    // The call made in this process is asserted on its own, so the "1" only lets it pass the check
    // shared with the child's report.
    std::string report = "1";
    if (test.asNobody) {
      // The order matters: once setuid has given up root, the groups can no longer be changed. The
      // || stops at the first call that fails.
      report = InChild([] { (void)!(setgroups(0, nullptr) || setgid(65534) || setuid(65534)); },
                       "C:\\VA004D17.DAT", "neu\r\n");
    } else {
      ASSERT_TRUE(DosReplaceFile("C:\\VA004D17.DAT", "neu\r\n"));
    }
    fs::permissions(s.Folder(), fs::perms(0755));
    ASSERT_EQ(report.substr(0, 1), "1") << report;
    EXPECT_EQ(s.ReadFile("VA004D17.DAT"), "neu\r\n");
    struct stat info {};
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, test.owner);
    EXPECT_EQ(info.st_gid, test.groupAfter);
    EXPECT_EQ(info.st_mode & 07777, test.bitsAfter);
  }
}

TEST(DosReplaceFile, ALinkInsideTheDriveStaysALink) {
  Session s;
  fs::create_directory(s.Folder() / "SUB");
  s.WriteFile("SUB/REAL.DAT", "alt");
  fs::create_symlink("SUB/REAL.DAT", s.Folder() / "LINK.DAT");
  EXPECT_TRUE(DosReplaceFile("C:\\LINK.DAT", "neu"));
  EXPECT_TRUE(fs::is_symlink(s.Folder() / "LINK.DAT"));
  EXPECT_EQ(s.ReadFile("SUB/REAL.DAT"), "neu");
  // The real file's folder holds nothing else, so no temporary file stays beside the link's target
  // either.
  EXPECT_EQ(FolderNames(s.Folder() / "SUB"), std::vector<std::string>{"REAL.DAT"});
}

TEST(DosReplaceFile, AFailureKeepsTheOldFileAndNamesTheCause) {
  const std::string old = "alte Datei\r\n";
  const std::string big(200 * 1024, 'x');
  struct Case {
    const char* fault;
    std::function<void(Session&)> inject;  // before the call, in the test process
    std::function<void()> inChild;         // in the child that makes the call; none: in process
    const char* path;
    std::string bytes;
    const char* cause;
  };
  // Faults that would harm the test process, or need another user, run in a child; the rest are
  // made in process. The small drive D: lies on the same folder as C: and holds 100 bytes, so 200
  // new bytes cannot fit, and ZIEL.DAT can still be checked through the Session.
  const Case kCases[] = {
      {"a folder in the temporary file's place",
       [](Session& t) { fs::create_directory(t.Folder() / "ZIEL.$$$"); }, nullptr, "C:\\ZIEL.DAT",
       "neu", "keine Datei (ein Verzeichnis oder Gerät)"},
      {"not a DOS path", [](Session&) {}, nullptr, "C:\\ZU-LANGER-NAME.DAT", "neu",
       "ungültiger Dateiname"},
      {"a drive letter without a drive", [](Session&) {}, nullptr, "Q:\\ZIEL.DAT", "neu",
       "Laufwerk nicht vorhanden"},
      {"a drive of small capacity",
       [](Session& t) { MountDrive('D', std::make_unique<FolderDrive>(t.Folder(), 100)); }, nullptr,
       "D:\\ZIEL.DAT", std::string(200, 'y'), "Datenträger voll"},
      {"a file-size limit", [](Session&) {},
       [] {
         // By default this signal kills the process at the limit. Ignored, it lets the write fail
         // with EFBIG, so there is a cause to report.
         signal(SIGXFSZ, SIG_IGN);
         rlimit limit{1024, 1024};
         setrlimit(RLIMIT_FSIZE, &limit);
       },
       "C:\\ZIEL.DAT", big, "Dateigrößen-Grenze überschritten"},
      {"too few file handles", [](Session&) {},
       [] {
         // With handles 0, 1 and 2 in use, a limit of 3 leaves no number for a new one, and each
         // further open fails with EMFILE.
         rlimit limit{3, 3};
         setrlimit(RLIMIT_NOFILE, &limit);
       },
       "C:\\ZIEL.DAT", "neu", "zu viele offene Dateien"},
      {"a folder without write permission",
       [](Session& t) { fs::permissions(t.Folder(), fs::perms(0555)); },
       [] {
         // Root may write to the folder whatever its permission bits say, so the fault only shows
         // for an ordinary user.
         if (geteuid() == 0 && setuid(65534) != 0) _exit(1);
       },
       "C:\\ZIEL.DAT", "neu", "keine Schreibberechtigung"},
  };
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.fault);
    Session t;
    t.WriteFile("ZIEL.DAT", old);
    // The unprivileged child must reach the folder.
    fs::permissions(t.Folder(), fs::perms(0777));
    // Comes after the folder is opened to all, since one fault takes the write permission away
    // again.
    test.inject(t);
    // Listed after the fault is in place, so that the folder ZIEL.$$$ made by the first case
    // counts as present before the call.
    const auto before = FolderNames(t.Folder());
    std::string report;
    if (test.inChild) {
      report = InChild(test.inChild, test.path, test.bytes);
    } else {
      bool done = DosReplaceFile(test.path, test.bytes);
      report = (done ? "1" : "0") + Utf8(DosLastErrorText());
    }
    fs::permissions(t.Folder(), fs::perms(0755));
    EXPECT_EQ(report, std::string("0") + test.cause);
    EXPECT_EQ(t.ReadFile("ZIEL.DAT"), old);
    EXPECT_EQ(FolderNames(t.Folder()), before) << "no temporary file remains";
  }
}

TEST(DosReplaceFile, AFullOrReadOnlyDiskKeepsTheOldFile) {
  Session s;
  // Declared after the Session and therefore destroyed before it, as the disk is mounted inside
  // the Session's folder.
  SmallTmpfs disk(s.Folder() / "klein", 64 * 1024);
  REQUIRE_OR_SKIP(disk.Mounted(), "a small tmpfs (mounting needs root)");
  MountDrive('D', std::make_unique<FolderDrive>(s.Folder() / "klein"));
  const std::string old(20 * 1024, 'a');
  ASSERT_TRUE(DosReplaceFile("D:\\ZIEL.DAT", old));

  // 60 KB alone would fit on the 64 KB disk, but not beside the 20 KB of the old file, which has
  // to stay until the new one is complete.
  EXPECT_FALSE(DosReplaceFile("D:\\ZIEL.DAT", std::string(60 * 1024, 'b')));
  EXPECT_EQ(Utf8(DosLastErrorText()), "Datenträger voll");
  EXPECT_EQ(Contents(s.Folder() / "klein/ZIEL.DAT"), old);
  EXPECT_EQ(FolderNames(s.Folder() / "klein"), std::vector<std::string>{"ZIEL.DAT"});

  // Has to come last, because the steps before it write to the disk.
  ASSERT_TRUE(disk.MakeReadOnly());
  EXPECT_FALSE(DosReplaceFile("D:\\ZIEL.DAT", "neu"));
  EXPECT_EQ(Utf8(DosLastErrorText()), "schreibgeschütztes Dateisystem");
  EXPECT_EQ(Contents(s.Folder() / "klein/ZIEL.DAT"), old);
}

}  // namespace
