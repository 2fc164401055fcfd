#pragma once
// The progress of the build run as one command, in German on standard output: on a terminal one
// line per phase that counts up in place, otherwise one plain line per phase and per diskette,
// so that a mail of cron reads well.
#include <string>

// Starts listening to the build (SetBuildProgressListener); terminal: the counting lines.
void StartBuildProgressView(bool terminal, const std::string& driveName);
// Ends the line of the phase in hand (its last count stays) and stops listening.
void EndBuildProgressView();
// Before a line on standard error: a counting line in hand is ended first, so that the two do
// not run into each other on the terminal.
void BreakProgressLine();
// How far the build came: texts listed, control file written, diskettes begun.
struct BuildReached {
  bool textsListed = false;
  bool controlFileWritten = false;
  int diskettes = 0;
};
BuildReached Reached();
// One line of its own on standard output (UTF-8), after the progress.
void ProgressLine(const std::string& text);
