#pragma once
// The causes of failed host and DOS calls in plain German, worded in one table for the DOS layer,
// the diskette drives and the folder of a web site.
#include <string>

// The cause of a failure for DosLastErrorText: an errno value, or one of these.
constexpr int kDosErrorBadPath = -1;       // not a valid DOS path
constexpr int kDosErrorNoDrive = -2;       // no drive of that letter
constexpr int kDosErrorOutsideDrive = -3;  // a link that leads outside the drive's folder
constexpr int kDosErrorNotAFile = -4;      // a folder, pipe or device where a file belongs
constexpr int kDosErrorNoReadPermission = -5;
constexpr int kDosErrorDisketteFull = -6;  // the diskette in a drive, not the host's disk

// A cause in plain German (code page 437), as DosLastErrorText gives it; "Systemfehler N" for one
// without words.
std::string DosErrorText(int cause);
// The errno of a host call on a diskette device or image: such a medium is opened for reading as
// well as writing and may be missing, so a few causes have words of their own; one without words
// takes DosErrorText's.
std::string DisketteErrorText(int error);
// The errno of a host file call on a web site's folder, in UTF-8 for a message on the host; one
// without words of its own takes DosErrorText's.
std::string HostErrorText(int error);
