#pragma once
// VELKORA.LOG in the catalogue folder: the build's report for later, replaced at every build.
// UTF-8 with LF, so that a Linux tool shows it as it is; no *.TXT, so no build takes it for a
// text.
#include <string>

// The file's text: the date and time the build began, the set's diskettes (0: the build made
// no set), the count of notices, then one line a notice.
std::string BuildLogText(int diskettes);
// Writes BuildLogText to ProgramDir + "VELKORA.LOG". A file that cannot be written becomes a
// notice of its own (with its cause).
void WriteBuildLog(int diskettes);
