/*
 * Drives a terminal program from a test by running tmux command lines and reading back what they
 * print. State comes from two places: captures of the pane, and small files that the pane's script
 * and a tmux hook write into the test's folder. The constructor makes the folder and the socket
 * path, and Start writes the script, launches it and keeps the pane's process id, without which no
 * signal is sent. Keys go out without waiting for their effect, so a test follows them with one of
 * the waits, which poll captures or files.
 */
#include "tmux_harness.h"

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A word for the pane's shell script, in single quotes.
std::string ShellWord(const std::string& word) {
  // Inside single quotes the shell expands nothing, so only the quote itself needs care: it closes
  // the word, adds an escaped quote and opens the word again. it's becomes 'it'\''s'.
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs a program with each argument quoted as one word and returns its standard output;
// standard input and error are /dev/null.
std::string Output(const std::vector<std::string>& arguments) {
  // The quoting also lets a lone ; reach tmux as an argument instead of ending the shell's
  // command. The exit status is dropped, so a command that fails shows only in empty or short
  // output.
  std::string line;
  for (const auto& argument : arguments) line += ShellWord(argument) + " ";
  line += "</dev/null 2>/dev/null";
  std::string output;
  if (FILE* pipe = popen(line.c_str(), "r")) {
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    pclose(pipe);
  }
  return output;
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

std::string WithoutTrailingBlanks(std::string line) {
  // For an empty or all-blank line the search gives npos, and npos + 1 wraps to 0, so the whole
  // line goes. "ab  " gives 1 and is cut from index 2.
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

// Whether the process belongs to the pane (tmux makes each pane a session of its own), so that
// no process of anybody else is ever signalled.
bool InPane(pid_t pid, pid_t panePid) {
  // getsid(0) would mean the test's own session, and kill treats 0 and negative ids as groups,
  // hence the checks above zero. For a process that has gone getsid gives -1, which matches no
  // pane.
  return pid > 0 && panePid > 0 && getsid(pid) == panePid;
}

// The name of the tmux session, used as the target of the later commands too; the session has one
// window with one pane.
const std::string kPane = "velkora";

}  // namespace

bool TmuxTerminal::Available() {
  return std::system("command -v tmux >/dev/null 2>&1") == 0;
}

TmuxTerminal::TmuxTerminal() {
  std::string pattern = (fs::temp_directory_path() / "velkora-tmux-XXXXXX").string();
  // mkdtemp writes the final name over the X's in the string itself. On failure folder_ stays
  // empty, which tells the destructor that there is nothing to end or remove.
  if (mkdtemp(pattern.data()) == nullptr) {
    ADD_FAILURE() << "no temporary folder: " << pattern;
    return;
  }
  folder_ = pattern;
  socket_ = (folder_ / "tmux.sock").string();
}

TmuxTerminal::~TmuxTerminal() {
  if (folder_.empty()) return;
  // The program is killed by its own id first, in case it has left the process group of the pane's
  // shell, which the negative id reaches next. The folder goes last, because program.pid and the
  // server's socket lie in it.
  if (pid_t pid = ProgramPid(); InPane(pid, panePid_)) kill(pid, SIGKILL);
  if (InPane(panePid_, panePid_)) kill(-panePid_, SIGKILL);
  Tmux({"kill-server"});
  // With an error code remove_all reports a failure instead of throwing out of the destructor.
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
}

// The socket keeps this server apart from any other, and /dev/null as configuration keeps the
// user's own settings out. After 10 seconds timeout ends the client, and the caller gets what was
// printed until then.
std::string TmuxTerminal::Tmux(const std::vector<std::string>& arguments) const {
  // Bounded, so that a stuck server cannot hang the test.
  std::vector<std::string> command = {"timeout", "10",        "tmux", "-u",
                                      "-f",      "/dev/null", "-S",   socket_};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return Output(command);
}

void TmuxTerminal::WriteFile(const std::string& name, const std::string& bytes) const {
  // The temporary stream closes at the end of the statement, so the file is complete before a
  // program that reads it is started.
  std::ofstream(folder_ / name, std::ios::binary) << bytes;
}

std::string TmuxTerminal::ReadFile(const std::string& name) const {
  std::ifstream in(folder_ / name, std::ios::binary);
  // A missing file reads as an empty string; FileExists tells the two apart.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool TmuxTerminal::FileExists(const std::string& name) const {
  return fs::exists(folder_ / name);
}

void TmuxTerminal::Start(const std::string& term) {
  Start({PaneProgram{}}, term);
}

void TmuxTerminal::Start(const std::vector<PaneProgram>& programs, const std::string& term) {
  std::ostringstream script;
  script << "ulimit -c 0\n"
         << "stty -g > stty.before\n";
  for (const PaneProgram& program : programs) {
    // Removing the old status keeps ExitStatus at -1 until this program has ended. The inner shell
    // writes its own id and then becomes env and the program through exec, so program.pid stays
    // right for signals. Its $1 is the text of RunBefore and $2 the TERM; after shift 2, "$@"
    // holds the program and its arguments.
    script << "rm -f program.status\n"
           << "sh -c 'echo $$ > program.pid; eval \"$1\"; term=$2; shift 2; "
              "exec env TERM=\"$term\" LANG=C.UTF-8 \"$@\"' sh "
           << ShellWord(before_) << " " << ShellWord(term) << " "
           << ShellWord(VELKORA_BINARY_DIR "/" + program.name);
    for (const auto& argument : program.arguments) script << " " << ShellWord(argument);
    // $? is saved at once, since the next echo would replace it. A program ended by a signal gives
    // 128 plus its number: SIGTERM, 15, gives 143. The screen line comes before the file, so
    // ExitStatus is certain only after PANE-DONE.
    script << "\nstatus=$?\n"
           << "echo \"" << program.statusName << "=$status\"\n"
           << "echo $status > program.status\n";
  }
  // The second command puts each word of stty -a on a line, keeps icanon and echo with or without
  // their minus, and joins them again: "icanon echo" in normal modes, "-icanon -echo" in raw ones.
  script << "if [ \"$(stty -g)\" = \"$(cat stty.before)\" ]; then echo STTY-SAME; else echo "
            "STTY-CHANGED; fi\n"
         << "stty -a | tr ' ;' '\\n\\n' | grep -x -e '-\\{0,1\\}icanon' -e '-\\{0,1\\}echo' | "
            "tr '\\n' ' '; echo\n"
         << "echo PANE-DONE\n"
         << "exec sleep 600\n";
  WriteFile("run.sh", script.str());
  // The pane begins with a placeholder, so that size and options hold before the script runs.
  const std::string bells = (folder_ / "bells").string();
  std::vector<std::string> commands = {"new-session", "-d", "-x",  "80", "-y",
                                       "25",          "-s", kPane, "-c", folder_.string(),
                                       "sleep 600"};
  // Without the status line all 25 rows belong to the pane. The hook adds one line to bells per
  // bell, and its command is quoted twice, inside for the shell and outside for tmux's own parser.
  // The respawn stands last, so the hook is in place before the first program runs.
  const std::vector<std::vector<std::string>> settings = {
      {"set", "-g", "status", "off"},
      {"set", "-g", "remain-on-exit", "on"},
      {"set", "-g", "bell-action", "any"},
      {"set", "-g", "visual-bell", "off"},
      {"set-hook", "-g", "alert-bell", "run-shell " + ShellWord("echo >> " + ShellWord(bells))},
      {"respawn-pane", "-k", "-t", kPane, "-c", folder_.string(), "sh ./run.sh"},
  };
  for (const auto& command : settings) {
    // A lone ; separates tmux commands, so one client call makes the session and applies
    // everything in order.
    commands.push_back(";");
    commands.insert(commands.end(), command.begin(), command.end());
  }
  Tmux(commands);
  std::string pid = Query("#{pane_pid}");
  // Asked after the respawn, which gave the pane a new process. An empty answer becomes 0, and
  // InPane refuses that.
  panePid_ = static_cast<pid_t>(std::atoi(pid.c_str()));
}

void TmuxTerminal::Keys(const std::string& keyNames) {
  std::vector<std::string> arguments = {"send-keys", "-t", kPane};
  // Blanks only separate the names and are not sent; text that contains blanks goes through
  // Literal.
  for (auto& word : Words(keyNames)) arguments.push_back(word);
  Tmux(arguments);
}

void TmuxTerminal::Literal(const std::string& utf8) {
  // With -l tmux types "Enter" as five letters instead of pressing the key.
  if (!utf8.empty()) Tmux({"send-keys", "-t", kPane, "-l", utf8});
}

void TmuxTerminal::Bytes(const std::string& hexBytes) {
  std::vector<std::string> arguments = {"send-keys", "-t", kPane, "-H"};
  for (auto& word : Words(hexBytes)) arguments.push_back(word);
  Tmux(arguments);
}

void TmuxTerminal::Paste(const std::string& utf8) {
  // The text travels in a file, clear of command-line quoting. Without -r, tmux pastes each LF as
  // CR, and -d drops the buffer afterwards.
  WriteFile("paste.buf", utf8);
  Tmux({"load-buffer", "-b", "p", (folder_ / "paste.buf").string(), ";", "paste-buffer", "-d", "-b",
        "p", "-t", kPane});
}

void TmuxTerminal::Resize(int columns, int rows) {
  Tmux({"resize-window", "-t", kPane, "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

void TmuxTerminal::RecordOutput(const std::string& name) {
  Tmux({"pipe-pane", "-O", "-t", kPane, "cat >> " + ShellWord((folder_ / name).string())});
}

void TmuxTerminal::OpenMainMenu(const std::string& answer) {
  // A failed assertion leaves only this function, so callers wrap the call in
  // ASSERT_NO_FATAL_FAILURE to stop as well.
  ASSERT_TRUE(WaitForText("(J/N)")) << Screen();
  Keys(answer);
  ASSERT_TRUE(WaitForText("(F 1) = Anleitung")) << Screen();
}

bool TmuxTerminal::Signal(int signal) {
  pid_t pid = ProgramPid();
  return InPane(pid, panePid_) && kill(pid, signal) == 0;
}

bool TmuxTerminal::CloseWindow(bool wholeServer) {
  // The id is read and checked while the session still exists; afterwards it only serves to watch
  // the process go.
  pid_t pid = ProgramPid();
  if (!InPane(pid, panePid_)) return false;
  Tmux(wholeServer ? std::vector<std::string>{"kill-server"}
                   : std::vector<std::string>{"kill-session", "-t", kPane});
  // Signal 0 delivers nothing and only tests for the process. ESRCH means it is gone; another
  // error, such as EPERM, would mean it still exists.
  return WaitFor([pid] { return kill(pid, 0) != 0 && errno == ESRCH; });
}

std::vector<std::string> TmuxTerminal::Rows() {
  std::vector<std::string> rows;
  std::istringstream text(Tmux({"capture-pane", "-p", "-t", kPane}));
  for (std::string line; std::getline(text, line);) rows.push_back(WithoutTrailingBlanks(line));
  // Row and the colour lookups count on 25 rows: a short or failed capture is filled up with empty
  // rows, and a taller window loses those below.
  rows.resize(25);
  return rows;
}

std::vector<std::string> TmuxTerminal::AllRows() {
  std::vector<std::string> rows;
  std::istringstream text(Tmux({"capture-pane", "-p", "-t", kPane}));
  for (std::string line; std::getline(text, line);) rows.push_back(WithoutTrailingBlanks(line));
  return rows;
}

std::string TmuxTerminal::Row(int row) {
  if (row < 1 || row > 25) return "";
  // Each call captures afresh, so two calls may see different screens; Rows gives all rows from
  // one moment.
  return Rows()[static_cast<std::size_t>(row - 1)];
}

std::string TmuxTerminal::Screen() {
  std::string text;
  for (const auto& row : Rows()) text += row + "\n";
  return text;
}

// Read from capture-pane -e, whose colour changes carry over from one line to the next.
TmuxTerminal::ColourGrid TmuxTerminal::Colours() {
  ColourGrid grid;
  // Cells the capture never reaches keep -2. The -N below keeps trailing blanks, so that their
  // background is recorded too.
  for (auto& row : grid) row.fill({-2, -2});
  std::string text = Tmux({"capture-pane", "-p", "-e", "-N", "-t", kPane});
  int foreground = -1, background = -1, y = 1, x = 1;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '\x1b' && i + 1 < text.size() && text[i + 1] == '[') {
      // Digits and semicolons are not in this set, so the first match ends the sequence. Only m
      // sets colours; the others are skipped without moving the column.
      std::size_t end = text.find_first_of("ABCDEFGHJKSTfmhlnsu", i + 2);
      if (end == std::string::npos) break;
      if (text[end] == 'm') {
        std::vector<int> numbers;
        std::istringstream parameters(text.substr(i + 2, end - i - 2));
        for (std::string number; std::getline(parameters, number, ';');)
          numbers.push_back(number.empty() ? 0 : std::atoi(number.c_str()));
        // A sequence without numbers, ESC [ m, means the same as 0, a full reset.
        if (numbers.empty()) numbers.push_back(0);
        for (std::size_t k = 0; k < numbers.size(); ++k) {
          int n = numbers[k];
          // 38;5;208 makes the foreground 208. The two extra numbers are skipped, or the 31 in
          // 48;5;31 would also be taken as a foreground of 1.
          if ((n == 38 || n == 48) && k + 2 < numbers.size() && numbers[k + 1] == 5) {
            (n == 38 ? foreground : background) = numbers[k + 2];
            k += 2;
          } else if (n == 0) {
            foreground = background = -1;
          } else if (n == 39) {
            foreground = -1;
          } else if (n == 49) {
            background = -1;
          } else if (n >= 30 && n <= 37) {
            foreground = n - 30;
          } else if (n >= 40 && n <= 47) {
            background = n - 40;
          } else if (n >= 90 && n <= 97) {
            // The bright colours follow the eight basic ones: 90 becomes 8 and 97 becomes 15.
            foreground = n - 90 + 8;
          } else if (n >= 100 && n <= 107) {
            background = n - 100 + 8;
          }
        }
      }
      i = end + 1;
      continue;
    }
    if (text[i] == '\n') {
      ++y;
      x = 1;
      ++i;
      continue;
    }
    if (y >= 1 && y <= 25 && x >= 1 && x <= 80)
      grid[static_cast<std::size_t>(y - 1)][static_cast<std::size_t>(x - 1)] = {foreground,
                                                                                background};
    ++x;
    // The bytes of the form 10xxxxxx continue a UTF-8 character, so ä, C3 A4, fills one cell and
    // not two. Every character counts as one column.
    ++i;
    while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
  }
  return grid;
}

TmuxTerminal::Colour TmuxTerminal::Colours(int row, int column) {
  if (row < 1 || row > 25 || column < 1 || column > 80) return {-2, -2};
  // One cell costs a whole capture; to compare many cells, take the grid once.
  return Colours()[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)];
}

std::pair<int, int> TmuxTerminal::Cursor() {
  // tmux counts from 0, so "0 0" becomes {1, 1}. Without an answer the -1 values stay and give {0,
  // 0}, which is no cell.
  int y = -1, x = -1;
  std::sscanf(Query("#{cursor_y} #{cursor_x}").c_str(), "%d %d", &y, &x);
  return {y + 1, x + 1};
}

std::string TmuxTerminal::Query(const std::string& format) {
  std::string value = Tmux({"display-message", "-p", "-t", kPane, format});
  while (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}

int TmuxTerminal::Bells() const {
  std::ifstream in(folder_ / "bells");
  // A missing file counts as 0, since the hook creates it at the first bell.
  return static_cast<int>(std::count(std::istreambuf_iterator<char>(in), {}, '\n'));
}

bool TmuxTerminal::WaitFor(const std::function<bool()>& condition,
                           std::chrono::milliseconds limit) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(15ms);
  }
  // The last look catches a condition that came true during the final sleep, and gives a limit of
  // 0 one try. A slow condition can overrun the limit, as the time is checked only between looks.
  return condition();
}

bool TmuxTerminal::WaitForText(const std::string& text, std::chrono::milliseconds limit) {
  // Rows are joined with '\n' after trimming, so a text may span rows, but blanks at the end of a
  // row are never found.
  return WaitFor([&] { return Screen().find(text) != std::string::npos; }, limit);
}

bool TmuxTerminal::WaitForRow(int row, const std::string& text, std::chrono::milliseconds limit) {
  return WaitFor([&] { return Row(row) == text; }, limit);
}

bool TmuxTerminal::WaitForCursor(int row, int column, std::chrono::milliseconds limit) {
  return WaitFor([&] { return Cursor() == std::pair{row, column}; }, limit);
}

int TmuxTerminal::BellsAfterWaiting(int expected, std::chrono::milliseconds limit) {
  // The result is left to the caller's comparison. With expected 0 the wait ends at once, so it
  // cannot prove that no bell follows.
  WaitFor([&] { return Bells() >= expected; }, limit);
  return Bells();
}

pid_t TmuxTerminal::ProgramPid() const {
  std::ifstream file(folder_ / "program.pid");
  pid_t pid = 0;
  // If the file is missing or still empty the read fails and leaves the 0 in place.
  file >> pid;
  return pid;
}

bool TmuxTerminal::Ended() {
  return Screen().find("PANE-DONE") != std::string::npos;
}

bool TmuxTerminal::WaitForEnd(std::chrono::milliseconds limit) {
  return WaitForText("PANE-DONE", limit);
}

int TmuxTerminal::ExitStatus() const {
  std::ifstream file(folder_ / "program.status");
  int status = -1;
  file >> status;
  return status;
}

void TmuxTerminal::ExpectTerminalGivenBack(int status) {
  // PANE-DONE is printed after the status and the modes, so one capture then holds them all.
  ASSERT_TRUE(WaitForEnd()) << Screen();
  std::string screen = Screen();
  EXPECT_NE(screen.find("STATUS=" + std::to_string(status)), std::string::npos) << screen;
  // The text STATUS=1 is also found in STATUS=143, so the exact number is compared through the
  // file.
  EXPECT_EQ(ExitStatus(), status);
  EXPECT_NE(screen.find("STTY-SAME"), std::string::npos) << screen;
  EXPECT_NE(screen.find("icanon echo"), std::string::npos) << screen;
  EXPECT_EQ(Query("#{alternate_on}"), "0") << "still on the alternate screen";
  EXPECT_EQ(Query("#{cursor_flag}"), "1") << "cursor left hidden";
}

std::string ParameterFile(const std::string& drive, const std::string& editor) {
  std::string text = drive + "\r\n" + editor + "\r\n";
  for (int line = 3; line <= 190; ++line) text += "\r\n";
  return text + "***ENDE***\r\n";
}

void RunDemoBuildToTheLastQuestion(TmuxTerminal& t, const std::vector<int>& diskettes) {
  ASSERT_NO_FATAL_FAILURE(t.OpenMainMenu("J"));
  t.Keys("F3");
  ASSERT_TRUE(t.WaitForText("Sind genügend formatierte Disketten vorbereitet ? (J/N)"))
      << t.Screen();
  t.Keys("J");
  ASSERT_TRUE(t.WaitForText("Sind alle Ihre Info- und Angebotsdateien fertig ? (J/N)"))
      << t.Screen();
  t.Keys("J");
  ASSERT_TRUE(t.WaitForText("Vergleichstabelle", 30000ms)) << t.Screen();
  t.Keys("0");
  for (int number : diskettes) {
    // The prompt, an empty row, and the cursor below it: this prompt, not an earlier one.
    const std::string prompt = "  Bitte die " + std::string(number < 10 ? " " : "") +
                               std::to_string(number) +
                               ". Diskette ins Laufwerk (A:) einlegen !!! (RETURN=START)";
    // With the cursor in row 12 the prompt must be row 10. Near the top the row number falls below
    // 1, and Row gives an empty string that cannot match.
    ASSERT_TRUE(t.WaitFor([&] { return t.Row(t.Cursor().first - 2) == prompt; }, 30000ms))
        << prompt << "\n"
        << t.Screen();
    t.Keys("Enter");
  }
  const std::string question = "  Soll VELKORA.EXE gleich aufgerufen werden ?  (J/N)";
  const std::string report = " zu diesem Aufbau";
  // The build's report, when it has notices (texts in no menu, say), a page at a time.
  for (;;) {
    // The report's text alone is not enough: its RETURN line must be there too, so that a page
    // still being drawn is not answered.
    ASSERT_TRUE(t.WaitFor(
        [&] {
          std::string screen = t.Screen();
          return screen.find(question) != std::string::npos ||
                 (screen.find(report) != std::string::npos &&
                  screen.find("  Weiter mit RETURN...") != std::string::npos);
        },
        60000ms))
        << t.Screen();
    const std::string page = t.Screen();
    if (page.find(question) != std::string::npos) break;
    t.Keys("Enter");
    // Waits until the page has changed; otherwise the next round could find the same page and send
    // a second RETURN.
    ASSERT_TRUE(t.WaitFor([&] { return t.Screen() != page; }, 30000ms)) << t.Screen();
  }
}
