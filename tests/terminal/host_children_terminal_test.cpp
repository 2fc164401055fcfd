// A signal while a host program runs: the program's children end with it and are waited for,
// and the terminal is given back.
#include <signal.h>

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
