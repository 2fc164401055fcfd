// A signal while a host program runs: the program's children end with it and are waited for,
// and the terminal is given back.
#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "diskette_images.h"
#include "demo_catalogue.h"
#include "tmux_harness.h"

namespace {

TEST(HostChildren, AnEndingSignalDuringF6EndsTheEditorAndGivesTheTerminalBack) {
  SKIP_WITHOUT_TMUX();
  struct Case {
    const char* editor;  // VELKORA.MEN, run by sh
    const char* what;
  } cases[] = {
      {"echo $$ > CHILD.PID; exec sleep 60\n", "an editor that ends on SIGTERM"},
      {"trap '' TERM; echo $$ > CHILD.PID; while :; do sleep 1; done\n", "one that ignores it"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    TmuxTerminal t;
    t.WriteFile("VA004D17.DAT", ParameterFile("A:", "sh"));
    t.WriteFile("VELKORA.MEN", test.editor);
    t.Start();
    ASSERT_NO_FATAL_FAILURE(t.OpenMainMenu());
    t.Keys("F6");
    ASSERT_TRUE(t.WaitFor([&] { return !t.ReadFile("CHILD.PID").empty(); })) << t.Screen();
    pid_t child = std::stoi(t.ReadFile("CHILD.PID"));
    ASSERT_EQ(kill(child, 0), 0);
    ASSERT_TRUE(t.Signal(SIGTERM));
    t.ExpectTerminalGivenBack(143);
    EXPECT_NE(kill(child, 0), 0) << "the editor outlived the program";
  }
}

// The dealer saved in the editor and then the window closed (SIGHUP, which a closed window sends
// twice: the kernel and the shell) or the program was told to end: the editor is ended first,
// and what it had saved reaches VELKORA.MEN before the run ends as the signal would.
TEST(HostChildren, WhatTheEditorSavedBeforeAnEndingSignalIsTakenOver) {
  SKIP_WITHOUT_TMUX();
  // Run by sh on the copy it is given: one line in front, as an editor's save would write it.
  const std::string save =
      "printf 'NEU      N Neu\\n' | cat - \"$0\" > \"$0.new\" && mv \"$0.new\" \"$0\"\n"
      "echo \"$0\" > COPY.PATH; echo $$ > CHILD.PID\n";
  struct Case {
    int signal;
    int times;
    const char* rest;  // what the editor does after its save
    const char* what;
  } cases[] = {
      {SIGHUP, 2, "exec sleep 60\n", "a closed window"},
      {SIGTERM, 1, "exec sleep 60\n", "SIGTERM, an editor that ends on it"},
      {SIGTERM, 1, "trap '' TERM; while :; do sleep 1; done\n", "SIGTERM, one that ignores it"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    TmuxTerminal t;
    const std::string before = ParameterFile("A:", "sh");
    const std::string menu = save + test.rest;
    t.WriteFile("VA004D17.DAT", before);
    t.WriteFile("VELKORA.MEN", menu);
    t.Start();
    ASSERT_NO_FATAL_FAILURE(t.OpenMainMenu());
    t.Keys("F6");
    ASSERT_TRUE(t.WaitFor([&] { return !t.ReadFile("CHILD.PID").empty(); })) << t.Screen();
    pid_t child = std::stoi(t.ReadFile("CHILD.PID"));
    for (int i = 0; i < test.times; ++i) ASSERT_TRUE(t.Signal(test.signal));
    t.ExpectTerminalGivenBack(128 + test.signal);
    EXPECT_NE(kill(child, 0), 0) << "the editor outlived the program";
    // Line ends are the way back's own business; the saved line is what counts here.
    std::string taken = t.ReadFile("VELKORA.MEN");
    std::erase(taken, '\r');
    EXPECT_EQ(taken, "NEU      N Neu\n" + menu);
    EXPECT_EQ(t.ReadFile("VA004D17.DAT"), before);
    EXPECT_FALSE(t.FileExists("VA004D17.SAV")) << "nothing of the parameter set was changed";
    std::string copy = t.ReadFile("COPY.PATH");
    ASSERT_FALSE(copy.empty());
    copy.pop_back();
    const std::filesystem::path copyFolder = std::filesystem::path(copy).parent_path();
    if (copyFolder != t.Folder()) {
      EXPECT_FALSE(std::filesystem::exists(copyFolder)) << "the editor's copy was left behind";
    }
  }
}

// The editor failed and its words stay until a key: a signal then ends the run without one.
TEST(HostChildren, ASignalWhileAFailedEditorsWordsAreShownEndsTheRun) {
  SKIP_WITHOUT_TMUX();
  TmuxTerminal t;
  t.WriteFile("VA004D17.DAT", ParameterFile("A:", "sh"));
  t.WriteFile("VELKORA.MEN", "echo kaputt; exit 3\n");
  t.Start();
  ASSERT_NO_FATAL_FAILURE(t.OpenMainMenu());
  t.Keys("F6");
  ASSERT_TRUE(t.WaitForText("endete mit Fehler 3.")) << t.Screen();
  ASSERT_TRUE(t.Signal(SIGTERM));
  t.ExpectTerminalGivenBack(143);
  EXPECT_EQ(t.ReadFile("VELKORA.MEN"), "echo kaputt; exit 3\n");
}

// Sets an environment variable for the tmux server the test starts, and puts it back.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
    const char* old = std::getenv(name);
    if (old) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnvironment() {
    if (old_)
      setenv(name_, old_->c_str(), 1);
    else
      unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(HostChildren, ASignalDuringTheDiskettePhaseEndsMcopyAndLeavesNoTemporaryFile) {
  SKIP_WITHOUT_TMUX();
  SKIP_WITHOUT_MTOOLS();
  TmuxTerminal t;
  ASSERT_NO_FATAL_FAILURE(CopyDemo(t.Folder(), "A:"));
  // An mcopy that hangs, first on the PATH; the temporary folder is the test's own.
  const std::filesystem::path bin = t.Folder() / "bin", temporary = t.Folder() / "tmp";
  std::filesystem::create_directories(bin);
  std::filesystem::create_directories(temporary);
  std::ofstream(bin / "mcopy") << "#!/bin/sh\necho $$ > " << (t.Folder() / "MCOPY.PID").string()
                               << "\nexec sleep 60\n";
  std::filesystem::permissions(bin / "mcopy", std::filesystem::perms::owner_all);
  ScopedEnvironment path("PATH", bin.string() + ":" + std::getenv("PATH"));
  ScopedEnvironment tmpdir("TMPDIR", temporary.string());
  t.Start();
  ASSERT_NO_FATAL_FAILURE(t.OpenMainMenu("J"));
  t.Keys("F3");
  ASSERT_TRUE(t.WaitForText("Sind genügend formatierte Disketten vorbereitet ? (J/N)"));
  t.Keys("J");
  ASSERT_TRUE(t.WaitForText("Sind alle Ihre Info- und Angebotsdateien fertig ? (J/N)"));
  t.Keys("J");
  ASSERT_TRUE(t.WaitForText("Vergleichstabelle", std::chrono::seconds(30))) << t.Screen();
  t.Keys("0");
  ASSERT_TRUE(t.WaitForText("Diskette ins Laufwerk (A:) einlegen", std::chrono::seconds(30)))
      << t.Screen();
  t.Keys("Enter");
  ASSERT_TRUE(t.WaitFor([&] { return !t.ReadFile("MCOPY.PID").empty(); }, std::chrono::seconds(30)))
      << t.Screen();
  pid_t mcopy = std::stoi(t.ReadFile("MCOPY.PID"));
  ASSERT_EQ(kill(mcopy, 0), 0);
  ASSERT_TRUE(t.Signal(SIGTERM));
  t.ExpectTerminalGivenBack(143);
  EXPECT_NE(kill(mcopy, 0), 0) << "mcopy outlived the program";
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(temporary))
    left.push_back(entry.path().filename().string());
  EXPECT_TRUE(left.empty()) << left.front();
}

}  // namespace
