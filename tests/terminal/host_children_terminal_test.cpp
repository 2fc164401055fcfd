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
