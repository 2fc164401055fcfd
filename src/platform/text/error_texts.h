#pragma once
// The causes of failed host and DOS calls in plain German, worded in one table for the DOS layer,
// the diskette drives and the folder of a web site. The platform reports a failure as data (a
// cause number, the path, what failed); its words come from here and nowhere else.
#include <string>
#include <utility>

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

// What a failed platform call reports: the cause number (an errno value or a kDosError value; 0
// when the call names none), what it concerns (a host path, a DOS path or a program, in UTF-8)
// and the step that failed where the words name it.
enum class FailedStep {
  kCall,            // the call itself: "words", "path", or "path: words"
  kAccess,          // the path may not be used: "words für path"
  kHelperFolder,    // the program's temporary folder: "kein Hilfsordner: words"
  kStartProgram,    // the program named by path did not start: "path nicht gefunden" (ENOENT)
                    // or "path startet nicht: words"
  kMissingProgram,  // the program named by path is not installed: "path fehlt (Paket package)"
  // The print command whose program path names: given up with ESC, not found, ended by a
  // signal, or ended with the exit status in error.
  kPrintGivenUp,
  kPrintNotFound,
  kPrintEnded,
  kPrintStatus,
};
struct Cause {
  Cause() = default;
  Cause(FailedStep failed, int cause, std::string what = {}, std::string debianPackage = {})
      : step(failed), error(cause), path(std::move(what)), package(std::move(debianPackage)) {}
  FailedStep step = FailedStep::kCall;
  int error = 0;
  std::string path;
  std::string package;  // kMissingProgram: the Debian package that brings the program
};
// A failure in the words of the DOS layer's messages, and of a diskette drive's (code page 437);
// empty when it names nothing.
std::string DosCauseText(const Cause& cause);
std::string DisketteCauseText(const Cause& cause);

// What a host path is, and what a drive needs there, for the message of a path of the wrong
// kind: "ist ein Ordner und kein Diskettenabbild" (code page 437). kLarger: a device that is
// larger than any diskette.
enum class PathKind { kFolder, kFile, kDevice, kOther, kLarger, kImage, kImageBox };
std::string WrongKindText(PathKind found, PathKind wanted);
