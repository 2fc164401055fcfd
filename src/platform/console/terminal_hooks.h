#pragma once
// The seam between the terminal and the run that uses it. The terminal knows nothing of the run's
// signals, host programs or recovery file: the run registers hooks that the terminal calls at the
// points where those matter, and its signal handlers call the async-signal-safe functions below.

struct TerminalHooks {
  // The locale was just taken from the environment (localeSet: setlocale found it), before the
  // terminal forces a UTF-8 character type for its glyphs.
  void (*localeTaken)(bool localeSet) = nullptr;
  // Before ncurses starts, so that ncurses leaves the signals to the run: install its handlers.
  void (*opening)() = nullptr;
  // The terminal was given back (or could not be taken): remove them.
  void (*closed)() = nullptr;
  // A host program is about to get the terminal (before endwin), has it (after endwin), and has
  // given it back.
  void (*lending)() = nullptr;
  void (*lent)() = nullptr;
  void (*reclaimed)() = nullptr;
  // Before every key wait: the run may end here on a signal that was put off.
  void (*beforeKeyWait)() = nullptr;
  // Whether the run is ending on a signal that was put off: a wait for a key gives up.
  bool (*ending)() = nullptr;
};

// The hooks of the next and every later terminal; the default is none.
void SetTerminalHooks(const TerminalHooks& hooks);

// For signal handlers (async-signal-safe): gives the terminal back (modes, attributes, cursor,
// the normal screen) if it is taken; notes a changed window size; notes that the process goes on
// after a stop, so that the terminal is taken again and repainted at the next present or key wait.
void GiveBackTerminalFromSignal();
void NoteWindowChangeFromSignal();
void NoteContinuedFromSignal();
