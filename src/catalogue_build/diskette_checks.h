#pragma once
// The checks before and during the diskette phase: the target drive, the host programs it needs,
// and the words for a diskette the drive could not take (no device, a group the dealer's user is
// not in, nothing mounted, write-protected, ...).
#include <string>

#include "platform/media/diskette.h"

// The drive letter of TargetDrive when it names a mounted drive as "A:" that is not the drive of
// the program folder (copying there would copy every file onto itself); otherwise 0.
char TargetLetter();
// The DOS path of a file in the root of the target drive.
std::string TargetPath(const std::string& name);

// Before the build converts anything: the host programs the target drive needs are installed.
// False (with lines naming the missing program and its Debian package) when not.
bool CheckDisketteTools();

// The message of a diskette the drive could not take; an image of the box that is no diskette
// of the format is named, so that the dealer can put it aside.
void ShowCheck(const DisketteCheck& check);
// The cause a check names, in the words of its message ("" when it names none): what a path of
// the wrong kind is, the group that may use a device, the words of a failure's cause.
std::string CheckCauseText(const DisketteCheck& check);
