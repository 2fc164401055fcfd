/*
 * Runs a program's screens on the terminal and turns each outcome into an exit status. The signal,
 * key-wait and character-set hooks are set first, then the terminal opens and serves as display
 * and key source until the screens return or throw.
 */
#include "platform/session/terminal_run.h"

#include <cstdio>
#include <exception>
#include <new>

#include "platform/console/machine.h"
#include "platform/console/terminal_hooks.h"
#include "platform/session/host_editor.h"
#include "platform/session/signals.h"

std::unique_ptr<TerminalDisplay> OpenRunTerminal() {
  // The hooks have to be in place before OpenTerminal, because some of them act while it opens.
  TerminalHooks hooks;
  hooks.localeTaken = ChooseEditorCharset;
  hooks.opening = InstallRunSignals;
  hooks.closed = RemoveRunSignals;
  hooks.lending = LendTerminalSignals;
  hooks.lent = LentTerminalSignals;
  hooks.reclaimed = ReclaimTerminalSignals;
  hooks.beforeKeyWait = EndOnDeferredSignal;
  hooks.ending = SignalEndIsDeferred;
  SetTerminalHooks(hooks);
  return OpenTerminal();
}

int RunOnTerminal(const char* programName, const std::function<bool()>& run) {
  auto terminal = OpenRunTerminal();
  if (!terminal) {
    std::fprintf(stderr, "%s: %s\n", programName, WhyNoTerminal().c_str());
    return 1;
  }
  InstallDisplay(terminal.get());
  InstallKeySource(terminal.get());
  int status = 0;
  try {
    if (!run()) status = 1;
  } catch (const std::bad_alloc&) {
    // Restored before printing, so that the message lands on the normal screen. Restore runs again
    // below, so it must bear a second call.
    terminal->Restore();
    std::fprintf(stderr, "%s: Abbruch: zu wenig Arbeitsspeicher.\n", programName);
    status = 1;
  } catch (const std::exception& problem) {
    terminal->Restore();
    std::fprintf(stderr, "%s: Abbruch: %s.\n", programName, problem.what());
    status = 1;
  } catch (...) {
    terminal->Restore();
    std::fprintf(stderr, "%s: Abbruch wegen eines unerwarteten Fehlers.\n", programName);
    status = 1;
  }
  // Both hold a borrowed pointer, cleared before the terminal is destroyed on return.
  InstallDisplay(nullptr);
  InstallKeySource(nullptr);
  terminal->Restore();
  return status;
}

int EndAfterPrinting(const char* programName, int failureStatus) {
  // The flush brings a late write failure to light here; ferror also catches an earlier one.
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
  std::fprintf(stderr, "%s: Die Ausgabe kann nicht geschrieben werden.\n", programName);
  return failureStatus;
}
