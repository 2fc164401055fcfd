#pragma once
// What the terminal shares with signal handlers: plain data, set up before the handlers are
// installed, and the hooks of the run (see terminal_hooks.h).
#include <termios.h>

#include <array>
#include <csignal>
#include <cstddef>
#include <string_view>

#include "platform/console/terminal_hooks.h"

namespace terminal_state {

extern volatile std::sig_atomic_t taken;
extern volatile std::sig_atomic_t windowChanged;
extern volatile std::sig_atomic_t continued;  // SIGCONT came: take the terminal again, repaint
// Written to by a handler to wake the key wait.
extern int wakePipe[2];
// What a dying process writes to give the terminal back (see GiveBackTerminalFromSignal).
extern std::array<char, 512> resetSequence;
extern std::size_t resetLength;
// Replaces it with signals held off, so that a handler never writes a sequence half old, half
// new (the reset grows and shrinks while the run goes on: the mouse's reports on and off).
void SetResetSequence(std::string_view reset);
extern struct termios savedTermios;
extern bool haveSavedTermios;

extern TerminalHooks hooks;

// Calls a hook when the run registered one.
template <typename... Arguments>
void Call(void (*hook)(Arguments...), Arguments... arguments) {
  if (hook) hook(arguments...);
}
inline bool RunIsEnding() {
  return hooks.ending && hooks.ending();
}

}  // namespace terminal_state
