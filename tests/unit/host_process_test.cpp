// Host programs: the one PATH rule, the one way to run them, and what every way out ends and
// removes.
#include "platform/host/host_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "session.h"

namespace fs = std::filesystem;

namespace {

void WriteScript(const fs::path& path, const std::string& body, bool executable = true) {
  std::ofstream(path) << "#!/bin/sh\n" << body;
  fs::permissions(path, executable ? fs::perms::owner_all : fs::perms::owner_read);
}

bool Alive(pid_t pid) {
  return kill(pid, 0) == 0;
}

pid_t PidFrom(const fs::path& file) {
  for (int i = 0; i < 500 && !fs::exists(file); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::ifstream in(file);
  pid_t pid = 0;
  in >> pid;
  return pid;
}

TEST(HostPrograms, FoundByOneRuleWithoutRegardToCase) {
  Session s;
  fs::path one = s.Folder() / "eins", two = s.Folder() / "zwei";
  fs::create_directories(one);
  fs::create_directories(two);
  WriteScript(one / "MixedTool", "");
  WriteScript(one / "plain", "", false);  // not executable: looked for further on
  WriteScript(two / "plain", "");
  WriteScript(two / "lower", "");
  WriteScript(two / "Exact", "");
  WriteScript(two / "exact", "");
  const std::vector<fs::path> folders{one, two};
  struct Case {
    const char* name;
    std::optional<fs::path> found;
  } cases[] = {
      {"MIXEDTOOL", one / "MixedTool"}, {"mixedtool", one / "MixedTool"},
      {"PLAIN", two / "plain"},         {"LOWER", two / "lower"},
      {"Exact", two / "Exact"},         {"EXACT", two / "exact"},
      {"fehlt", std::nullopt},          {"", std::nullopt},
  };
  for (const Case& test : cases)
    EXPECT_EQ(FindHostProgram(test.name, folders), test.found) << test.name;
  // A path is taken as it is; it must be an executable file.
  EXPECT_EQ(FindHostProgram((two / "lower").string(), {}), two / "lower");
  EXPECT_EQ(FindHostProgram((one / "plain").string(), {}), std::nullopt);
  EXPECT_EQ(FindHostProgram(one.string(), {}), std::nullopt);
}

TEST(HostPrograms, RelativeAndEmptyPathEntriesAreLeftOut) {
  const char* old = std::getenv("PATH");
  std::string saved = old ? old : "";
  setenv("PATH", "bin::/usr/local/bin:.:/usr/bin", 1);
  EXPECT_EQ(HostPathFolders(), (std::vector<fs::path>{"/usr/local/bin", "/usr/bin"}));
  unsetenv("PATH");
  EXPECT_EQ(HostPathFolders(), (std::vector<fs::path>{"/usr/bin", "/bin"}));
  setenv("PATH", saved.c_str(), 1);
}

TEST(HostPrograms, RunFedAndReadWithTheirExitStatus) {
  Session s;
  // Much more than a pipe holds both ways: neither side may wait on the other.
  std::string text(1 << 20, 'x');
  for (std::size_t i = 0; i < text.size(); i += 97) text[i] = '\n';
  HostProcess copy;
  copy.arguments = {"cat"};
  copy.input = HostProcess::Input::kText;
  copy.inputText = text;
  copy.output = HostProcess::Output::kCapture;
  HostResult copied = RunHostProcess(copy);
  EXPECT_TRUE(copied.started);
  EXPECT_EQ(copied.code, 0);
  EXPECT_EQ(copied.output, text);

  // A program that stops reading early does not end this one.
  HostProcess head;
  head.arguments = {"Head", "-c", "3"};
  head.input = HostProcess::Input::kText;
  head.inputText = text;
  head.output = HostProcess::Output::kCapture;
  HostResult headed = RunHostProcess(head);
  EXPECT_EQ(headed.code, 0);
  EXPECT_EQ(headed.output, text.substr(0, 3));

  struct Case {
    std::vector<std::string> arguments;
    bool started;
    int code;
  } cases[] = {
      {{"sh", "-c", "exit 7"}, true, 7},
      {{"sh", "-c", "kill -TERM $$"}, true, 128 + SIGTERM},
      {{"gibtsnicht-velkora"}, false, -1},
      {{}, false, -1},
  };
  for (const Case& test : cases) {
    HostProcess process;
    process.arguments = test.arguments;
    process.input = HostProcess::Input::kNull;
    HostResult run = RunHostProcess(process);
    EXPECT_EQ(run.started, test.started) << testing::PrintToString(test.arguments);
    EXPECT_EQ(run.code, test.code) << testing::PrintToString(test.arguments);
  }

  // Output into a file, the environment replaced.
  HostProcess show;
  show.arguments = {"sh", "-c", "echo \"$EINS\"; echo \"$HOME\""};
  show.environment = std::vector<std::string>{"EINS=1"};
  show.output = HostProcess::Output::kFile;
  show.outputFile = (s.Folder() / "out.txt").string();
  EXPECT_EQ(RunHostProcess(show).code, 0);
  EXPECT_EQ(s.ReadFile("out.txt"), "1\n\n");
}

// A process of its own that runs a slow child and receives a signal meanwhile: its handler
// must end the child and remove the temporary files before the process dies.
TEST(HostPrograms, ASignalEndsTheChildrenAndRemovesTheTemporaries) {
  Session s;
  WriteScript(s.Folder() / "slow", "echo $$ > \"$1\"\nexec sleep 30\n");
  // One that does not end on SIGTERM: it gets SIGKILL after a second.
  WriteScript(s.Folder() / "stubborn",
              "trap '' TERM\necho $$ > \"$1\"\nwhile :; do sleep 1; done\n");
  fs::create_directory(s.Folder() / "velkora-disk-test");
  std::ofstream(s.Folder() / "velkora-disk-test/disk01.img") << "image";
  std::ofstream(s.Folder() / "VA004D17.$$$") << "half";
  for (const char* program : {"slow", "stubborn"}) {
    SCOPED_TRACE(program);
    fs::path pidFile = s.Folder() / (std::string(program) + ".pid");
    auto start = std::chrono::steady_clock::now();
    pid_t test = fork();
    ASSERT_GE(test, 0);
    if (test == 0) {
      struct sigaction action {};
      action.sa_handler = [](int signal) {
        CleanUpHostFromSignal();
        std::signal(signal, SIG_DFL);
        raise(signal);
      };
      sigaction(SIGTERM, &action, nullptr);
      RegisterTemporaryPath(s.Folder() / "velkora-disk-test");
      RegisterTemporaryPath(s.Folder() / "VA004D17.$$$");
      HostProcess process;
      process.arguments = {(s.Folder() / program).string(), pidFile.string()};
      process.input = HostProcess::Input::kNull;
      RunHostProcess(process);
      _exit(0);
    }
    pid_t child = PidFrom(pidFile);
    ASSERT_GT(child, 0);
    EXPECT_TRUE(Alive(child));
    kill(test, SIGTERM);
    int status = 0;
    waitpid(test, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    // The child was waited for: it is gone, not a zombie of init's.
    EXPECT_FALSE(Alive(child));
    EXPECT_FALSE(fs::exists(s.Folder() / "velkora-disk-test"));
    EXPECT_FALSE(fs::exists(s.Folder() / "VA004D17.$$$"));
  }
}

TEST(HostPrograms, TheNormalEndRemovesWhatIsStillRegistered) {
  Session s;
  fs::create_directory(s.Folder() / "velkora-disk-rest");
  std::ofstream(s.Folder() / "velkora-disk-rest/a") << "a";
  std::ofstream(s.Folder() / "kept") << "b";
  pid_t test = fork();
  ASSERT_GE(test, 0);
  if (test == 0) {
    RegisterTemporaryPath(s.Folder() / "velkora-disk-rest");
    int kept = RegisterTemporaryPath(s.Folder() / "kept");
    ForgetTemporaryPath(kept);
    std::exit(0);
  }
  int status = 0;
  waitpid(test, &status, 0);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_FALSE(fs::exists(s.Folder() / "velkora-disk-rest"));
  EXPECT_TRUE(fs::exists(s.Folder() / "kept"));
}

}  // namespace
