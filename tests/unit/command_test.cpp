#include "platform/command/command.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "session.h"

namespace {

TEST(CommandLine, ParseTable) {
  struct Case {
    const char* line;
    const char* name;
    std::vector<std::string> arguments;
    const char* redirect;
  } cases[] = {
      {"DIR C:\\*.TXT > C:\\VELKORA.DIR", "DIR", {"C:\\*.TXT"}, "C:\\VELKORA.DIR"},
      {"copy C:\\A C:\\B /v >NUL", "copy", {"C:\\A", "C:\\B", "/v"}, "NUL"},
      {"LABEL A: PREFIX-01", "LABEL", {"A:", "PREFIX-01"}, ""},
      {"  NANO   C:\\VELKORA.MEN ", "NANO", {"C:\\VELKORA.MEN"}, ""},
      {"x \"a b\" c", "x", {"a b", "c"}, ""},
      {"", "", {}, ""},
  };
  for (const auto& c : cases) {
    ShellCommand command = ParseCommandLine(c.line);
    EXPECT_EQ(command.name, c.name) << c.line;
    EXPECT_EQ(command.arguments, c.arguments) << c.line;
    EXPECT_EQ(command.redirect, c.redirect) << c.line;
  }
}

// A recording stand-in for a host program, put first on the PATH.
class HostCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    bin_ = session_.Folder() / "bin";
    std::filesystem::create_directory(bin_);
    {
      std::ofstream script(bin_ / "recorder");
      script << "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > \""
             << (session_.Folder() / "args.out").string() << "\"\n";
    }
    std::filesystem::permissions(bin_ / "recorder", std::filesystem::perms::owner_all);
    oldPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (bin_.string() + ":" + oldPath_).c_str(), 1);
  }
  void TearDown() override { setenv("PATH", oldPath_.c_str(), 1); }

  Session session_;
  std::filesystem::path bin_;
  std::string oldPath_;
};

TEST_F(HostCommand, FoundWithoutRegardToCaseWithDosPathsAsHostPaths) {
  session_.WriteFile("velkora.men", "x");
  EXPECT_EQ(RunShell("RECORDER C:\\VELKORA.MEN plain"), 0);
  EXPECT_EQ(session_.ReadFile("args.out"),
            "[" + (session_.Folder() / "velkora.men").string() + "]\n[plain]\n");
}

TEST_F(HostCommand, ArgumentsAreNeverParsedByAHostShell) {
  RunShell("recorder a;touch${IFS}pwned b&&touch${IFS}pwned2 `touch x` $(id)");
  EXPECT_FALSE(session_.FileExists("pwned"));
  EXPECT_FALSE(session_.FileExists("pwned2"));
  EXPECT_EQ(session_.ReadFile("args.out"),
            "[a;touch${IFS}pwned]\n[b&&touch${IFS}pwned2]\n[`touch]\n[x`]\n[$(id)]\n");
}

TEST_F(HostCommand, AnUnknownCommandSaysSoOnTheScreen) {
  ClearScreen();
  EXPECT_NE(RunShell("GIBTSNICHT123 x"), 0);
  EXPECT_EQ(session_.RowTrimmed(1), "Befehl oder Dateiname nicht gefunden");
}

TEST_F(HostCommand, LongCommandLinesAreCutTo124Characters) {
  std::string line = "recorder " + std::string(200, 'a');
  RunShell(line);
  EXPECT_EQ(session_.ReadFile("args.out"), "[" + std::string(124 - 9, 'a') + "]\n");
}

}  // namespace
