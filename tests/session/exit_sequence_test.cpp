// The exit save that fails: no farewell, a message with the file and the cause, and the dealer's
// choice of trying again, leaving without saving (asked once more) or the main menu. The old
// parameter file stays byte for byte, and no temporary file is left in the folder.
#include "program/exit_sequence.h"

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "child_run.h"
#include "dealer_keys.h"
#include "host_tools.h"
#include "platform/console/machine.h"
#include "screen_texts.h"
#include "session.h"
#include "parameter_set/parameters.h"
#include "small_tmpfs.h"

namespace fs = std::filesystem;

namespace {

std::string OldFile() {
  std::string bytes = "A:\r\nNANO\r\n";
  for (int line = 3; line <= 190; ++line)
    bytes += (line > 170 ? "ALTER WERT " : "alter Wert ") + std::to_string(line) + "\r\n";
  return bytes + "***ENDE***\r\n";
}

std::vector<std::string> FolderNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// The failure screen as the dealer reads it, rows 5 to 14.
std::vector<std::string> FailureRows(const std::string& cause) {
  return {
      "  FEHLER: Die Parameter konnten nicht in C:\\VA004D17.DAT gespeichert werden!",
      "  Ursache: " + cause,
      "",
      "  Die Datei C:\\VA004D17.DAT ist unverändert.",
      "",
      "  W   = noch einmal versuchen",
      "  O   = ohne Speichern beenden",
      "  ESC = zurück zum Hauptmenü",
      "",
      "  Ihre Wahl ? (W/O/ESC)",
  };
}

void ExpectFailureScreen(const Session& s, const std::string& cause) {
  std::vector<std::string> rows = FailureRows(cause);
  for (std::size_t i = 0; i < rows.size(); ++i)
    EXPECT_EQ(s.RowTrimmed(static_cast<int>(i) + 5), rows[i]) << "row " << i + 5;
  EXPECT_EQ(s.Attribute(5, 1), 0x4F);
  EXPECT_EQ(s.Screen().find("TSCHÜSS"), std::string::npos);
}

void Type(DealerKeys& keys, std::string_view text, std::function<void()> meanwhile = {}) {
  for (char c : text) keys.Add(keys::Char(static_cast<std::uint8_t>(c)), meanwhile);
}

// After the failure: O, then N (not yet), O again and J. Checks the screens on the way.
void TypeLeaveWithoutSaving(DealerKeys& keys, Session& s, const std::string& cause) {
  keys.Add(keys::Char('o'), [&s, cause] { ExpectFailureScreen(s, cause); });
  keys.Add(keys::Char('n'), [&s] {
    EXPECT_EQ(s.RowTrimmed(16),
              "  Wirklich ohne Speichern beenden ? Alle Änderungen gehen verloren ! (J/N)");
  });
  keys.Add(keys::Char('O'), [&s, cause] { ExpectFailureScreen(s, cause); });
  keys.Add(keys::Char('J'));
}

void ExpectLeftWithoutSaving(const Session& s) {
  EXPECT_EQ(s.RowTrimmed(5), "  Die Parameter wurden nicht gespeichert.");
  EXPECT_EQ(s.CursorRow(), 7);
  EXPECT_EQ(s.Screen().find("TSCHÜSS"), std::string::npos);
  EXPECT_EQ(ProgramExitStatus, 1);
  EXPECT_EQ(s.ReadFile("VA004D17.DAT"), OldFile());
}

bool RunWith(Session& s, DealerKeys& keys) {
  InstallKeySource(&keys);
  return s.Run();
}

TEST(ExitSave, AFailureIsToldWithItsCauseAndLeavingIsAskedOnceMore) {
  struct Case {
    const char* what;
    std::string cause;
    // Makes the save fail; false when this environment cannot (the reason in skip).
    std::function<bool(Session&, std::unique_ptr<SmallTmpfs>& disk, std::string& skip)> prepare;
  };
  // The filler leaves less room than one more copy of the parameter file needs.
  const Case kCases[] = {
      {"a folder where the temporary file goes", "keine Datei (ein Verzeichnis oder Gerät)",
       [](Session& s, std::unique_ptr<SmallTmpfs>&, std::string&) {
         s.WriteFile("VA004D17.DAT", OldFile());
         return fs::create_directory(s.Folder() / "VA004D17.$$$");
       }},
      {"a full disk", "Datenträger voll",
       [](Session& s, std::unique_ptr<SmallTmpfs>& disk, std::string& skip) {
         disk = std::make_unique<SmallTmpfs>(s.Folder(), 16384);
         if (!disk->Mounted()) {
           skip = "a small tmpfs cannot be mounted here (needs root)";
           return false;
         }
         s.WriteFile("VA004D17.DAT", OldFile());
         s.WriteFile("FILLER", std::string(3 * 4096, 'x'));
         return true;
       }},
      {"a read-only file system", "schreibgeschütztes Dateisystem",
       [](Session& s, std::unique_ptr<SmallTmpfs>& disk, std::string& skip) {
         disk = std::make_unique<SmallTmpfs>(s.Folder(), 65536);
         if (!disk->Mounted()) {
           skip = "a small tmpfs cannot be mounted here (needs root)";
           return false;
         }
         s.WriteFile("VA004D17.DAT", OldFile());
         return disk->MakeReadOnly();
       }},
  };
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.what);
    Session s;
    std::unique_ptr<SmallTmpfs> disk;  // unmounted before the session's folder goes
    std::string skip;
    bool prepared = test.prepare(s, disk, skip);
    REQUIRE_OR_SKIP(prepared || skip.empty(), skip);
    ASSERT_TRUE(prepared) << "the fault could not be made";
    const std::vector<std::string> before = FolderNames(s.Folder());
    DealerKeys keys;
    Type(keys, "J");
    keys.Add(keys::F(2));
    Type(keys, "B");  // an edit that the failed save loses
    keys.Add(keys::kEnter);
    keys.Add(keys::kEnter);
    keys.Add(keys::kEscape);
    TypeLeaveWithoutSaving(keys, s, test.cause);
    EXPECT_TRUE(RunWith(s, keys));
    EXPECT_EQ(s.Beeps(), 1);
    ExpectLeftWithoutSaving(s);
    EXPECT_EQ(FolderNames(s.Folder()), before);  // no temporary file left
  }
}

TEST(ExitSave, TryingAgainAfterTheCauseIsGoneSavesAndSaysFarewell) {
  Session s;
  s.WriteFile("VA004D17.DAT", OldFile());
  fs::create_directory(s.Folder() / "VA004D17.$$$");
  DealerKeys keys;
  Type(keys, "N");
  keys.Add(keys::Char('W'));  // still in the way: the message again
  keys.Add(keys::Char('w'), [&] {
    ExpectFailureScreen(s, "keine Datei (ein Verzeichnis oder Gerät)");
    fs::remove(s.Folder() / "VA004D17.$$$");
  });
  EXPECT_TRUE(RunWith(s, keys));
  EXPECT_EQ(s.RowTrimmed(5), "  DANN ERSTMAL TSCHÜSS...");
  EXPECT_EQ(s.Attribute(5, 1), 0x07);
  EXPECT_EQ(s.CursorRow(), 7);
  EXPECT_EQ(ProgramExitStatus, 0);
  EXPECT_EQ(s.ReadFile("VA004D17.DAT"), OldFile());
  EXPECT_EQ(FolderNames(s.Folder()), std::vector<std::string>{"VA004D17.DAT"});
}

TEST(ExitSave, EscapeGoesBackToTheMainMenuWithTheEditsKept) {
  Session s;
  s.WriteFile("VA004D17.DAT", OldFile());
  fs::create_directory(s.Folder() / "VA004D17.$$$");
  DealerKeys keys;
  Type(keys, "n");  // the introduction's N, as ESC in the main menu, enters the exit sequence
  keys.Add(keys::kEscape,
           [&] { ExpectFailureScreen(s, "keine Datei (ein Verzeichnis oder Gerät)"); });
  keys.Add(keys::F(2),
           [&] { EXPECT_EQ(s.RowTrimmed(10), std::string(MainMenuRowsWith("NANO")[9])); });
  Type(keys, "B");
  keys.Add(keys::kEnter);
  keys.Add(keys::kEnter);
  keys.Add(keys::kEscape, [&] { fs::remove(s.Folder() / "VA004D17.$$$"); });
  EXPECT_TRUE(RunWith(s, keys));
  EXPECT_EQ(s.RowTrimmed(5), "  DANN ERSTMAL TSCHÜSS...");
  EXPECT_EQ(s.ReadFile("VA004D17.DAT").substr(0, 4), "B:\r\n");
}

TEST(ExitSave, KeysABuildLeftForTheCatalogueProgramAreNotTakenAsAnswers) {
  for (bool leave : {false, true}) {
    SCOPED_TRACE(leave ? "left without saving" : "saved on the second try");
    Session s;
    s.WriteFile("VA004D17.DAT", OldFile());
    fs::create_directory(s.Folder() / "VA004D17.$$$");
    StuffKeyboard(std::string("O\0J\0\r\0", 6));
    DealerKeys keys;
    if (leave) {
      TypeLeaveWithoutSaving(keys, s, "keine Datei (ein Verzeichnis oder Gerät)");
    } else {
      keys.Add(keys::Char('W'), [&] { fs::remove(s.Folder() / "VA004D17.$$$"); });
    }
    InstallKeySource(&keys);
    s.Call(ExitSequence);
    EXPECT_TRUE(ProgramEnded);
    std::vector<Key> left = TakeTypeAhead();
    EXPECT_EQ(left, (std::vector<Key>{keys::Char('O'), keys::Char('J'), keys::kEnter}));
  }
}

// A file-size limit below the parameter file's size, in a child process: the write fails like
// any other (the limit's signal does not end the program) and the dealer is told.
TEST(ExitSave, AFileSizeLimitMakesTheSaveFailInsteadOfEndingTheProgram) {
  Session s;
  s.WriteFile("VA004D17.DAT", OldFile());
  s.Type("n");
  ChildRun run = RunInChild(s, [] {
    signal(SIGXFSZ, SIG_DFL);
    rlimit limit{1024, RLIM_INFINITY};
    return setrlimit(RLIMIT_FSIZE, &limit) == 0;
  });
  ASSERT_LT(run.code, 128) << "ended by signal " << run.code - 128;
  EXPECT_EQ(run.code, 1);  // waiting for the dealer's choice when the keys ran out
  EXPECT_NE(run.screen.find("  Ursache: Dateigrößen-Grenze überschritten"), std::string::npos)
      << run.screen;
  EXPECT_EQ(s.ReadFile("VA004D17.DAT"), OldFile());
  EXPECT_EQ(FolderNames(s.Folder()), std::vector<std::string>{"VA004D17.DAT"});
}

}  // namespace
