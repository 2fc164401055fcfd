#pragma once
// The run's signals while it has the terminal. Each signal whose default is to end the process
// gives the terminal back first; those that end a session from outside (a closed window, kill, a
// timer) write the run's unsaved parameter set to the recovery file, and while a host program has
// the terminal they end that program first and end the run at the next key wait. A stop gives
// the terminal back and SIGCONT takes it again; a changed window size is repainted.

// Installed before the terminal starts ncurses, removed when it is given back.
void InstallRunSignals();
void RemoveRunSignals();
// A host program gets the terminal (before and after endwin): Ctrl+C and Ctrl+\ are meant for it,
// and an ending signal ends it first. Then the terminal is ours again.
void LendTerminalSignals();
void LentTerminalSignals();
void ReclaimTerminalSignals();
// Ends the run now when an ending signal came while a host program had the terminal.
void EndOnDeferredSignal();
bool SignalEndIsDeferred();
