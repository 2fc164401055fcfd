/*
 * Asks the terminal for its size and its terminfo strings, and writes bytes to it with write().
 * tigetstr reads the current terminal's description, so terminfo must be loaded before either
 * lookup. Strings that bypass tputs need their padding marks removed first.
 */
#include "platform/console/terminal_io.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

std::optional<winsize> TrackedSize() {
  struct winsize size {};
  // A terminal that does not know its size may report 0, which counts as no answer.
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0)
    return std::nullopt;
  size.ws_row = std::min(size.ws_row, kMaxTerminalRows);
  size.ws_col = std::min(size.ws_col, kMaxTerminalColumns);
  return size;
}

std::string TerminalString(const char* capability) {
  char* value = tigetstr(capability);
  // tigetstr gives null for an absent capability and -1 for a name that is no string capability.
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return "";
  return value;
}

std::string RawTerminalString(const char* capability) {
  return WithoutPadding(TerminalString(capability));
}

// terminfo's padding: "$<", a number of milliseconds (digits, one decimal place), then "*"
// (per line affected) and "/" (mandatory) in any order, and ">".
std::string WithoutPadding(std::string_view terminfoString) {
  std::string result;
  std::size_t at = 0;
  while (at < terminfoString.size()) {
    if (terminfoString.compare(at, 2, "$<") == 0) {
      std::size_t end = at + 2;
      bool digits = false;
      while (end < terminfoString.size() &&
             ((terminfoString[end] >= '0' && terminfoString[end] <= '9') ||
              terminfoString[end] == '.' || terminfoString[end] == '*' ||
              terminfoString[end] == '/')) {
        digits = digits || (terminfoString[end] >= '0' && terminfoString[end] <= '9');
        ++end;
      }
      // "$<5*>" is skipped whole; "$<*>" has no digit, so it stays as literal text.
      if (digits && end < terminfoString.size() && terminfoString[end] == '>') {
        at = end + 1;
        continue;
      }
    }
    result += terminfoString[at++];
  }
  return result;
}

void WriteToTerminal(const std::string& bytes) {
  // Text still buffered in stdio must go out first to keep the order.
  std::fflush(stdout);
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t written = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    // Any other failure drops the remaining bytes without telling the caller.
    if (written <= 0) break;
    done += static_cast<std::size_t>(written);
  }
}
