#pragma once
// The recovery file VA004D17.SAV beside the parameter file: the parameter set of a run that a
// signal ended (a closed window, kill) before it was saved, in the parameter file's form. The run
// keeps it ready at every key wait; the platform's signal handler writes it. The next start
// offers to take it over.

inline constexpr const char* kRecoveryFileName = "VA004D17.SAV";
// Where the signal handler writes it before the rename.
inline constexpr const char* kRecoveryTemporaryName = "VA004D17.SA$";

// At start-up, right after LoadParameters: the parameter file's content is what needs no
// recovery. When a recovery file is there, asks whether to take it over (J: its values are
// loaded, N: it is deleted).
void StartRecovery();
// Before each key wait: what a signal would write now (nothing while the set equals the file).
void KeepRecoveryCurrent();
// After a successful save: the parameter file holds the set, the recovery file goes.
void RecoverySaved();
// A run that an error cuts off: what a signal would have written is written now.
void KeepRecoveryAfterError();
// At the end of the run: a signal writes nothing any more.
void StopRecovery();
