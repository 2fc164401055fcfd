#pragma once
// The real terminal through ncursesw: shows video memory (code page 437 glyphs, PC colours) and
// decodes keys into BIOS pairs. It restores the terminal on every way out, signals included.
#include <functional>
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

// Runs a program's screens on the terminal: takes it over, installs it as display and key source,
// runs `run`, and gives the terminal back on every way out (an exception is reported on standard
// error with programName in front). Returns the exit status: 0 when `run` returned true, 1 when it
// returned false, threw, or there is no terminal.
int RunOnTerminal(const char* programName, const std::function<bool()>& run);

// The end of a run that printed on standard output (--help, --version): 0 when the text reached
// its reader, otherwise (a full disk, a closed file) the message and failureStatus.
int EndAfterPrinting(const char* programName, int failureStatus);
