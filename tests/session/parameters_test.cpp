#include "parameter_set/parameters.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "host_tools.h"
#include "platform/text/cp437.h"
#include "platform/console/keyboard.h"
#include "program/exit_sequence.h"
#include "session.h"

namespace {

// A well-formed parameter file whose line n holds "Wert n", with a few special values.
std::string WellFormedFile() {
  std::string bytes;
  for (int line = 1; line <= 190; ++line) {
    std::string value = "Wert " + std::to_string(line);
    if (line == 1) value = "B:";
    if (line == 5) value = "mit Blanks   ";
    if (line == 171) value = Cp("grün");
    if (line == 172) value = Cp("blau");
    if (line == 173) value = Cp("weiß");  // ß has no capital and stays
    bytes += value + "\r\n";
  }
  return bytes + "***ENDE***\r\n";
}

std::string EmptyFile() {
  std::string bytes;
  for (int line = 1; line <= 190; ++line) bytes += "\r\n";
  return bytes + "***ENDE***\r\n";
}

TEST(ParameterFile, NoFileAndAnswerNWritesEmptyValuesAndTheEndMark) {
  Session s;
  s.Type("n");
  EXPECT_TRUE(s.Run());
  EXPECT_EQ(s.ReadFile("VA004D17.DAT"), EmptyFile());
}

TEST(ParameterFile, LoadAndSaveKeepEveryByteButColoursInCapitals) {
  Session s;
  s.WriteFile("VA004D17.DAT", WellFormedFile());
  s.Type("N");
  EXPECT_TRUE(s.Run());
  // Expected: lines 171 to 190 in capitals (ü as Ü, ß unchanged), all else byte for byte.
  std::string expected;
  for (int line = 1; line <= 190; ++line) {
    std::string value = line == 1   ? "B:"
                        : line == 5 ? "mit Blanks   "
                                    : "Wert " + std::to_string(line);
    if (line == 171) value = Cp("GRÜN");
    if (line == 172) value = Cp("BLAU");
    if (line == 173) value = Cp("WEIß");
    if (line > 173) value = "WERT " + std::to_string(line);
    expected += value + "\r\n";
  }
  expected += "***ENDE***\r\n";
  EXPECT_TRUE(s.ReadFile("VA004D17.DAT") == expected);
  // Memory keeps the small letters until the next start.
  EXPECT_EQ(DiskColors[1], Cp("grün"));
  EXPECT_EQ(InstallParams[3], "mit Blanks   ");
}

TEST(ParameterFile, LinesMapToTheirValues) {
  Session s;
  s.WriteFile("VA004D17.DAT", WellFormedFile());
  s.Type("n");
  s.Run();
  struct Case {
    const std::string& value;
    int line;
  } cases[] = {
      {EditorCommand, 2},     {InstallParams[20], 22},
      {LogoLines[1], 23},     {LogoLines[13], 35},     {ShipHotkeys[1], 36},
      {ShipNames[1], 37},     {ShipCosts[1], 38},      {ShipCosts[5], 50},
      {ForeignOrders, 51},    {ForeignCost, 52},       {SampleAddress[0], 53},
      {SampleAddress[5], 58}, {PriceTiers[0], 59},     {PriceTiers[11], 70},
      {MediaNames[1][0], 71}, {MediaNames[3][9], 100}, {MediaNames[10][9], 170},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.value, "Wert " + std::to_string(c.line)) << "line " << c.line;
  }
  EXPECT_EQ(TargetDrive, "B:");
}

TEST(ParameterFile, ShortLongAndOddFiles) {
  {  // 100 lines: up to MediaNames(3, 9), the rest stays empty and is written back complete.
    Session s;
    std::string bytes;
    for (int line = 1; line <= 100; ++line) bytes += "L" + std::to_string(line) + "\r\n";
    s.WriteFile("VA004D17.DAT", bytes);
    s.Type("n");
    s.Run();
    EXPECT_EQ(MediaNames[3][9], "L100");
    EXPECT_EQ(MediaNames[4][0], "");
    std::string expected = bytes;
    for (int line = 101; line <= 190; ++line) expected += "\r\n";
    EXPECT_EQ(s.ReadFile("VA004D17.DAT"), expected + "***ENDE***\r\n");
  }
  {  // 195 lines: the last five are ignored, the end mark is not needed.
    Session s;
    std::string bytes;
    for (int line = 1; line <= 195; ++line) bytes += "X" + std::to_string(line) + "\r\n";
    s.WriteFile("VA004D17.DAT", bytes);
    s.Type("n");
    s.Run();
    EXPECT_EQ(DiskColors[20], "X190");
  }
  {  // A lone LF stays inside its value and is written back as it was.
    Session s;
    std::string bytes = "A:\r\nvor\nnach\r\n";
    s.WriteFile("VA004D17.DAT", bytes);
    s.Type("n");
    s.Run();
    EXPECT_EQ(EditorCommand, "vor\nnach");
    EXPECT_EQ(s.ReadFile("VA004D17.DAT").substr(0, bytes.size()), bytes);
  }
  {  // Ctrl-Z ends the data; LF-only lines make the whole rest one value.
    Session s;
    s.WriteFile("VA004D17.DAT", "A:\r\nNANO\r\n\x1aZU SPAET\r\n");
    s.Type("n");
    s.Run();
    EXPECT_EQ(EditorCommand, "NANO");
    EXPECT_EQ(InstallParams[1], "");
  }
  {
    Session s;
    s.WriteFile("VA004D17.DAT", "A:\nNANO\n");
    s.Type("n");
    s.Run();
    EXPECT_EQ(TargetDrive, "A:\nNANO\n");
    EXPECT_EQ(EditorCommand, "");
  }
}

TEST(ParameterFile, AFailedSaveKeepsTheOldFile) {
  Session s;
  s.WriteFile("VA004D17.DAT", WellFormedFile());
  s.Type("n");
  // The temporary file cannot be created: a folder of that name is in the way.
  std::filesystem::create_directory(s.Folder() / "VA004D17.$$$");
  s.Run();
  EXPECT_EQ(s.ReadFile("VA004D17.DAT"), WellFormedFile());
}

}  // namespace

TEST(ParameterFile, AFileThatCannotBeReadEndsTheRunWithoutWritingAnything) {
  REQUIRE_OR_SKIP(geteuid() == 0, "root, to run the program as a user without read permission");
  Session s;
  const std::string file = WellFormedFile();
  s.WriteFile("VA004D17.DAT", file);
  std::filesystem::permissions(s.Folder(), std::filesystem::perms::all);
  std::filesystem::permissions(s.Folder() / "VA004D17.DAT", std::filesystem::perms::none);
  s.Type("\r");
  // The dealer's user may not read the file: the program must not go on with an empty set,
  // which the exit save would write over the file.
  pid_t child = fork();
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    bool ended = s.Run();
    bool told = s.RowTrimmed(5) == "  FEHLER: C:\\VA004D17.DAT kann nicht gelesen werden." &&
                s.RowTrimmed(6) == Cp437ToUtf8("  Ursache: keine Leseberechtigung"_cp) &&
                s.RowTrimmed(8).starts_with("  Damit die gespeicherten Parameter nicht verloren");
    if (!told) std::fprintf(stderr, "%s\n", s.Screen().c_str());
    _exit(ended && told && ProgramEnded && ProgramExitStatus == 1 && s.Keys().Remaining() == 0
              ? 0
              : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  std::filesystem::permissions(s.Folder() / "VA004D17.DAT", std::filesystem::perms::owner_all);
  EXPECT_EQ(s.ReadFile("VA004D17.DAT"), file);
  EXPECT_FALSE(s.FileExists("VA004D17.SAV"));
  EXPECT_FALSE(s.FileExists("VA004D17.$$$"));
}

TEST(ParameterFile, AFileOutOfReachIsNoFirstStart) {
  // Only a file that is not there at all starts with an empty set; one that is there but out of
  // reach must not be taken for missing, or the dealer would edit an empty set that no save can
  // ever write.
  struct Case {
    const char* what;
    void (*make)(const std::filesystem::path& folder, const std::string& file);
    const char* cause;
  } cases[] = {
      {"a link out of the drive",
       [](const std::filesystem::path& folder, const std::string& file) {
         std::ofstream(folder.parent_path() / (folder.filename().string() + "-outside.DAT"),
                       std::ios::binary)
             << file;
         std::filesystem::create_symlink(
             folder.parent_path() / (folder.filename().string() + "-outside.DAT"),
             folder / "VA004D17.DAT");
       },
       "  Ursache: Verweis führt aus dem Laufwerk hinaus"},
      {"a folder in its place",
       [](const std::filesystem::path& folder, const std::string&) {
         std::filesystem::create_directory(folder / "VA004D17.DAT");
       },
       "  Ursache: keine Datei (ein Verzeichnis oder Gerät)"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    Session s;
    test.make(s.Folder(), WellFormedFile());
    s.Type("\r");
    EXPECT_TRUE(s.Run());
    EXPECT_EQ(s.RowTrimmed(5), "  FEHLER: C:\\VA004D17.DAT kann nicht gelesen werden.");
    EXPECT_EQ(s.RowTrimmed(6), test.cause);
    EXPECT_EQ(ProgramExitStatus, 1);
    EXPECT_FALSE(s.FileExists("VA004D17.SAV"));
    EXPECT_FALSE(s.FileExists("VA004D17.$$$"));
    std::filesystem::remove(s.Folder().parent_path() /
                            (s.Folder().filename().string() + "-outside.DAT"));
  }
  // Not there at all: the introduction of a first start.
  Session first;
  EXPECT_FALSE(first.Run());
  EXPECT_EQ(first.RowTrimmed(22), "  VELKORA-SYSTEM Version 1.7a einrichten ? (J/N)");
}
