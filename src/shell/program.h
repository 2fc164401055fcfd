#pragma once
// Start-up, the introduction, the main menu and the exit sequence.

// Runs the whole program: start-up, introduction, main menu, until ExitSequence has run.
void RunProgram();
void MainMenu();
// Writes the parameter set and ends the run: after it, MainMenu returns to the host entry.
void ExitSequence();
extern bool ProgramEnded;
