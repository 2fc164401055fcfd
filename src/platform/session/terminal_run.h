#pragma once
// A program's run on the real terminal: the terminal taken with the run's signals and the F6
// editor's character set, the screens run, the terminal given back on every way out.
#include <functional>
#include <memory>

#include "platform/console/terminal.h"

// OpenTerminal with the run's hooks: its signal handlers (see signals.h), the deferred end before
// each key wait, and the editor's character set from the locale.
std::unique_ptr<TerminalDisplay> OpenRunTerminal();

// Runs a program's screens on the terminal: takes it over, installs it as display and key source,
// runs `run`, and gives the terminal back on every way out (an exception is reported on standard
// error with programName in front). Returns the exit status: 0 when `run` returned true, 1 when it
// returned false, threw, or there is no terminal.
int RunOnTerminal(const char* programName, const std::function<bool()>& run);

// The end of a run that printed on standard output (--help, --version): 0 when the text reached
// its reader, otherwise (a full disk, a closed file) the message and failureStatus.
int EndAfterPrinting(const char* programName, int failureStatus);
