/*
 * Checks how DOS paths are split, how file calls find host files by them, and how the text reader
 * cuts bytes into lines. Apart from the path table, the tests put files into a Session's folder,
 * which serves as drive C:, and compare what the DOS calls make of them. One group builds links
 * out of that folder and expects reads and writes through them to be refused. Another mounts a
 * second drive of fixed capacity on the same folder to check drive selection and free space.
 */
#include "platform/dos/drives.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/text/cp437.h"
#include "session.h"

namespace {

// The name comes back in capitals and without the leading backslash, so "A:\" gives an empty one.
// Each part must fit 8.3: LANGERNAME has 10 characters and TEXT has 4, so both are refused. In the
// rows that are not valid, drive and name are placeholders and not compared.
TEST(DosPaths, SplitTable) {
  struct Case {
    const char* path;
    bool valid;
    char drive;
    const char* name;
  } cases[] = {
      {"C:\\VELKORA.ASS", true, 'C', "VELKORA.ASS"},
      {"c:\\info.txt", true, 'C', "INFO.TXT"},
      {"A:\\", true, 'A', ""},
      {"C:\\SUB\\X.TXT", true, 'C', "SUB\\X.TXT"},
      {"C:\\..\\ETC", false, 'C', ""},
      {"C:\\*.TXT", false, 'C', ""},
      {"C:\\LANGERNAME.TXT", false, 'C', ""},
      {"C:\\A.TEXT", false, 'C', ""},
      {"C:\\A B.TXT", false, 'C', ""},
      {"1:\\X", false, 'C', ""},
  };
  for (const auto& c : cases) {
    auto path = SplitDosPath(c.path);
    EXPECT_EQ(path.has_value(), c.valid) << c.path;
    // Both conditions are needed: a path wrongly refused has no value to look into, and one
    // wrongly accepted has no expected parts.
    if (path && c.valid) {
      EXPECT_EQ(path->drive, c.drive) << c.path;
      EXPECT_EQ(path->name, c.name) << c.path;
    }
  }
}

TEST(DosFiles, NamesMatchWithoutRegardToCase) {
  Session s;
  s.WriteFile("info.txt", "abc");
  EXPECT_TRUE(DosFileExists("C:\\INFO.TXT"));
  EXPECT_EQ(DosFileLength("C:\\Info.Txt").value_or(0), 3u);
  EXPECT_EQ(DosReadFile("C:\\INFO.TXT").value_or(""), "abc");
  EXPECT_TRUE(DosWriteFile("C:\\NEU.KAT", "xy"));
  EXPECT_TRUE(s.FileExists("NEU.KAT"));
  // The offset counts from 0 and the length stays: "xy" with "Z" at 1 becomes "xZ".
  EXPECT_TRUE(DosOverwriteAt("C:\\NEU.KAT", 1, "Z"));
  EXPECT_EQ(s.ReadFile("NEU.KAT"), "xZ");
  EXPECT_TRUE(DosDeleteFile("C:\\neu.kat"));
  // The file is already gone, and deleting a missing file reports false.
  EXPECT_FALSE(DosDeleteFile("C:\\NEU.KAT"));
}

TEST(DosFiles, OnlyValidShortNamesAreVisibleAndListedByName) {
  Session s;
  s.WriteFile("zeta.txt", "1");
  s.WriteFile("Alpha.TXT", "22");
  s.WriteFile("a very long name.txt", "3");
  s.WriteFile("toolongname.txt", "4");
  std::vector<std::string> names;
  for (const auto& entry : DriveFor('C')->List("")) names.push_back(entry.name);
  EXPECT_EQ(names, (std::vector<std::string>{"ALPHA.TXT", "ZETA.TXT"}));
  // A name that is no 8.3 name is hidden from a direct lookup as well as from the listing.
  EXPECT_FALSE(DosFileExists("C:\\TOOLONGNAME.TXT"));
}

TEST(DosFiles, NoPathLeadsOutOfItsDrive) {
  Session s;
  // A sibling of the Session's folder, named after it so that two runs do not share one.
  auto outside = s.Folder().parent_path() / ("outside-" + s.Folder().filename().string());
  std::filesystem::create_directories(outside);
  { std::ofstream(outside / "SECRET.TXT") << "x"; }
  // LINK is a valid DOS name, so a refusal can only come from where the link leads.
  std::filesystem::create_directory_symlink(outside, s.Folder() / "LINK");
  EXPECT_FALSE(DosFileExists("C:\\LINK\\SECRET.TXT"));
  EXPECT_FALSE(DosFileExists("C:\\..\\SECRET.TXT"));
  EXPECT_FALSE(DosWriteFile("C:\\LINK\\NEW.TXT", "x"));
  // A link to a missing file outside, and a chain of links that ends there: a write through
  // them would create the file outside.
  std::filesystem::create_symlink(outside / "MISSING.TXT", s.Folder() / "GONE.TXT");
  std::filesystem::create_symlink("GONE.TXT", s.Folder() / "CHAIN.TXT");
  for (const char* path : {"C:\\GONE.TXT", "C:\\CHAIN.TXT"}) {
    EXPECT_FALSE(DosWriteFile(path, "x")) << path;
    EXPECT_FALSE(DosReplaceFile(path, "x")) << path;
    EXPECT_FALSE(DosAppendFile(path, "x")) << path;
    // The text belongs to the latest failure, here the append.
    EXPECT_EQ(Cp437ToUtf8(DosLastErrorText()), "Verweis führt aus dem Laufwerk hinaus") << path;
  }
  EXPECT_FALSE(std::filesystem::exists(outside / "MISSING.TXT"));
  // A link that goes round is refused as well.
  std::filesystem::create_symlink("ROUND2.TXT", s.Folder() / "ROUND1.TXT");
  std::filesystem::create_symlink("ROUND1.TXT", s.Folder() / "ROUND2.TXT");
  EXPECT_FALSE(DosWriteFile("C:\\ROUND1.TXT", "x"));
  // This folder lies beside the Session's folder and not in it, so the test removes it itself.
  std::filesystem::remove_all(outside);
}

TEST(DosFiles, DriveSelectionAndFreeSpace) {
  Session s;
  MountDrive('D', std::make_unique<FolderDrive>(s.Folder(), 1000));
  s.WriteFile("A.KAT", std::string(300, 'x'));
  SelectDrive("d:");
  EXPECT_EQ(CurrentDrive(), 'D');
  // Capacity less what the folder holds: 1000 - 300 = 700. The 800 bytes written further down are
  // therefore too many.
  EXPECT_EQ(FreeDiskSpace(), 700u);
  // Neither an empty string nor a digit names a drive, and the selection stays as it was.
  SelectDrive("");
  SelectDrive("1");
  EXPECT_EQ(CurrentDrive(), 'D');
  EXPECT_FALSE(DosWriteFile("D:\\B.KAT", std::string(800, 'y')));
  SelectDrive("C:\\");
  EXPECT_EQ(CurrentDrive(), 'C');
}

// In "CR CR LF" the first CR ends "a", and the second ends an empty line and takes the LF with it.
// A line end at the very end of the data starts no further line.
TEST(DosLines, LineRulesTable) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"CR alone ends a line", "a\rb", {"a", "b"}},
      {"lone LF stays", "a\nb\r\nc", {"a\nb", "c"}},
      {"Ctrl-Z ends the data", std::string("a\r\nb\x1a\r\nc\r\n"), {"a", "b"}},
      {"empty lines", "\r\n\r\n", {"", ""}},
      {"empty file", "", {}},
      {"last line without end", "a\r\nlast", {"a", "last"}},
      {"CR CR LF", "a\r\r\nb", {"a", "", "b"}},
  };
  for (const auto& c : cases) {
    Session s;
    s.WriteFile("T.TXT", c.bytes);
    DosTextReader reader;
    ASSERT_TRUE(reader.Open("C:\\T.TXT"));
    std::vector<std::string> lines;
    std::string line;
    while (!reader.AtEnd() && reader.ReadLine(line)) lines.push_back(line);
    EXPECT_EQ(lines, c.lines) << c.name;
  }
}

TEST(DosLines, AHugeLineKeepsOnlyWhatIsAsked) {
  Session s;
  s.WriteFile("BIG.TXT", std::string(3'000'000, 'x') + "\r\nzwei\r\n");
  DosTextReader reader;
  ASSERT_TRUE(reader.Open("C:\\BIG.TXT"));
  std::string line;
  // Only the first 80 bytes are kept, but the whole line is consumed: the next call begins at
  // "zwei" and not at byte 81.
  ASSERT_TRUE(reader.ReadLine(line, 80));
  EXPECT_EQ(line, std::string(80, 'x'));
  ASSERT_TRUE(reader.ReadLine(line, 80));
  EXPECT_EQ(line, "zwei");
  EXPECT_TRUE(reader.AtEnd());
}

}  // namespace
