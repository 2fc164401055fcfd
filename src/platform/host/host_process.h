#pragma once
// Host programs: the one rule by which a program name is found, the one way a program is
// started and waited for, and what the program leaves on the host while it runs (its children
// and its temporary files), so that every way out can end and remove them.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The folders of the PATH (default "/usr/bin:/bin"). Empty and relative entries are left out:
// they would point into the dealer's catalogue folder.
std::vector<std::filesystem::path> HostPathFolders();

// A program by name, as the DOS command processor finds it: in each folder in turn the name as
// given, then in lower case, then any executable file whose name matches without regard to case
// ("NANO" finds nano). A name with a slash is a path and is taken as it is, if executable.
std::optional<std::filesystem::path> FindHostProgram(
    std::string_view name, const std::vector<std::filesystem::path>& folders = HostPathFolders());

struct HostProcess {
  // arguments[0] is the program: a path, or a name found by FindHostProgram.
  std::vector<std::string> arguments;
  // Replaces the whole environment when set.
  std::optional<std::vector<std::string>> environment;
  enum class Input { kInherit, kNull, kText };
  Input input = Input::kInherit;
  std::string_view inputText;  // for kText; a program may take less than all
  enum class Output { kInherit, kNull, kCapture, kFile, kAppendToFile };
  Output output = Output::kInherit;
  std::string outputFile;  // host path for kFile and kAppendToFile
  bool errorsToNull = false;
  int errorsTo = -1;  // a descriptor that takes the error output instead, when not -1
  // A descriptor above 2 the program gets under the same number (its close-on-exec cleared for
  // the program only), when not -1: a file opened here, named to the program as /dev/fd/N.
  int keep = -1;
  // Asked about every 50 ms while the program runs; true ends it (SIGTERM, after a second
  // SIGKILL): a program that never ends can be given up.
  std::function<bool()> giveUp;
};

struct HostResult {
  bool started = false;
  int code = -1;       // exit status, or 128 + the signal that ended it
  int startError = 0;  // errno when it could not be started
  std::string output;  // standard output, for Output::kCapture
  bool givenUp = false;  // ended because giveUp said so
  // errno of a failed read of the captured output; the run then counts as failed (code -1).
  int outputReadError = 0;
};

// Starts the program, feeds and reads it, and waits for its end. While it runs it is a live
// child that EndHostChildren and CleanUpHostFromSignal end.
HostResult RunHostProcess(const HostProcess& process);

// A temporary file or folder of the program's own (a folder holds files only), removed on every
// way out if it still exists; Forget it once it is gone or has become a real file. At most a
// few at a time; beyond that a path is not kept (RegisterTemporaryPath returns -1).
int RegisterTemporaryPath(const std::filesystem::path& path);
void ForgetTemporaryPath(int slot);

// The folder for the program's temporary files: $TMPDIR where it is an absolute path of plain
// printable ASCII without blanks (so that every path in it passes a command line unchanged and
// never reads as an option), else /tmp. Whether it exists shows when something is made in it.
std::string HostTemporaryFolder();

// Ends the live children (SIGTERM, after a second SIGKILL), waits for them, and removes the
// registered temporary paths. Runs by itself at the normal end (atexit).
void EndHostChildren();

// The same from a signal handler: only async-signal-safe calls (kill, waitpid, nanosleep,
// unlink, rmdir). Call it before the terminal is given back, since a child may hold it.
void CleanUpHostFromSignal();

// From a signal handler while a child has the terminal: ends the live children as
// CleanUpHostFromSignal does, but leaves them for RunHostProcess to reap and removes nothing, so
// that the program can take over what a child saved before it ended (async-signal-safe: kill,
// waitid, nanosleep).
void EndHostChildrenFromSignal();
