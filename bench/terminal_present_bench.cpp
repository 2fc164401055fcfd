// Cost of TerminalDisplay::Present on a pseudo-terminal of 80x25: with nothing changed (the case
// of every key wait), one cell changed (typing in a field) and the whole screen changed (a new
// screen). The parent drains the terminal's output so that the child never blocks on it.
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/session/terminal_run.h"
#include "platform/console/video.h"

namespace {

using Clock = std::chrono::steady_clock;

double MicrosecondsPerPresent(TerminalDisplay& terminal, int rounds, void (*change)(int)) {
  auto start = Clock::now();
  for (int i = 0; i < rounds; ++i) {
    change(i);
    terminal.Present(Video());
  }
  std::chrono::duration<double, std::micro> spent = Clock::now() - start;
  return spent.count() / rounds;
}

void NoChange(int) {}

void OneCell(int i) {
  WriteTextAttr(12, 40, std::string(1, static_cast<char>('A' + i % 26)), 0x1E);
}

void WholeScreen(int i) {
  SetColour(i % 16, (i / 16) % 8);
  ClearScreen();
  for (int row = 1; row <= kScreenRows; ++row)
    WriteTextAttr(row, 1, std::string(80, static_cast<char>(176 + (row + i) % 48)),
                  (row + i) & 0xFF);
}

int RunChild(int report) {
  auto terminal = OpenRunTerminal();
  if (!terminal) return 2;
  WholeScreen(0);
  terminal->Present(Video());
  double unchanged = MicrosecondsPerPresent(*terminal, 100000, NoChange);
  double oneCell = MicrosecondsPerPresent(*terminal, 2000, OneCell);
  double whole = MicrosecondsPerPresent(*terminal, 300, WholeScreen);
  terminal->Restore();
  char text[256];
  int length = std::snprintf(text, sizeof text,
                             "Present, nothing changed: %8.3f us\n"
                             "Present, one cell:        %8.3f us\n"
                             "Present, whole screen:    %8.3f us\n",
                             unchanged, oneCell, whole);
  if (write(report, text, static_cast<std::size_t>(length)) < 0) return 3;
  return 0;
}

}  // namespace

int main() {
  int results[2];
  if (pipe(results) != 0) return 1;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  pid_t child = forkpty(&master, nullptr, nullptr, &size);
  if (child < 0) {
    std::perror("forkpty");
    return 1;
  }
  if (child == 0) {
    close(results[0]);
    setenv("TERM", "xterm-256color", 1);
    std::_Exit(RunChild(results[1]));
  }
  close(results[1]);
  std::size_t drained = 0;
  char buffer[65536];
  for (;;) {
    pollfd watched{master, POLLIN, 0};
    if (poll(&watched, 1, 1000) <= 0) {
      int status = 0;
      if (waitpid(child, &status, WNOHANG) == child) break;
      continue;
    }
    ssize_t count = read(master, buffer, sizeof buffer);
    if (count <= 0) break;
    drained += static_cast<std::size_t>(count);
  }
  int status = 0;
  waitpid(child, &status, 0);
  std::string report;
  ssize_t count;
  while ((count = read(results[0], buffer, sizeof buffer)) > 0)
    report.append(buffer, static_cast<std::size_t>(count));
  std::fputs(report.c_str(), stdout);
  std::printf("terminal output: %zu bytes, child status %d\n", drained,
              WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  return report.empty() ? 1 : 0;
}
