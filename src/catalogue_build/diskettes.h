#pragma once
// The catalogue diskettes: labels, copies and the disk map on the first diskette.
#include <string>

// The diskette being filled (1, 2, ...) and, per converted file in FileTable order, the number
// of the diskette that holds its KAT file, then the number of diskettes; live during the phase.
extern int DiskNumber;
extern std::string DiskMap;
// Both, and the diskette in the drive, as at the program's start.
void ResetDiskettePhase();

// Fills the diskettes in TargetDrive as a new set: each diskette freshly formatted, the box of
// images holding exactly the set afterwards. False when the build had to stop; the reason is on the
// screen and the caller waits for RETURN before it returns to the main menu.
bool CreateDiskettes();
// The lines that say how many diskettes the set has and where its images stand.
void ShowDisketteSet(int diskettes);
// Asks for diskette DiskNumber and waits for RETURN; the drive then holds that diskette.
void AskForDiskette();
// Labels the diskette in the drive LabelPrefix-NN; false (with a message line) when a diskette
// drive could not write it.
bool LabelDiskette();
// Copies ProgramDir + name into the root of the target drive and verifies it; false (with a
// message line naming the file) when the copy failed or does not match.
bool CopyToDiskette(const std::string& name);
