// The terminal's key input: raw bytes from standard input, decoded by KeyDecoder, so that Esc
// arrives at once and every terminal's sequences are known; and the wait for a key below what a
// host program left on the screen.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <stdexcept>

#include "platform/console/ncurses_display.h"
#include "platform/console/terminal_io.h"
#include "platform/console/terminal_state.h"
#include "platform/text/cp437.h"

using namespace terminal_state;

void NcursesDisplay::HoldHostScreen(std::string_view cp437Notice) {
  if (!open_ || !suspended_ || RunIsEnding()) return;
  std::string text = "\r\n";
  for (char c : cp437Notice) {
    if (c == '\r' || c == '\n') {
      text += c;
    } else {
      AppendUtf8(text, Cp437ToUnicode(static_cast<std::uint8_t>(c)));
    }
  }
  WriteToTerminal(text);
  // One key, read without echo; what the child left unread does not count, and the rest of a
  // key's sequence goes with it.
  struct termios modes = savedTermios;
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &modes);
  pollfd input{STDIN_FILENO, POLLIN, 0};
  char buffer[64];
  for (;;) {
    int ready = poll(&input, 1, -1);
    if (ready < 0 && errno == EINTR && !RunIsEnding()) continue;
    if (ready <= 0 || (input.revents & POLLIN) == 0) break;
    if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0) break;
    while (poll(&input, 1, kEscapeDelayMs) > 0 && (input.revents & POLLIN) &&
           read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
    break;
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &savedTermios);
}

// Waits at most timeoutMs (-1: without end) for bytes or a wake-up, and takes what came.
void NcursesDisplay::ReadInput(int timeoutMs) {
  std::array<pollfd, 2> watched{{{STDIN_FILENO, POLLIN, 0}, {wakePipe[0], POLLIN, 0}}};
  int ready = poll(watched.data(), watched.size(), timeoutMs);
  if (ready < 0) {
    if (errno == EINTR) {
      HandleWakeUps();
      return;
    }
    throw std::runtime_error("auf das Terminal kann nicht gewartet werden");
  }
  if (watched[1].revents & POLLIN) {
    windowChanged = 1;  // drained below in any case, so that poll never spins on a full pipe
    HandleWakeUps();
  }
  if (watched[0].revents & POLLIN) {
    char buffer[256];
    ssize_t count = read(STDIN_FILENO, buffer, sizeof buffer);
    if (count > 0) {
      decoder_.Feed(std::string_view(buffer, static_cast<std::size_t>(count)));
      lastInput_ = Clock::now();
      return;
    }
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) return;
    throw std::runtime_error("das Terminal ist nicht mehr da");
  }
  if (watched[0].revents & (POLLHUP | POLLERR | POLLNVAL))
    throw std::runtime_error("das Terminal ist nicht mehr da");
}

// The next decoded key; characters code page 437 lacks are refused with a beep here.
std::optional<Key> NcursesDisplay::TakeKey() {
  bool paused = Clock::now() - lastInput_ >= std::chrono::milliseconds(kEscapeDelayMs);
  while (auto decoded = decoder_.Next(paused)) {
    if (!decoded->refused) return decoded->key;
    Beep();
  }
  return std::nullopt;
}

Key NcursesDisplay::WaitForKey() {
  Call(hooks.beforeKeyWait);
  for (;;) {
    if (!tooSmall_) {
      if (auto key = TakeKey()) return *key;
    }
    int timeoutMs = -1;
    if (!tooSmall_ && decoder_.HoldsIncomplete()) {
      auto waited =
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastInput_);
      timeoutMs = std::max(0, kEscapeDelayMs - static_cast<int>(waited.count())) + 1;
    }
    ReadInput(timeoutMs);
  }
}

void NcursesDisplay::WaitUntilScreenSeen() {
  Call(hooks.beforeKeyWait);
  while (open_ && !suspended_ && tooSmall_) ReadInput(-1);
}

bool NcursesDisplay::PollKey(Key& key) {
  Call(hooks.beforeKeyWait);
  if (!open_ || suspended_) return false;
  ReadInput(0);
  if (tooSmall_) return false;
  auto typed = TakeKey();
  if (!typed) return false;
  key = *typed;
  return true;
}
