#pragma once
// Start-up, the introduction and the main menu.

// Runs the whole program: start-up, introduction, main menu, until ExitSequence has run.
void RunProgram();
void MainMenu();
