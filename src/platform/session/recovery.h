#pragma once
// The recovery file: what the run has not saved yet, written beside the parameter file when a
// signal ends the run (a closed window, kill). The program prepares the bytes while it runs; the
// signal handler only writes them, with async-signal-safe calls.
#include <string_view>

// The DOS path of the recovery file; its host file is looked up now, not in the handler. It gets
// the permission bits of the file of likeDosPath (the parameter file) where that exists. Forgets
// what was prepared before.
void SetRecoveryFile(std::string_view dosPath, std::string_view likeDosPath);
// What a signal writes from now on: these bytes as the whole recovery file.
void PrepareRecovery(std::string_view bytes);
// A signal removes the recovery file (the run holds nothing that the parameter file lacks, but an
// older recovery file would offer stale values at the next start).
void PrepareRecoveryRemoval();
// A signal leaves the recovery file alone.
void ForgetRecovery();

// Called by the signal handlers of the platform. Writes the prepared bytes to a temporary file
// beside the recovery file, flushes it and renames it into place (or removes the recovery file, or
// does nothing, as prepared). Async-signal-safe; keeps errno.
void WriteRecoveryFromSignal();
