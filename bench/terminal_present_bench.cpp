// Cost of TerminalDisplay::Present on a pseudo-terminal of 80x25, for each terminal type named on
// the command line (tmux-256color and xterm-256color by default): the bytes of terminal output per
// character typed into a field and per cursor step in it, and the time of a present with nothing
// changed (the case of every key wait), one cell changed and the whole screen changed (a new
// screen). The parent drains the terminal's output, so that the child never blocks on it, and
// counts it between the child's marks.
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/console/video.h"
#include "platform/session/terminal_run.h"

namespace {

using Clock = std::chrono::steady_clock;

// The field typed into: yellow on magenta, as the set-up program's input fields.
constexpr int kFieldRow = 12, kFieldColumn = 20, kFieldWidth = 40, kFieldAttribute = 0x5E;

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

// A screen of the set-up program's kind: a frame, a title, a label and an empty field.
void FieldScreen() {
  SetColour(15, 1);
  ClearScreen();
  WriteTextAttr(1, 1, std::string(80, static_cast<char>(205)), 0x1F);
  WriteTextAttr(2, 30, "VELKORA Einstellungen", 0x1E);
  WriteTextAttr(kFieldRow, 2, "Firmenname:", 0x1F);
  WriteTextAttr(kFieldRow, kFieldColumn, std::string(kFieldWidth, ' '), kFieldAttribute);
  WriteTextAttr(25, 1, std::string(80, ' '), 0x70);
  WriteTextAttr(25, 2, "F1 Hilfe  ESC Ende", 0x70);
  SetCursorShape(CursorShape::kUnderline);
  Locate(kFieldRow, kFieldColumn);
}

// Tells the parent to count what reached the terminal so far, and waits until it has.
void Mark(int report, int ack) {
  if (write(report, "M", 1) != 1) std::_Exit(3);
  char byte = 0;
  if (read(ack, &byte, 1) != 1) std::_Exit(3);
}

int RunChild(int report, int ack) {
  auto terminal = OpenRunTerminal();
  if (!terminal) return 2;
  FieldScreen();
  terminal->Present(Video());
  Mark(report, ack);
  // Typing as the field editor does: the field rewritten, the cursor after the new character.
  std::string value(kFieldWidth, ' ');
  for (int i = 0; i < kFieldWidth; ++i) {
    value[static_cast<std::size_t>(i)] = static_cast<char>('a' + i % 26);
    WriteTextAttr(kFieldRow, kFieldColumn, value, kFieldAttribute);
    Locate(kFieldRow, kFieldColumn + std::min(i + 1, kFieldWidth - 1));
    terminal->Present(Video());
  }
  Mark(report, ack);
  for (int i = kFieldWidth - 1; i > 0; --i) {
    Locate(kFieldRow, kFieldColumn + i - 1);
    terminal->Present(Video());
  }
  Mark(report, ack);
  WholeScreen(0);
  terminal->Present(Video());
  double unchanged = MicrosecondsPerPresent(*terminal, 100000, NoChange);
  double oneCell = MicrosecondsPerPresent(*terminal, 2000, OneCell);
  double whole = MicrosecondsPerPresent(*terminal, 300, WholeScreen);
  terminal->Restore();
  char text[256];
  int length = std::snprintf(text, sizeof text,
                             "  Present, nothing changed:    %8.3f us\n"
                             "  Present, one cell:           %8.3f us\n"
                             "  Present, whole screen:       %8.3f us\n",
                             unchanged, oneCell, whole);
  if (write(report, text, static_cast<std::size_t>(length)) < 0) return 3;
  return 0;
}

// Reads what the terminal has for the parent until it stays quiet for a moment.
std::size_t Drain(int master, int quietMs) {
  std::size_t drained = 0;
  char buffer[65536];
  for (;;) {
    pollfd watched{master, POLLIN, 0};
    if (poll(&watched, 1, quietMs) <= 0) return drained;
    ssize_t count = read(master, buffer, sizeof buffer);
    if (count <= 0) return drained;
    drained += static_cast<std::size_t>(count);
  }
}

bool Measure(const char* term) {
  int results[2], acks[2];
  if (pipe(results) != 0 || pipe(acks) != 0) return false;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  pid_t child = forkpty(&master, nullptr, nullptr, &size);
  if (child < 0) {
    std::perror("forkpty");
    return false;
  }
  if (child == 0) {
    close(results[0]);
    close(acks[1]);
    setenv("TERM", term, 1);
    std::_Exit(RunChild(results[1], acks[0]));
  }
  close(results[1]);
  close(acks[0]);
  std::size_t drained = 0;
  std::vector<std::size_t> marks;
  std::string report;
  for (;;) {
    std::array<pollfd, 2> watched{{{master, POLLIN, 0}, {results[0], POLLIN, 0}}};
    if (poll(watched.data(), watched.size(), 1000) <= 0) {
      int status = 0;
      if (waitpid(child, &status, WNOHANG) == child) break;
      continue;
    }
    char buffer[65536];
    if (watched[0].revents & (POLLIN | POLLHUP)) {
      ssize_t count = read(master, buffer, sizeof buffer);
      if (count <= 0) break;
      drained += static_cast<std::size_t>(count);
    }
    if (watched[1].revents & (POLLIN | POLLHUP)) {
      ssize_t count = read(results[0], buffer, sizeof buffer);
      if (count <= 0) break;
      for (char c : std::string_view(buffer, static_cast<std::size_t>(count))) {
        if (c != 'M' || marks.size() >= 3) {
          report += c;
          continue;
        }
        drained += Drain(master, 100);
        marks.push_back(drained);
        if (write(acks[1], "A", 1) != 1) return false;
      }
    }
  }
  drained += Drain(master, 100);
  int status = 0;
  waitpid(child, &status, 0);
  char buffer[4096];
  ssize_t count;
  while ((count = read(results[0], buffer, sizeof buffer)) > 0)
    report.append(buffer, static_cast<std::size_t>(count));
  close(results[0]);
  close(acks[1]);
  close(master);
  std::printf("TERM=%s\n", term);
  if (marks.size() == 3) {
    std::printf("  typed character in a field: %6.1f bytes of terminal output\n",
                static_cast<double>(marks[1] - marks[0]) / kFieldWidth);
    std::printf("  cursor step in a field:      %6.1f bytes\n",
                static_cast<double>(marks[2] - marks[1]) / (kFieldWidth - 1));
    std::printf("  first screen:                %6zu bytes\n", marks[0]);
  }
  std::fputs(report.c_str(), stdout);
  std::printf("  terminal output: %zu bytes, child status %d\n", drained,
              WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  return marks.size() == 3 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<const char*> terms(argv + 1, argv + argc);
  if (terms.empty()) terms = {"tmux-256color", "xterm-256color"};
  bool good = true;
  for (const char* term : terms) good = Measure(term) && good;
  return good ? 0 : 1;
}
