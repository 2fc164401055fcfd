/*
 * Holds the state that signal handlers share with the ordinary run, and the calls a handler makes
 * on it. To report an event, a handler sets a flag and then writes a byte into the wake pipe, so
 * whoever waits on the pipe finds the flag already set. To give the terminal back, it writes the
 * stored reset sequence and restores the saved settings.
 */
#include "platform/console/terminal_state.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace terminal_state {

volatile std::sig_atomic_t taken = 0;
volatile std::sig_atomic_t windowChanged = 0;
volatile std::sig_atomic_t continued = 0;
int wakePipe[2] = {-1, -1};
std::array<char, 512> resetSequence{};
std::size_t resetLength = 0;
struct termios savedTermios {};
bool haveSavedTermios = false;
TerminalHooks hooks;

void SetResetSequence(std::string_view reset) {
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  // A reset longer than the 512 bytes of the buffer is cut there.
  resetLength = std::min(reset.size(), resetSequence.size());
  std::memcpy(resetSequence.data(), reset.data(), resetLength);
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace terminal_state

using namespace terminal_state;

namespace {

void WakeUp() {
  char byte = 'w';
  if (wakePipe[1] >= 0 && write(wakePipe[1], &byte, 1) < 0) {
    // A full pipe already holds a wake-up.
  }
}

}  // namespace

void SetTerminalHooks(const TerminalHooks& newHooks) {
  hooks = newHooks;
}

// Only write(2) and tcsetattr(3).
void GiveBackTerminalFromSignal() {
  if (!taken) return;
  // Cleared before the work, so a second signal arriving meanwhile finds nothing left to do.
  taken = 0;
  std::size_t done = 0;
  while (done < resetLength) {
    ssize_t written = write(STDOUT_FILENO, resetSequence.data() + done, resetLength - done);
    if (written <= 0) break;
    done += static_cast<std::size_t>(written);
  }
  if (haveSavedTermios) tcsetattr(STDIN_FILENO, TCSANOW, &savedTermios);
}

void NoteWindowChangeFromSignal() {
  windowChanged = 1;
  WakeUp();
}

void NoteContinuedFromSignal() {
  continued = 1;
  WakeUp();
}
