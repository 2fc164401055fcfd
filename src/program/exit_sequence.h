#pragma once
// The orderly end of a run: the parameter set is written back and the run is over. Entered from
// the main menu (ESC), the introduction (N) and the end of a build.

// Writes the parameter set and ends the run: after it, MainMenu returns to the host entry.
void ExitSequence();
extern bool ProgramEnded;
// The exit status for the host: 0 when the run ended with the parameter set saved, 1 when it
// ended without (the dealer left after a failed save, or another window holds the catalogue).
extern int ProgramExitStatus;
// Both as at the program's start.
void ResetExitSequence();
