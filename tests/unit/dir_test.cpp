/*
 * Runs DIR through the shell, mostly redirected to a file on C:, and compares the listing with the
 * DOS layout or with the names read back out of it. Where dates are compared, the file times are
 * set to fixed values and UtcTime holds the time zone, so it has to live until DIR has run.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

#include "platform/command/command.h"
#include "platform/dos/drives.h"
#include "session.h"

namespace fs = std::filesystem;

namespace {

// Holds the local time zone at UTC for one test, so that listed dates and times are fixed.
class UtcTime {
 public:
  UtcTime() {
    // The pointer from getenv may go stale at the next setenv, so the value is copied; hadOld_
    // tells an unset TZ from an empty one, which the destructor must not mix up.
    const char* old = std::getenv("TZ");
    hadOld_ = old != nullptr;
    if (old) old_ = old;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  ~UtcTime() {
    if (hadOld_) {
      setenv("TZ", old_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  bool hadOld_ = false;
  std::string old_;
};

void SetTime(const Session& s, const std::string& name, std::int64_t unixSeconds) {
  // File times count on a clock with an epoch of its own, so Unix seconds are converted rather
  // than stored as they are.
  auto time = std::chrono::file_clock::from_sys(
      std::chrono::sys_seconds(std::chrono::seconds(unixSeconds)));
  fs::last_write_time(s.Folder() / name, time);
}

// The names of the file lines of a listing (lines that begin in column 1).
std::vector<std::string> ListedNames(const std::string& listing) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start < listing.size()) {
    std::size_t end = listing.find("\r\n", start);
    if (end == std::string::npos) end = listing.size();
    std::string line = listing.substr(start, end - start);
    start = end + 2;
    // Heading and totals begin with a blank and drop out. A message such as "File not found"
    // begins in column 1 and would come back as the name "File not.fou", so a failed listing does
    // not look like an empty one.
    if (line.empty() || line[0] == ' ') continue;
    // A shorter line has no full extension column and is taken whole; the cuts below need 12
    // characters.
    if (line.size() < 12) {
      names.push_back(line);
      continue;
    }
    std::string base = line.substr(0, 8), extension = line.substr(9, 3);
    while (!base.empty() && base.back() == ' ') base.pop_back();
    while (!extension.empty() && extension.back() == ' ') extension.pop_back();
    names.push_back(extension.empty() ? base : base + "." + extension);
  }
  return names;
}

TEST(Dir, ListsFilesByNameInTheDosLayoutWithCrLf) {
  UtcTime utc;
  Session s;
  s.WriteFile("info.txt", std::string(29, 'x'));
  s.WriteFile("Angebot.TXT", "12345");
  // Fits *.TXT but not 8.3, so it is missing from the two lines and the 34 bytes (5 + 29) expected
  // below.
  s.WriteFile("toolongname.txt", "not a DOS name");
  s.WriteFile("NOTIZ.DOC", "other extension");
  SetTime(s, "info.txt", 1798604040);     // 2026-12-30 04:14 UTC
  SetTime(s, "Angebot.TXT", 1798653600);  // 2026-12-30 18:00 UTC
  RunShell("DIR C:\\*.TXT > C:\\LISTE.DIR");
  std::string listing = s.ReadFile("LISTE.DIR");
  std::string expectedHead =
      "\r\n"
      " Volume in drive C has no label\r\n"
      " Directory of C:\\\r\n"
      "\r\n"
      "ANGEBOT  TXT          5 12-30-26   6:00p\r\n"
      "INFO     TXT         29 12-30-26   4:14a\r\n"
      "        2 file(s)             34 bytes\r\n";
  EXPECT_EQ(listing.substr(0, expectedHead.size()), expectedHead);
  // The free space, right-aligned so that "bytes" stands under "bytes".
  std::string free = listing.substr(expectedHead.size());
  // 32 columns for the number and the 13 characters of " bytes free" with CR LF.
  ASSERT_EQ(free.size(), 45u) << free;
  EXPECT_EQ(free.substr(32), " bytes free\r\n") << free;
  EXPECT_EQ(free[0], ' ');
  EXPECT_EQ(free.substr(0, 32).find_first_not_of(" 0123456789"), std::string::npos) << free;
  EXPECT_NE(free[31], ' ') << free;
}

TEST(Dir, PatternsMatchNameAndExtensionAsDosDoes) {
  Session s;
  for (const char* name : {"A.TXT", "INFO.TXT", "INFO.DOC", "README", "XY.T"})
    s.WriteFile(name, "1");
  fs::create_directory(s.Folder() / "SUB");
  s.WriteFile("SUB/INNEN.TXT", "22");
  struct Case {
    const char* command;
    std::vector<std::string> names;
  } cases[] = {
      {"DIR C:\\*.TXT", {"A.TXT", "INFO.TXT"}},
      {"DIR INFO.*", {"INFO.DOC", "INFO.TXT"}},
      {"DIR C:\\INFO", {"INFO.DOC", "INFO.TXT"}},
      {"DIR ?.TXT", {"A.TXT"}},
      {"DIR *.T", {"XY.T"}},
      {"DIR *.", {"README", "SUB"}},
      {"dir c:\\ /w", {"A.TXT", "INFO.DOC", "INFO.TXT", "README", "SUB", "XY.T"}},
      {"DIR C:\\SUB", {"INNEN.TXT"}},
      {"DIR C:\\SUB\\*.TXT", {"INNEN.TXT"}},
  };
  for (const auto& c : cases) {
    fs::remove(s.Folder() / "OUT.LST");
    RunShell(std::string(c.command) + " > C:\\OUT.LST");
    EXPECT_EQ(ListedNames(s.ReadFile("OUT.LST")), c.names) << c.command;
  }
}

TEST(Dir, NoMatchAndUnknownDrivesGiveTheDosMessages) {
  Session s;
  RunShell("DIR *.XYZ > C:\\OUT.LST");
  std::string listing = s.ReadFile("OUT.LST");
  EXPECT_EQ(listing.substr(listing.size() - 20), "\r\n\r\nFile not found\r\n");
  RunShell("DIR X:\\ > C:\\OUT.LST");
  EXPECT_EQ(s.ReadFile("OUT.LST"), "Invalid drive\r\n");
}

TEST(Dir, ShowsFoldersAndTheVolumeLabel) {
  UtcTime utc;
  Session s;
  fs::create_directory(s.Folder() / "SUB");
  SetTime(s, "SUB", 1798604040);
  DriveFor('C')->SetLabel("KATALOG");
  RunShell("DIR > C:\\OUT.LST");
  std::string listing = s.ReadFile("OUT.LST");
  EXPECT_NE(listing.find(" Volume in drive C is KATALOG\r\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("SUB          <DIR>      12-30-26   4:14a\r\n"), std::string::npos)
      << listing;
}

TEST(Dir, WithoutRedirectionTheListingGoesToTheScreen) {
  Session s;
  s.WriteFile("INFO.TXT", "x");
  RunShell("DIR C:\\*.TXT");
  EXPECT_EQ(s.RowTrimmed(3), " Directory of C:\\");
  // The first 23 columns end with the size, before the date, which is not fixed in this test.
  EXPECT_EQ(s.Row(5).substr(0, 23), "INFO     TXT          1");
}

}  // namespace
