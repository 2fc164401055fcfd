#pragma once
// The real programs in tmux: one tmux server of its own per test (its socket in the test's
// temporary folder), one pane of 80x25 in it that runs a short shell script in that folder. The
// script records the terminal's modes, starts the programs one after the other with the TERM
// asked for, reports each exit status, reports whether the modes came back, and keeps the pane
// open. Every tmux call and every wait is bounded, so that no test can hang.
#include <gtest/gtest.h>

#include "host_tools.h"
#include <sys/types.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// One program the pane runs: a program of the build folder (velkora-setup, velkora-view) with
// its arguments; its exit status is shown as "<statusName>=<n>" once it has ended.
struct PaneProgram {
  std::string name = "velkora-setup";
  std::vector<std::string> arguments;
  std::string statusName = "STATUS";
};

class TmuxTerminal {
 public:
  // Colours of one cell as 256-colour indices (-1 the terminal's default, -2 a cell that the
  // capture does not reach): foreground, background.
  using Colour = std::pair<int, int>;
  using ColourGrid = std::array<std::array<Colour, 80>, 25>;

  // True when tmux is on the PATH; the tests skip themselves otherwise.
  static bool Available();

  // Makes the program folder; nothing runs yet.
  TmuxTerminal();
  // Ends whatever still runs in the pane, the server, and removes the folder.
  ~TmuxTerminal();
  TmuxTerminal(const TmuxTerminal&) = delete;
  TmuxTerminal& operator=(const TmuxTerminal&) = delete;

  const std::filesystem::path& Folder() const { return folder_; }
  void WriteFile(const std::string& name, const std::string& bytes) const;
  std::string ReadFile(const std::string& name) const;
  bool FileExists(const std::string& name) const;

  // Shell commands that each program's own shell runs right before the program starts
  // ("ulimit -f 1", "cd /another/folder"); set before Start.
  void RunBefore(const std::string& shellCommands) { before_ = shellCommands; }
  // Starts the pane's script with velkora-setup alone, or with the programs given in order.
  void Start(const std::string& term = "tmux-256color");
  void Start(const std::vector<PaneProgram>& programs, const std::string& term = "tmux-256color");

  // Once the introduction asks its question: the answer (J or j), and the main menu is shown.
  void OpenMainMenu(const std::string& answer = "j");

  // Keys as tmux names, separated by blanks ("F2", "Enter Enter", "C-Left", "-l ä").
  void Keys(const std::string& keyNames);
  // Text typed as it stands (UTF-8), one send-keys -l.
  void Literal(const std::string& utf8);
  // Raw bytes as hex pairs separated by blanks ("1b 4f 48").
  void Bytes(const std::string& hexBytes);
  // Text pasted in one piece through a tmux buffer.
  void Paste(const std::string& utf8);
  // Resizes the window.
  void Resize(int columns, int rows);
  // From now on, every byte the pane's program writes to the terminal is appended to the file
  // name in the folder, as the terminal received it.
  void RecordOutput(const std::string& name);
  // Sends the signal to the running program (the last one started by the script); false when
  // there is none.
  bool Signal(int signal);
  // Closes the window as a dealer does: the session killed (or the whole server), so that the
  // terminal's side of the pty goes away. Then waits for the program to be gone; false when it
  // still runs after the wait.
  bool CloseWindow(bool wholeServer = false);

  // The screen: 25 rows without trailing blanks; one row (1 to 25); all rows joined with '\n'.
  std::vector<std::string> Rows();
  // Every row of a window of any size, without trailing blanks.
  std::vector<std::string> AllRows();
  std::string Row(int row);
  std::string Screen();
  // The colours of every cell, and of one cell (row and column from 1).
  ColourGrid Colours();
  Colour Colours(int row, int column);
  // The cursor as the program left it, counted from 1 like the system's screens.
  std::pair<int, int> Cursor();
  // A tmux format of the pane ("#{alternate_on}").
  std::string Query(const std::string& format);
  // The bells the pane has rung, counted through tmux's alert-bell hook.
  int Bells() const;

  // Polls until the condition holds or the limit has passed; the result of the last look.
  bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit = kWait);
  bool WaitForText(const std::string& text, std::chrono::milliseconds limit = kWait);
  bool WaitForRow(int row, const std::string& text, std::chrono::milliseconds limit = kWait);
  bool WaitForCursor(int row, int column, std::chrono::milliseconds limit = kWait);
  // The bell count once it has reached expected, or after the limit (tmux's hook runs a moment
  // after the bell).
  int BellsAfterWaiting(int expected, std::chrono::milliseconds limit = kWait);

  // The process id of the running program (the last one started), 0 before it has started.
  pid_t ProgramPid() const;
  // True once the script has run past its last program.
  bool Ended();
  bool WaitForEnd(std::chrono::milliseconds limit = kWait);
  // The exit status of the last program, -1 while it runs.
  int ExitStatus() const;
  // After the last program has gone: its exit status, the shell's screen back, the terminal's
  // modes as before, the cursor shown.
  void ExpectTerminalGivenBack(int status);

  static constexpr std::chrono::milliseconds kWait{10000};

 private:
  std::string Tmux(const std::vector<std::string>& arguments) const;

  std::filesystem::path folder_;
  std::string before_ = ":";
  std::string socket_;
  pid_t panePid_ = 0;
};


// Skips the test where tmux is missing.
#define SKIP_WITHOUT_TMUX()                                                       \
  do {                                                                            \
    REQUIRE_OR_SKIP(TmuxTerminal::Available(), "tmux (Debian package tmux)");    \
  } while (0)

// A whole parameter file (190 values and the end marker) with TargetDrive and EditorCommand set
// and every other value empty.
std::string ParameterFile(const std::string& drive, const std::string& editor);

// F3 on the demo catalogue from the introduction on: J, F3, both questions J, no comparison
// table, RETURN at each diskette prompt (the diskette numbers asked for in order), up to the last
// question.
void RunDemoBuildToTheLastQuestion(TmuxTerminal& terminal, const std::vector<int>& diskettes);
