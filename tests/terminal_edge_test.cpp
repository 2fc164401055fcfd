// The real velkora-setup in tmux at the edges of terminal use: the window shrinks below 80x25 and
// grows back during a screen and during the conversion; SIGTERM, SIGHUP and SIGINT arrive at a
// prompt and during the conversion; Esc leaves a field at once; a long paste lands in a field;
// characters that code page 437 lacks are typed and pasted. Skipped where tmux is missing.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string Quote(const std::string& word) {
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string Output(const std::string& command) {
  std::string output;
  if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
    char buffer[4096];
    std::size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, count);
    pclose(pipe);
  }
  return output;
}

std::string ParameterFile(const std::string& drive, const std::string& editor) {
  std::string text = drive + "\r\n" + editor + "\r\n";
  for (int line = 3; line <= 190; ++line) text += "\r\n";
  return text + "***ENDE***\r\n";
}

// One tmux server per test in the test's folder, one 80x25 pane that runs the program and then
// reports its exit status and the terminal's modes. Bells are counted through tmux's hook.
class TerminalEdge : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is missing";
    std::string pattern = (fs::temp_directory_path() / "velkora-edge-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    tmux_ = "timeout 10 tmux -u -f /dev/null -S " + Quote((folder_ / "tmux.sock").string());
  }
  void TearDown() override {
    if (folder_.empty()) return;
    if (pid_t pid = ProgramPid(); pid > 0 && !Ended()) kill(pid, SIGKILL);
    Output(tmux_ + " kill-server");
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  void WriteFile(const std::string& name, const std::string& bytes) {
    std::ofstream(folder_ / name, std::ios::binary) << bytes;
  }
  std::string ReadFile(const std::string& name) const {
    std::ifstream in(folder_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool FileExists(const std::string& name) const { return fs::exists(folder_ / name); }
  // A source text that takes the conversion seconds to read: 5000 lines of 800 KB of zeros
  // each, written as a sparse file that costs no disk space.
  void SlowSource(const std::string& name) {
    std::ofstream out(folder_ / name, std::ios::binary);
    for (std::uint64_t line = 1; line <= 5000; ++line) {
      out.seekp(static_cast<std::streamoff>(line * 800000 - 1));
      out.put('\r');
    }
  }

  void Start() {
    const std::string program = VELKORA_BINARY_DIR "/velkora-setup";
    std::ostringstream script;
    script << "ulimit -c 0\n"
           << "stty -g > stty.before\n"
           << "sh -c 'echo $$ > program.pid; exec env TERM=tmux-256color LANG=C.UTF-8 \"$1\"' sh "
           << Quote(program) << "\n"
           << "echo \"STATUS=$?\"\n"
           << "if [ \"$(stty -g)\" = \"$(cat stty.before)\" ]; then echo STTY-SAME; else echo "
              "STTY-CHANGED; fi\n"
           << "stty -a | tr ' ;' '\\n\\n' | grep -x -e '-\\{0,1\\}icanon' -e '-\\{0,1\\}echo' | "
              "tr '\\n' ' '; echo\n"
           << "echo PANE-DONE\n"
           << "exec sleep 60\n";
    WriteFile("run.sh", script.str());
    std::string bells = (folder_ / "bells").string();
    Tmux("new-session -d -x 80 -y 25 -s edge -c " + Quote(folder_.string()) +
         " 'sh ./run.sh' \\; set -g status off \\; set -g bell-action any \\; "
         "set -g visual-bell off \\; set-hook -g alert-bell " +
         Quote("run-shell " + Quote("echo >> " + Quote(bells))));
  }

  std::string Tmux(const std::string& arguments) { return Output(tmux_ + " " + arguments); }
  void Keys(const std::string& keyNames) { Tmux("send-keys -t edge " + keyNames); }
  void Paste(const std::string& utf8) {
    WriteFile("paste.buf", utf8);
    Tmux("load-buffer -b p " + Quote((folder_ / "paste.buf").string()) +
         " \\; paste-buffer -d -b p -t edge");
  }
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    std::istringstream text(Tmux("capture-pane -p -t edge"));
    for (std::string line; std::getline(text, line);) {
      line.erase(line.find_last_not_of(' ') + 1);
      rows.push_back(line);
    }
    rows.resize(25);
    return rows;
  }
  std::string Screen() {
    std::string text;
    for (const auto& row : Rows()) text += row + "\n";
    return text;
  }
  std::string Row(int row) { return Rows()[static_cast<std::size_t>(row - 1)]; }
  std::string Query(const std::string& format) {
    std::string value = Tmux("display-message -p -t edge " + Quote(format));
    while (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
  }
  std::pair<int, int> Cursor() {
    int y = -1, x = -1;
    std::sscanf(Query("#{cursor_y} #{cursor_x}").c_str(), "%d %d", &y, &x);
    return {y + 1, x + 1};
  }
  int Bells() {
    std::ifstream in(folder_ / "bells");
    return static_cast<int>(std::count(std::istreambuf_iterator<char>(in), {}, '\n'));
  }
  bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = 5000ms) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (condition()) return true;
      std::this_thread::sleep_for(10ms);
    }
    return condition();
  }
  bool WaitForText(const std::string& text, std::chrono::milliseconds limit = 5000ms) {
    return WaitFor([&] { return Screen().find(text) != std::string::npos; }, limit);
  }
  pid_t ProgramPid() const {
    std::ifstream file(folder_ / "program.pid");
    pid_t pid = 0;
    file >> pid;
    return pid;
  }
  bool Ended() { return Screen().find("PANE-DONE") != std::string::npos; }

  void ExpectTerminalGivenBack(const std::string& status) {
    ASSERT_TRUE(WaitForText("PANE-DONE", 10000ms)) << Screen();
    std::string screen = Screen();
    EXPECT_NE(screen.find("STATUS=" + status), std::string::npos) << screen;
    EXPECT_NE(screen.find("STTY-SAME"), std::string::npos) << screen;
    EXPECT_NE(screen.find("icanon echo"), std::string::npos) << screen;
    EXPECT_EQ(Query("#{alternate_on}"), "0") << "still on the alternate screen";
    EXPECT_EQ(Query("#{cursor_flag}"), "1") << "cursor left hidden";
  }

  // Start-up, J, F2: the cursor waits in the drive field.
  void OpenSettings() {
    Start();
    ASSERT_TRUE(WaitForText("(J/N)")) << Screen();
    Keys("j");
    ASSERT_TRUE(WaitForText("(F 1) = Anleitung")) << Screen();
    Keys("F2");
    ASSERT_TRUE(WaitForText("Ziel-Diskettenlaufwerk")) << Screen();
  }
  // Start-up, J, F3, J, J: the conversion has begun on the slow source.
  void StartSlowConversion() {
    SlowSource("LEER.TXT");
    Start();
    ASSERT_TRUE(WaitForText("(J/N)")) << Screen();
    Keys("j");
    ASSERT_TRUE(WaitForText("(F 1) = Anleitung")) << Screen();
    Keys("F3");
    ASSERT_TRUE(WaitForText("vorbereitet ? (J/N)")) << Screen();
    Keys("J");
    ASSERT_TRUE(WaitForText("fertig ? (J/N)")) << Screen();
    Keys("J");
    ASSERT_TRUE(WaitForText("QUELLE...[LEER.TXT]")) << Screen();
  }

  fs::path folder_;
  std::string tmux_;
};

const char* const kTooSmall =
    "Bitte das Terminal auf mindestens 80x25 Zeichen vergr\xC3\xB6\xC3\x9F";
const char* const kDriveRow = "  Ziel-Diskettenlaufwerk (A/B) : >A<";

TEST_F(TerminalEdge, ShrinkingDuringAScreenAndDuringTheConversionShowsAllOnceLargeAgain) {
  WriteFile("VA004D17.DAT", ParameterFile("A:", "VI"));
  OpenSettings();
  std::string before = Screen();
  Tmux("resize-window -t edge -x 79 -y 24");
  ASSERT_TRUE(WaitForText(kTooSmall)) << Screen();
  Tmux("resize-window -t edge -x 80 -y 25");
  ASSERT_TRUE(WaitFor([&] { return Screen() == before; })) << Screen();
  Keys("Enter Enter");
  ASSERT_TRUE(WaitForText("Editor: VI")) << Screen();
  Keys("Escape");
  ExpectTerminalGivenBack("0");

  // During the conversion: small until it has ended and waits at the next question.
  TearDown();
  SetUp();
  WriteFile("VA004D17.DAT", ParameterFile("A:", "VI"));
  StartSlowConversion();
  Tmux("resize-window -t edge -x 60 -y 20");
  ASSERT_TRUE(WaitForText(kTooSmall, 30000ms)) << Screen();
  Tmux("resize-window -t edge -x 80 -y 25");
  ASSERT_TRUE(WaitForText("              ( 2 ) = Ja, auf Drucker", 30000ms)) << Screen();
  EXPECT_EQ(Row(2), "So, die [.TXT] Dateien sind zu [.KAT] Dateien umgeformt...");
  EXPECT_EQ(Row(4),
            "M\xC3\xB6"
            "chten Sie eine Vergleichstabelle haben ?");
  EXPECT_EQ(ReadFile("001.KAT"), std::string(5000, '\xFF')) << "lines of zeros are empty records";
}

TEST_F(TerminalEdge, SignalsAtAPromptAndDuringTheConversionGiveTheTerminalBack) {
  struct Case {
    int signal;
    const char* status;
  };
  const Case kCases[] = {{SIGTERM, "143"}, {SIGHUP, "129"}, {SIGINT, "130"}};
  for (bool converting : {false, true}) {
    for (const Case& test : kCases) {
      SCOPED_TRACE(std::string(converting ? "during the conversion, " : "in a field, ") +
                   std::to_string(test.signal));
      TearDown();
      SetUp();
      WriteFile("VA004D17.DAT", ParameterFile("A:", "VI"));
      const std::string parameters = ReadFile("VA004D17.DAT");
      if (converting) {
        StartSlowConversion();
      } else {
        OpenSettings();
      }
      pid_t pid = ProgramPid();
      ASSERT_GT(pid, 0);
      ASSERT_EQ(kill(pid, test.signal), 0);
      ExpectTerminalGivenBack(test.status);
      EXPECT_EQ(ReadFile("VA004D17.DAT"), parameters) << "a signal saves nothing";
      EXPECT_FALSE(FileExists("001.KAT")) << "no KAT file half written";
    }
  }
}

TEST_F(TerminalEdge, EscapeLeavesAFieldWithoutDelay) {
  WriteFile("VA004D17.DAT", ParameterFile("A:", "VI"));
  OpenSettings();
  ASSERT_TRUE(WaitFor([&] { return Cursor().first == 5; })) << Screen();
  auto pressed = std::chrono::steady_clock::now();
  Keys("Escape");
  ASSERT_TRUE(WaitFor([&] { return Cursor().first == 7; }, 2000ms)) << Screen();
  // A terminal library's escape wait would be a second; the program's own is far shorter.
  EXPECT_LT(std::chrono::steady_clock::now() - pressed, 500ms);
  Keys("Escape");
  ASSERT_TRUE(WaitForText("(F 1) = Anleitung")) << Screen();
  Keys("Escape");
  ExpectTerminalGivenBack("0");
}

TEST_F(TerminalEdge, ALongPasteFillsTheFieldToItsWidthAndNothingSpillsOver) {
  WriteFile("VA004D17.DAT", ParameterFile("A:", ""));
  OpenSettings();
  Keys("Enter");
  ASSERT_TRUE(WaitFor([&] { return Cursor() == std::pair{7, 34}; })) << Screen();
  std::string paste;
  for (int i = 0; i < 4000; ++i) paste += static_cast<char>('a' + i % 26);
  Paste(paste);
  // A full field keeps its length: each further character takes the last cell, so the field
  // ends with the paste's last character; nothing is carried on into the menu.
  ASSERT_TRUE(WaitFor([&] { return Row(7).find(": abcdefgv") != std::string::npos; }, 10000ms))
      << Screen();
  std::this_thread::sleep_for(300ms);
  Keys("Enter");
  ASSERT_TRUE(WaitForText("/Editor: ABCDEFGV")) << Screen();
  std::this_thread::sleep_for(300ms);
  EXPECT_NE(Screen().find("(F 1) = Anleitung"), std::string::npos) << Screen();
  Keys("Escape");
  ExpectTerminalGivenBack("0");
  EXPECT_EQ(ReadFile("VA004D17.DAT").substr(0, 14), "A:\r\nABCDEFGV\r\n");
}

TEST_F(TerminalEdge, CharactersCodePage437LacksAreRefusedWithABeepWhetherTypedOrPasted) {
  WriteFile("VA004D17.DAT", ParameterFile("A:", ""));
  OpenSettings();
  Keys("Enter");
  ASSERT_TRUE(WaitFor([&] { return Cursor() == std::pair{7, 34}; })) << Screen();
  // Typed one by one: a, the euro sign, b, an emoji, c.
  Keys("-l a");
  Keys("-l \xE2\x82\xAC");
  Keys("-l b");
  Keys("-l \xF0\x9F\x98\x80");
  Keys("-l c");
  ASSERT_TRUE(WaitFor([&] { return Row(7).find(": abc") != std::string::npos; })) << Screen();
  ASSERT_TRUE(WaitFor([&] { return Bells() >= 2; })) << Bells();
  // Pasted: ä is code page 437, the Cyrillic letter and the CJK sign are not (one refused
  // character a paste, as tmux counts bells that arrive together once).
  Paste("\xC3\xA4\xD0\x96");
  ASSERT_TRUE(WaitFor([&] { return Row(7).find(": abc\xC3\xA4") != std::string::npos; }))
      << Screen();
  ASSERT_TRUE(WaitFor([&] { return Bells() >= 3; })) << Bells();
  Paste(
      "\xE4\xB8\xAD"
      "d");
  ASSERT_TRUE(WaitFor([&] {
    return Row(7).find(
               ": abc\xC3\xA4"
               "d") != std::string::npos;
  })) << Screen();
  ASSERT_TRUE(WaitFor([&] { return Bells() >= 4; })) << Bells();
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(Bells(), 4);
  Keys("Enter");
  ASSERT_TRUE(
      WaitForText("/Editor: ABC\xC3\x84"
                  "D"))
      << Screen();
  Keys("Escape");
  ExpectTerminalGivenBack("0");
  EXPECT_EQ(ReadFile("VA004D17.DAT").substr(0, 11),
            "A:\r\nABC\x8E"
            "D\r\n");
}

}  // namespace
