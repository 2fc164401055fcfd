#pragma once
// Where the build stands, for a listener that shows it elsewhere than on the build's own screens
// (the build run as one command). The screens do not depend on it.

enum class BuildStep {
  kTextsListed,         // number 0, total: the texts the listing names
  kTextConverted,       // number: texts converted so far, total: as listed
  kControlFileWritten,  // VELKORA.ASS (and its backup) written
  kDisketteStarted,     // number: the diskette of the set now in the drive, labelled
};

using BuildProgressListener = void (*)(BuildStep step, int number, int total);

// nullptr: nobody listens (the screens alone).
void SetBuildProgressListener(BuildProgressListener listener);
void ReportBuildProgress(BuildStep step, int number = 0, int total = 0);
