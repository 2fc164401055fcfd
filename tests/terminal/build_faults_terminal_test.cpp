// The build on the real program in a terminal, with the fault library preloaded: a SIGTERM at a
// chosen call of the conversion or of the control file's rewrite, and a rename of the new control
// file that fails. Whatever happens, VELKORA.ASS stays the previous whole file, VELKORA.BAK a
// whole earlier one, nothing of the program's own is left in the folder, and the terminal is
// given back.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "catalogue_format/catalogue_decoder.h"
#include "demo_catalogue.h"
#include "tmux_harness.h"

namespace {

const std::string kOldControlFile = "the previous control file\xFF";
const std::string kOldBackup = "an earlier control file\xFF";

// The demo catalogue with a previous control file and its backup, the fault library preloaded
// for the program with the fault given.
void StartWithFault(TmuxTerminal& t, const std::string& fault, const std::string& path) {
  CopyDemo(t.Folder(), "A:");
  t.WriteFile("VELKORA.ASS", kOldControlFile);
  t.WriteFile("VELKORA.BAK", kOldBackup);
  // A sanitizer build wants its runtime first, which a preloaded library comes before.
  t.RunBefore("export LD_PRELOAD='" + std::string(VELKORA_FAULT_SHIM) + "' VELKORA_FAULT='" +
              fault + "' VELKORA_FAULT_PATH='" + path +
              "' VELKORA_FAULT_REPORT=FAULT.LOG"
              " ASAN_OPTIONS=\"${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0\"");
  t.Start();
}

// F3, both questions J, no table: the build runs into the fault.
void StartBuild(TmuxTerminal& t) {
  ASSERT_NO_FATAL_FAILURE(t.OpenMainMenu());
  t.Keys("F3");
  ASSERT_TRUE(t.WaitForText("formatierte Disketten vorbereitet")) << t.Screen();
  t.Keys("j");
  ASSERT_TRUE(t.WaitForText("Angebotsdateien fertig")) << t.Screen();
  t.Keys("j");
}

}  // namespace

TEST(BuildFaults, ASignalDuringTheConversionOrTheRewriteLeavesOnlyWholeFiles) {
  SKIP_WITHOUT_TMUX();
  struct Case {
    const char* moment;
    const char* fault;
    const char* path;
    bool answersTable;  // the table's question comes before the fault
    std::string backup;
  };
  const Case kCases[] = {
      {"during the conversion, with the listing made", "open:1:term", "INFO.TXT", false,
       kOldBackup},
      {"while the backup is written", "write:1:term", "VELKORA.$$$", true, kOldBackup},
      {"while the new control file is written", "write:2:term", "VELKORA.$$$", true,
       kOldControlFile},
  };
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.moment);
    TmuxTerminal t;
    StartWithFault(t, test.fault, test.path);
    ASSERT_NO_FATAL_FAILURE(StartBuild(t));
    if (test.answersTable) {
      ASSERT_TRUE(t.WaitForText("Vergleichstabelle")) << t.Screen();
      t.Keys("0");
    }
    t.ExpectTerminalGivenBack(128 + SIGTERM);
    EXPECT_NE(t.ReadFile("FAULT.LOG").find(test.path), std::string::npos) << "the fault struck";
    EXPECT_EQ(t.ReadFile("VELKORA.ASS"), kOldControlFile);
    EXPECT_EQ(t.ReadFile("VELKORA.BAK"), test.backup);
    for (const char* name : {"VELKORA.DIR", "VELKORA.$$$", "001.$$$"})
      EXPECT_FALSE(t.FileExists(name)) << name;
  }
}

TEST(BuildFaults, ANewControlFileThatCannotBeRenamedIntoPlaceIsToldAndTheOldOneKept) {
  SKIP_WITHOUT_TMUX();
  TmuxTerminal t;
  StartWithFault(t, "rename:1", "VELKORA.ASS");
  ASSERT_NO_FATAL_FAILURE(StartBuild(t));
  ASSERT_TRUE(t.WaitForText("Vergleichstabelle")) << t.Screen();
  t.Keys("0");
  ASSERT_TRUE(t.WaitForText("Weiter mit RETURN...")) << t.Screen();
  for (const char* line : {"  FEHLER: C:\\VELKORA.ASS konnte nicht vollständig geschrieben werden!",
                           "  Ursache: Ein-/Ausgabefehler des Datenträgers.",
                           "  Die vorige Fassung ist in C:\\VELKORA.ASS erhalten."})
    EXPECT_NE(t.Screen().find(line), std::string::npos) << line << "\n" << t.Screen();
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitForText("(F 3) = Einrichtung starten")) << t.Screen();
  t.Keys("Escape");
  t.ExpectTerminalGivenBack(0);
  EXPECT_EQ(t.ReadFile("VELKORA.ASS"), kOldControlFile);
  EXPECT_EQ(t.ReadFile("VELKORA.BAK"), kOldControlFile);
  EXPECT_FALSE(t.FileExists("VELKORA.$$$"));
}

TEST(BuildFaults, ASignalAtEachReplaceOfAWholeBuildLeavesOnlyWholeFilesAndASaneTerminal) {
  // SIGTERM at the rename of each file a build and its exit save replace (the KAT files, the
  // backup, the control file, the parameter file), one run each, until a run has no signal.
  SKIP_WITHOUT_TMUX();
  using namespace std::chrono_literals;
  // Each step: the text that shows the program waits, and the keys for it.
  const std::vector<std::pair<std::string, std::string>> kSteps = {
      {"(F 3) = Einrichtung starten", "F3"},
      {"formatierte Disketten vorbereitet", "j"},
      {"Angebotsdateien fertig", "j"},
      {"Vergleichstabelle", "0"},
      {"(RETURN=START)", "Enter"},
      {"Soll VELKORA.EXE gleich aufgerufen", "n"},
      {"(F 3) = Einrichtung starten", "Escape"},
  };
  int signalled = 0;
  for (int n = 1; n <= 20; ++n) {
    SCOPED_TRACE("rename " + std::to_string(n));
    TmuxTerminal t;
    StartWithFault(t, "rename:" + std::to_string(n) + ":term", "");
    const std::string parameters = t.ReadFile("VA004D17.DAT");
    ASSERT_NO_FATAL_FAILURE(t.OpenMainMenu());
    for (const auto& [text, keys] : kSteps) {
      if (!t.WaitFor([&] { return t.Ended() || t.Screen().find(text) != std::string::npos; },
                     30000ms))
        FAIL() << text << "\n" << t.Screen();
      if (t.Ended()) break;
      t.Keys(keys);
      // The main menu's text stays while the build's first question is drawn.
      if (keys == "F3") {
        ASSERT_TRUE(t.WaitForText("formatierte Disketten")) << t.Screen();
      }
    }
    ASSERT_TRUE(t.WaitForEnd()) << t.Screen();
    bool struck = !t.ReadFile("FAULT.LOG").empty();
    t.ExpectTerminalGivenBack(struck ? 128 + SIGTERM : 0);
    std::string controlFile = t.ReadFile("VELKORA.ASS");
    EXPECT_TRUE(controlFile == kOldControlFile || DecodeControlFile(controlFile).complete);
    std::string backup = t.ReadFile("VELKORA.BAK");
    EXPECT_TRUE(backup == kOldBackup || backup == kOldControlFile);
    if (struck) {
      EXPECT_EQ(t.ReadFile("VA004D17.DAT"), parameters) << "a signal never saves";
    }
    for (const auto& entry : std::filesystem::directory_iterator(t.Folder())) {
      std::string name = entry.path().filename().string();
      EXPECT_TRUE(name.find('$') == std::string::npos && name != "VELKORA.DIR") << name;
    }
    if (!struck) break;
    ++signalled;
  }
  EXPECT_GE(signalled, 9) << "six KAT files, the backup, the control file, the parameter file";
}
