// What guards a run on its catalogue folder: the recovery file a signal leaves when the window is
// closed with unsaved changes, the offer to take it over at the next start, the lock that keeps a
// second window off the folder, and parameter lines of bounded length. The signal itself is
// simulated: at a key wait, the handler's call runs as the platform's handler would run it.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

#include "dealer_keys.h"
#include "host_tools.h"
#include "platform/console/machine.h"
#include "platform/session/recovery.h"
#include "screen_texts.h"
#include "session.h"
#include "program/exit_sequence.h"
#include "parameter_set/parameters.h"

namespace {

// A parameter file for drive A: whose line n from 2 on holds "Wert n" (the colours in capitals,
// as a save writes them).
std::string NumberedFile() {
  std::string bytes = "A:\r\n";
  for (int line = 2; line <= 190; ++line)
    bytes += (line > 170 ? "WERT " : "Wert ") + std::to_string(line) + "\r\n";
  return bytes + "***ENDE***\r\n";
}

// The same file with line 2 (the editor command) replaced.
std::string WithEditor(const std::string& editor) {
  std::string bytes = NumberedFile();
  std::size_t start = bytes.find("\r\n") + 2;
  return bytes.replace(start, bytes.find("\r\n", start) - start, editor);
}

void Type(DealerKeys& keys, std::string_view text) {
  for (char c : text) keys.Add(keys::Char(static_cast<std::uint8_t>(c)));
}

// Start, F2, drive A:, the editor command made "VI", back in the main menu.
void TypeEditorChange(DealerKeys& keys) {
  Type(keys, "J");
  keys.Add(keys::F(2));
  Type(keys, "A");
  keys.Add(keys::kEnter);
  keys.Add(keys::Extended(keys::kEnd));
  for (int i = 0; i < 10; ++i) keys.Add(keys::kBackspace);
  Type(keys, "vi");
  keys.Add(keys::kEnter);
}

// The window closed at the next key wait: the signal handler's call, and the process ends.
void SignalAtNextKeyWait(DealerKeys& keys) {
  keys.Add(keys::kEscape, [] {
    WriteRecoveryFromSignal();
    throw ScriptEnded();
  });
}

bool RunWith(Session& s, DealerKeys& keys) {
  InstallKeySource(&keys);
  return s.Run();
}

TEST(Recovery, ASignalAfterAnEditWritesTheUnsavedSetBesideTheUntouchedParameterFile) {
  Session s;
  s.WriteFile("VA004D17.DAT", NumberedFile());
  DealerKeys keys;
  TypeEditorChange(keys);
  SignalAtNextKeyWait(keys);
  EXPECT_FALSE(RunWith(s, keys));
  EXPECT_EQ(s.ReadFile("VA004D17.DAT"), NumberedFile());
  EXPECT_EQ(s.ReadFile("VA004D17.SAV"), WithEditor("VI"));
  EXPECT_FALSE(s.FileExists("VA004D17.SA$"));
}

TEST(Recovery, TheRecoveryFileHasTheParameterFilesOwnerGroupAndBits) {
  REQUIRE_OR_SKIP(geteuid() == 0, "root, to give the parameter file to another user");
  Session s;
  s.WriteFile("VA004D17.DAT", NumberedFile());
  const std::string file = (s.Folder() / "VA004D17.DAT").string();
  ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
  ASSERT_EQ(chmod(file.c_str(), 0640), 0);
  DealerKeys keys;
  TypeEditorChange(keys);
  SignalAtNextKeyWait(keys);
  EXPECT_FALSE(RunWith(s, keys));
  struct stat info {};
  ASSERT_EQ(stat((s.Folder() / "VA004D17.SAV").c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 65534u);
  EXPECT_EQ(info.st_gid, 65534u);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST(Recovery, ARunCutOffByAnErrorKeepsTheUnsavedSetToo) {
  // The terminal gone without a hang-up signal (a program not on its controlling terminal)
  // ends the run with an error at the next key wait.
  Session s;
  s.WriteFile("VA004D17.DAT", NumberedFile());
  DealerKeys keys;
  TypeEditorChange(keys);
  keys.Add(keys::kEscape, [] { throw std::runtime_error("the terminal has gone away"); });
  InstallKeySource(&keys);
  EXPECT_THROW(s.Run(), std::runtime_error);
  EXPECT_EQ(s.ReadFile("VA004D17.DAT"), NumberedFile());
  EXPECT_EQ(s.ReadFile("VA004D17.SAV"), WithEditor("VI"));
  EXPECT_FALSE(s.FileExists("VA004D17.SA$"));
}

TEST(Recovery, ASignalWithoutChangesWritesNoRecoveryFile) {
  for (const char* answer : {"J", "N"}) {
    SCOPED_TRACE(answer);
    Session s;
    s.WriteFile("VA004D17.DAT", NumberedFile());
    DealerKeys keys;
    keys.Add(keys::Char(static_cast<std::uint8_t>(answer[0])), [] { WriteRecoveryFromSignal(); });
    SignalAtNextKeyWait(keys);
    RunWith(s, keys);
    EXPECT_FALSE(s.FileExists("VA004D17.SAV"));
  }
}

TEST(Recovery, TheNextStartAsksAndJTakesTheSetOverUntilItIsSaved) {
  Session s;
  s.WriteFile("VA004D17.DAT", NumberedFile());
  s.WriteFile("VA004D17.SAV", WithEditor("VI"));
  DealerKeys keys;
  Type(keys, "x");  // neither J nor N: a beep, the question stays
  keys.Add(keys::Char('j'), [&] {
    EXPECT_EQ(s.RowTrimmed(5),
              "  Das Programm wurde beim letzten Mal beendet, ohne die Parameter zu sichern");
    EXPECT_EQ(s.RowTrimmed(6), "  (Fenster geschlossen oder Programm abgebrochen).");
    EXPECT_EQ(s.RowTrimmed(8), "  Die ungesicherten Parameter stehen in der Datei VA004D17.SAV.");
    EXPECT_EQ(s.RowTrimmed(10), "  J = übernehmen,  N = verwerfen und die Datei löschen");
    EXPECT_EQ(s.RowTrimmed(12), "  Sollen die ungesicherten Parameter übernommen werden ? (J/N)");
    EXPECT_EQ(s.Attribute(5, 1), 0x4F);
  });
  // The introduction follows; the main menu shows the recovered editor command. A second signal
  // before the save keeps the recovery file as it is.
  keys.Add(keys::Char('J'), [&] { EXPECT_EQ(s.RowTrimmed(22).substr(0, 16), "  VELKORA-SYSTEM"); });
  keys.Add(keys::kEscape, [&] {
    EXPECT_EQ(s.RowTrimmed(10), std::string(MainMenuRowsWith("VI")[9]));
    WriteRecoveryFromSignal();
    EXPECT_EQ(s.ReadFile("VA004D17.SAV"), WithEditor("VI"));
    EXPECT_EQ(s.ReadFile("VA004D17.DAT"), NumberedFile());
  });
  EXPECT_TRUE(RunWith(s, keys));
  EXPECT_EQ(s.Beeps(), 1);
  EXPECT_EQ(s.ReadFile("VA004D17.DAT"), WithEditor("VI"));
  EXPECT_FALSE(s.FileExists("VA004D17.SAV"));
  EXPECT_EQ(ProgramExitStatus, 0);
}

TEST(Recovery, NDeletesTheRecoveryFileAndKeepsTheParameterFile) {
  Session s;
  s.WriteFile("VA004D17.DAT", NumberedFile());
  s.WriteFile("VA004D17.SAV", WithEditor("VI"));
  DealerKeys keys;
  keys.Add(keys::Char('n'));
  keys.Add(keys::Char('J'), [&] { EXPECT_FALSE(s.FileExists("VA004D17.SAV")); });
  keys.Add(keys::kEscape,
           [&] { EXPECT_EQ(s.RowTrimmed(10), std::string(MainMenuRowsWith("Wert 2")[9])); });
  EXPECT_TRUE(RunWith(s, keys));
  EXPECT_EQ(s.ReadFile("VA004D17.DAT"), NumberedFile());
  EXPECT_FALSE(s.FileExists("VA004D17.SAV"));
}

TEST(Recovery, ATakenOverSetEditedBackToTheFileLeavesNoStaleRecoveryFile) {
  Session s;
  s.WriteFile("VA004D17.DAT", WithEditor("VI"));
  s.WriteFile("VA004D17.SAV", NumberedFile());  // editor "Wert 2"
  DealerKeys keys;
  Type(keys, "J");
  TypeEditorChange(keys);  // back to "VI", as the parameter file holds it
  SignalAtNextKeyWait(keys);
  RunWith(s, keys);
  EXPECT_FALSE(s.FileExists("VA004D17.SAV"));
  EXPECT_EQ(s.ReadFile("VA004D17.DAT"), WithEditor("VI"));
}

TEST(Recovery, AWindowClosedWithoutAParameterFileKeepsTheEditsToo) {
  Session s;
  DealerKeys keys;
  TypeEditorChange(keys);
  SignalAtNextKeyWait(keys);
  RunWith(s, keys);
  std::string expected = "A:\r\nVI\r\n";
  for (int line = 3; line <= 190; ++line) expected += "\r\n";
  EXPECT_EQ(s.ReadFile("VA004D17.SAV"), expected + "***ENDE***\r\n");
}

TEST(Recovery, TheRecoveryFileHasTheParameterFilesPermissionBits) {
  Session s;
  s.WriteFile("VA004D17.DAT", NumberedFile());
  std::filesystem::permissions(s.Folder() / "VA004D17.DAT", std::filesystem::perms(0640));
  DealerKeys keys;
  TypeEditorChange(keys);
  SignalAtNextKeyWait(keys);
  RunWith(s, keys);
  EXPECT_EQ(std::filesystem::status(s.Folder() / "VA004D17.SAV").permissions(),
            std::filesystem::perms(0640));
}

TEST(Recovery, WhatCannotBeReadIsNotOfferedAndAHalfWrittenOneIsRemoved) {
  Session s;
  s.WriteFile("VA004D17.DAT", NumberedFile());
  std::filesystem::create_directory(s.Folder() / "VA004D17.SAV");
  s.WriteFile("VA004D17.SA$", "A:\r\nhalb");
  s.Type("N");
  EXPECT_TRUE(s.Run());
  EXPECT_EQ(s.RowTrimmed(5), "  DANN ERSTMAL TSCHÜSS...");  // the introduction's N, no question
  EXPECT_EQ(s.ReadFile("VA004D17.DAT"), NumberedFile());
  EXPECT_FALSE(s.FileExists("VA004D17.SA$"));
}

// Another process's lock on the folder, as a second window holds it.
class OtherWindow {
 public:
  explicit OtherWindow(const std::filesystem::path& folder)
      : folder_(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    locked_ = folder_ >= 0 && flock(folder_, LOCK_EX | LOCK_NB) == 0;
  }
  ~OtherWindow() {
    if (folder_ >= 0) close(folder_);
  }
  OtherWindow(const OtherWindow&) = delete;
  OtherWindow& operator=(const OtherWindow&) = delete;
  bool Locked() const { return locked_; }

 private:
  int folder_;
  bool locked_ = false;
};

TEST(FolderLock, ASecondWindowSaysSoAndEndsWithoutWriting) {
  Session s;
  s.WriteFile("VA004D17.DAT", NumberedFile());
  s.WriteFile("VA004D17.SAV", WithEditor("VI"));
  OtherWindow other(s.Folder());
  ASSERT_TRUE(other.Locked());
  s.Type("n");
  EXPECT_TRUE(s.Run());
  EXPECT_EQ(s.RowTrimmed(5), "  Dieser Katalog ist schon in einem anderen Fenster geöffnet.");
  EXPECT_EQ(s.RowTrimmed(6), "  Bitte dort weiterarbeiten oder das Programm dort zuerst beenden.");
  EXPECT_EQ(s.CursorRow(), 8);
  EXPECT_EQ(s.Keys().Remaining(), 1u);  // no question was asked
  EXPECT_EQ(ProgramExitStatus, 1);
  EXPECT_EQ(s.ReadFile("VA004D17.DAT"), NumberedFile());
  EXPECT_EQ(s.ReadFile("VA004D17.SAV"), WithEditor("VI"));
}

TEST(FolderLock, IsHeldForTheRunAndFreeAfterIt) {
  Session s;
  DealerKeys keys;
  keys.Add(keys::Char('N'), [&] { EXPECT_FALSE(OtherWindow(s.Folder()).Locked()); });
  RunWith(s, keys);
  EXPECT_TRUE(OtherWindow(s.Folder()).Locked());
  // The same folder again in this process: a run that has ended holds nothing.
  s.Type("n");
  InstallKeySource(&s.Keys());
  EXPECT_TRUE(s.Run());
  EXPECT_EQ(ProgramExitStatus, 0);
}

TEST(ParameterFile, AFileOverOneMebibyteIsRefusedWithItsSizeAndNothingIsWritten) {
  Session s;
  // One byte over the bound.
  const std::string tail = "\r\nWert 3\r\n";
  const std::string bytes = "A:\r\n" + std::string((1u << 20) - 4 - tail.size() + 1, 'x') + tail;
  ASSERT_EQ(bytes.size(), (1u << 20) + 1);
  s.WriteFile("VA004D17.DAT", bytes);
  s.Type("\r");
  EXPECT_TRUE(s.Run());
  EXPECT_EQ(s.RowTrimmed(5), "  FEHLER: C:\\VA004D17.DAT ist keine Parameterdatei:");
  EXPECT_EQ(s.RowTrimmed(6), "  Sie hat " + std::to_string(bytes.size()) +
                                 " Bytes, eine Parameterdatei höchstens 1048576 (1 MiB).");
  EXPECT_EQ(ProgramExitStatus, 1);
  EXPECT_EQ(s.ReadFile("VA004D17.DAT"), bytes);
  EXPECT_FALSE(s.FileExists("VA004D17.SAV"));
}

TEST(ParameterFile, ValuesAreKeptWholeAndNAtTheStartWritesThemBackAsLoaded) {
  struct Case {
    const char* what;
    std::string file;
    std::string saved;  // what N at the start writes
  };
  std::string wellFormed;
  for (int line = 1; line <= 190; ++line)
    wellFormed += (line == 2 ? std::string(100000, 'e') : line == 3 ? std::string(2000, 'i') : "") +
                  "\r\n";
  wellFormed += "***ENDE***\r\n";
  // LF line ends only: the whole file is the first value, and it is written back whole.
  std::string linux;
  for (int line = 1; line <= 190; ++line) linux += "Wert " + std::to_string(line) + "\n";
  linux += "***ENDE***\n";
  std::string linuxSaved = linux + "\r\n";
  for (int line = 2; line <= 190; ++line) linuxSaved += "\r\n";
  linuxSaved += "***ENDE***\r\n";
  const std::string justBelow(kMaxParameterFileBytes - 2, 'z');
  std::string justBelowSaved = justBelow + "\r\n";
  for (int line = 2; line <= 190; ++line) justBelowSaved += "\r\n";
  justBelowSaved += "***ENDE***\r\n";
  const Case cases[] = {
      {"lines of 100000 and 2000 bytes", wellFormed, wellFormed},
      {"LF line ends only", linux, linuxSaved},
      {"one value of 1 MiB less its line end", justBelow + "\r\n", justBelowSaved},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Session s;
    s.WriteFile("VA004D17.DAT", c.file);
    s.Type("n");
    EXPECT_TRUE(s.Run());
    EXPECT_EQ(ProgramExitStatus, 0);
    const std::string saved = s.ReadFile("VA004D17.DAT");
    EXPECT_EQ(saved.size(), c.saved.size());
    EXPECT_TRUE(saved == c.saved);
  }
}

}  // namespace

// A run ended between writing the recovery file and its rename left the whole set under the
// temporary name: it is offered as the recovery file (J takes it over), and it goes.
TEST(Recovery, AWholeSetUnderTheTemporaryNameIsOfferedLikeTheRecoveryFile) {
  Session s;
  s.WriteFile("VA004D17.DAT", NumberedFile());
  s.WriteFile("VA004D17.SA$", WithEditor("VI"));
  DealerKeys keys;
  keys.Add(keys::Char('J'), [&] {
    EXPECT_EQ(s.RowTrimmed(8), "  Die ungesicherten Parameter stehen in der Datei VA004D17.SAV.");
    EXPECT_FALSE(s.FileExists("VA004D17.SA$"));
    EXPECT_EQ(s.ReadFile("VA004D17.SAV"), WithEditor("VI"));
  });
  keys.Add(keys::Char('J'));
  keys.Add(keys::kEscape, [&] {
    EXPECT_EQ(s.RowTrimmed(10), std::string(MainMenuRowsWith("VI")[9]));
  });
  RunWith(s, keys);
}
