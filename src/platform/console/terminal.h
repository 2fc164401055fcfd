#pragma once
// The real terminal through ncursesw: shows video memory (code page 437 glyphs, PC colours) and
// decodes keys into BIOS pairs. It restores the terminal on every way out; the run's signal
// handlers give it back through terminal_hooks.h.
#include <memory>
#include <string>

#include "platform/console/display.h"
#include "platform/console/keyboard.h"

class TerminalDisplay : public Display, public KeySource {
 public:
  virtual ~TerminalDisplay() = default;
  // Leaves the alternate screen and restores the terminal modes; safe to call twice.
  virtual void Restore() = 0;
};

// Takes over the terminal on standard input and output; nullptr when there is none.
std::unique_ptr<TerminalDisplay> OpenTerminal();
// Why OpenTerminal gave none, in German (UTF-8), for the message on standard error: no terminal
// at all, TERM not set, a terminal type this machine has no description of, or one that cannot
// address the cursor.
std::string WhyNoTerminal();
// A call of the terminal's set-up that failed for a cause of its own (pipe() out of
// descriptors), which WhyNoTerminal then names instead of the terminal.
void NoteTerminalSetupFailure(const char* call, int cause);

