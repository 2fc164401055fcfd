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

// The next decoded key; characters code page 437 lacks are refused with a beep here. A mouse
// event is counted in the 80x25 picture wherever it stands, and queued beside its key.
std::optional<Key> NcursesDisplay::TakeKey() {
  bool paused = Clock::now() - lastInput_ >= std::chrono::milliseconds(kEscapeDelayMs);
  while (auto decoded = decoder_.Next(paused)) {
    if (decoded->mouse) {
      if (!mouseOn_) continue;  // a report from before reporting was turned off
      MouseEvent event = *decoded->mouse;
      event.row -= rowOffset_;
      event.column -= columnOffset_;
      if (event.row < 1 || event.row > kScreenRows || event.column < 1 ||
          event.column > kScreenColumns)
        event.row = event.column = 0;
      QueueMouseEvent(event);
      return decoded->key;
    }
    if (!decoded->standIn.empty()) QueueStandIn(decoded->standIn);
    if (!decoded->refused) return decoded->key;
    Beep();
  }
  return std::nullopt;
}

// How long the key wait may sleep: without end, unless a lone Esc or a sequence that has only
// begun waits for the input to pause.
int NcursesDisplay::InputTimeoutMs() const {
  if (!decoder_.HoldsIncomplete()) return -1;
  auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastInput_);
  return std::max(0, kEscapeDelayMs - static_cast<int>(waited.count())) + 1;
}

// While the screen cannot be seen, under the viewer's rule: keys are dropped as they come, and
// Esc, q and Ctrl-C end the program.
void NcursesDisplay::DropHiddenKeys() {
  // A notice shown before the program chose to drop keys (a window too small from the start)
  // is shown again with the keys.
  if (!noticeNamesKeys_) ShowTooSmall();
  while (auto key = TakeKey()) {
    if (*key == keys::kEscape || *key == keys::Char('q') || *key == keys::Char('Q') ||
        *key == keys::Char(3))
      throw EndWhileHidden();
  }
}

Key NcursesDisplay::WaitForKey() {
  Call(hooks.beforeKeyWait);
  for (;;) {
    if (!tooSmall_) {
      if (auto key = TakeKey()) return *key;
    } else if (HiddenKeysRule() == HiddenKeys::kDropped) {
      DropHiddenKeys();
    }
    bool dropping = tooSmall_ && HiddenKeysRule() == HiddenKeys::kDropped;
    ReadInput(!tooSmall_ || dropping ? InputTimeoutMs() : -1);
  }
}

void NcursesDisplay::WaitUntilScreenSeen() {
  Call(hooks.beforeKeyWait);
  bool dropping = HiddenKeysRule() == HiddenKeys::kDropped;
  while (open_ && !suspended_ && tooSmall_) {
    if (dropping) DropHiddenKeys();
    ReadInput(dropping ? InputTimeoutMs() : -1);
    if (dropping && tooSmall_) DropHiddenKeys();
  }
}

bool NcursesDisplay::PollKey(Key& key) {
  Call(hooks.beforeKeyWait);
  if (!open_ || suspended_) return false;
  ReadInput(0);
  if (tooSmall_) {
    if (HiddenKeysRule() == HiddenKeys::kDropped) DropHiddenKeys();
    return false;
  }
  auto typed = TakeKey();
  if (!typed) return false;
  key = *typed;
  return true;
}
