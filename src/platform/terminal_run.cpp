/*
 * Lends an opened terminal as display and key source while the screens run, and returns 0 for
 * success or 1 for a failure, an exception or no terminal.
 */
#include <cstdio>
#include <exception>

#include "platform/machine.h"
#include "platform/terminal.h"

int RunOnTerminal(const char* programName, const std::function<bool()>& run) {
  auto terminal = OpenTerminal();
  if (!terminal) {
    std::fprintf(stderr, "%s: needs a terminal (standard input and output) that TERM describes\n",
                 programName);
    return 1;
  }
  InstallDisplay(terminal.get());
  InstallKeySource(terminal.get());
  int status = 0;
  try {
    if (!run()) status = 1;
  } catch (const std::exception& problem) {
    // The terminal is given back before the message is written, and once more at the common end.
    terminal->Restore();
    std::fprintf(stderr, "%s: %s\n", programName, problem.what());
    status = 1;
  } catch (...) {
    terminal->Restore();
    std::fprintf(stderr, "%s: unexpected failure\n", programName);
    status = 1;
  }
  InstallDisplay(nullptr);
  InstallKeySource(nullptr);
  terminal->Restore();
  return status;
}
