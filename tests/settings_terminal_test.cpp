// F2 in a real terminal: the program in tmux at 80x25, keys sent as a user types them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Makes text one word for the shell. Between single quotes only the quote itself is special, so
// each one closes the string, adds an escaped quote and opens it again: it's becomes 'it'\''s'. A
// result may be quoted again, one layer for each parser that will strip one.
std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// A command that can't be started yields an empty string, just like one that prints nothing, so
// callers can't tell the two apart.
std::string Output(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    std::size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, count);
    pclose(pipe);
  }
  return out;
}

// One velkora-setup in its own tmux server, started in a fresh program folder. Bells are counted
// through tmux's alert-bell hook.
class TmuxProgram {
 public:
  explicit TmuxProgram(const std::string& parameterFile) {
    static int counter = 0;
    std::string tag = std::to_string(getpid()) + "-" + std::to_string(++counter);
    folder_ = fs::temp_directory_path() / ("velkora-f2-tmux-" + tag);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    std::ofstream(folder_ / "VA004D17.DAT", std::ios::binary) << parameterFile;
    tmux_ = "tmux -L " + Quoted("velkora-f2-" + tag) + " -f /dev/null ";
    std::string bells = (folder_ / "bells").string();
    // exec replaces the shell, so the pane's process is the program itself.
    std::string program = "cd " + Quoted(folder_.string()) + " && TERM=tmux-256color exec " +
                          Quoted(std::string(VELKORA_BINARY_DIR) + "/velkora-setup");
    // The pane starts with a placeholder so that the size and options hold before the program.
    Run("new-session -d -x 80 -y 25 -s f2 'sleep 600' \\; set -g status off \\; "
        "set -g remain-on-exit on \\; set -g bell-action any \\; set-hook -g alert-bell " +
        Quoted("run-shell " + Quoted("echo >> " + Quoted(bells))));
    // -k ends the sleeping placeholder; without it tmux refuses to respawn a pane that is still
    // running.
    Run("respawn-pane -k -t f2 " + Quoted(program));
  }
  ~TmuxProgram() {
    Run("kill-server");
    std::error_code error;
    fs::remove_all(folder_, error);
  }
  TmuxProgram(const TmuxProgram&) = delete;
  TmuxProgram& operator=(const TmuxProgram&) = delete;

  // keys goes in unquoted: the shell splits it at the spaces and tmux looks up each word as a key,
  // so "c Enter" is two presses.
  void Send(const std::string& keys) { Run("send-keys -t f2 " + keys); }
  // Rows count from 1 and come without trailing blanks; a row below the captured text gives an
  // empty string. Each call takes a new capture, so two calls may see different screens.
  std::string Row(int row) const {
    std::string screen = Output(tmux_ + "capture-pane -p -t f2 2>/dev/null");
    std::size_t start = 0;
    for (int i = 1; i < row && start != std::string::npos; ++i) {
      start = screen.find('\n', start);
      if (start != std::string::npos) ++start;
    }
    if (start == std::string::npos) return "";
    std::string line = screen.substr(start, screen.find('\n', start) - start);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
  }
  // The cursor as (row, column) from 1 on.
  std::pair<int, int> Cursor() const {
    std::string text = Output(tmux_ + "display -p -t f2 '#{cursor_y} #{cursor_x}' 2>/dev/null");
    int y = -1, x = -1;
    std::sscanf(text.c_str(), "%d %d", &y, &x);
    // tmux counts from 0. If the query fails, the -1 defaults give (0, 0), which no real cursor
    // position equals.
    return {y + 1, x + 1};
  }
  bool Dead() const { return Output(tmux_ + "display -p -t f2 '#{pane_dead}' 2>/dev/null") == "1\n"; }
  // The hook appends one newline per bell, so newlines are bells; before the first one the file is
  // absent and the count is 0.
  int Bells() const {
    std::ifstream in(folder_ / "bells");
    return static_cast<int>(std::count(std::istreambuf_iterator<char>(in), {}, '\n'));
  }
  std::string File(const std::string& name) const {
    std::ifstream in(folder_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Waits until the condition holds, at most a few seconds; the program answers in milliseconds.
  template <typename Condition>
  bool Await(Condition condition) const {
    // 250 pauses of 20 ms make about 5 seconds, plus the time the condition itself takes; it is
    // checked once more after the last pause.
    for (int i = 0; i < 250; ++i) {
      if (condition()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return condition();
  }

 private:
  void Run(const std::string& arguments) const {
    std::string command = tmux_ + arguments + " >/dev/null 2>&1";
    // A failed tmux command is not reported here; it shows when a later Await runs out.
    if (std::system(command.c_str()) != 0) return;
  }

  fs::path folder_;
  std::string tmux_;
};

bool HaveTmux() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

// 33 characters long, so the field behind it starts at column 34.
constexpr const char* kDriveLabel = "  Ziel-Diskettenlaufwerk (A/B) : ";
constexpr const char* kMenuRow10 = "              (F 6) = VELKORA.MEN -Rubriken-/Dateienmenü /Editor: ";

TEST(SettingsInTerminal, RefusesCTakesBAndStoresTheEditorCommandInCapitals) {
  if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed";
  TmuxProgram program("A:\r\nEDIT\r\n");
  ASSERT_TRUE(program.Await([&] { return program.Row(22).find("(J/N)") != std::string::npos; }));
  program.Send("j");
  ASSERT_TRUE(program.Await([&] { return program.Row(10) == std::string(kMenuRow10) + "EDIT"; }));

  program.Send("F2");
  ASSERT_TRUE(program.Await([&] { return program.Row(5) == std::string(kDriveLabel) + "A"; }));
  program.Send("c Enter");
  // A beep, and the C stays in the field, which is edited again.
  ASSERT_TRUE(program.Await([&] { return program.Bells() == 1; }));
  EXPECT_EQ(program.Row(5), std::string(kDriveLabel) + "C");
  EXPECT_EQ(program.Cursor(), std::make_pair(5, 34));
  program.Send("b Enter");
  ASSERT_TRUE(program.Await([&] { return program.Cursor() == std::make_pair(7, 38); }));
  // The cursor stands behind the four letters of EDIT (34 + 4 = 38), yet the first letter typed
  // replaces the old command instead of adding to it.
  program.Send("n a n o Enter");
  ASSERT_TRUE(program.Await([&] { return program.Row(10) == std::string(kMenuRow10) + "NANO"; }))
      << program.Row(10);

  // Second pass: B: shows as B; the word moves arrive; Left and a letter insert before the
  // command's last character.
  program.Send("F2");
  ASSERT_TRUE(program.Await([&] { return program.Row(5) == std::string(kDriveLabel) + "B"; }));
  program.Send("Enter");
  ASSERT_TRUE(program.Await([&] { return program.Cursor() == std::make_pair(7, 38); }));
  program.Send("C-Left");
  ASSERT_TRUE(program.Await([&] { return program.Cursor() == std::make_pair(7, 34); }));
  program.Send("C-Right");
  ASSERT_TRUE(program.Await([&] { return program.Cursor() == std::make_pair(7, 38); }));
  // From column 38 Left goes to 37, before the O; the s is inserted there and stays small until
  // Enter takes the command over.
  program.Send("Left s");
  ASSERT_TRUE(program.Await([&] { return program.Row(7).ends_with(": NANsO"); })) << program.Row(7);
  program.Send("Enter");
  ASSERT_TRUE(program.Await([&] { return program.Row(10) == std::string(kMenuRow10) + "NANSO"; }));

  program.Send("Escape");
  ASSERT_TRUE(program.Await([&] { return program.Dead(); }));
  std::string saved = program.File("VA004D17.DAT");
  // 4 bytes for the drive line and 7 for the command line, each with its CR LF; what follows is
  // not compared.
  EXPECT_EQ(saved.substr(0, 11), "B:\r\nNANSO\r\n");
  // Over the whole run only the refused C may have beeped.
  EXPECT_EQ(program.Bells(), 1);
}

}  // namespace
