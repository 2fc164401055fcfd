#pragma once
// The disk map on the first diskette: written into its VELKORA.ASS, and what went wrong told.
#include <string>

enum class MapWrite { kWritten, kMissing, kUnreadable, kOriginalUnreadable, kForeign, kFailed };

// Replaces the placeholder at the end of VELKORA.ASS on the diskette in the drive by DiskMap and
// 255. Only the control file of this build is touched: it must still equal the program folder's.
// A copy that cannot be read is told apart from one that is not there or is another catalogue's;
// cause gets the words of a failed read of the program folder's file.
MapWrite WriteDiskMap(std::string* cause);
// The message lines for a disk map that was not written, with its cause where one is known.
void ShowDiskMapFailure(MapWrite written, const std::string& cause);
