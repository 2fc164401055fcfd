#pragma once
// What guards one run of the program on its catalogue folder: one window at a time (an advisory
// lock on the folder), and a file-size limit that makes writes fail instead of ending the program.
#include <string_view>

// Takes the lock on the host folder that holds the file of dosPath (the parameter file). False
// only when another process holds it; where the folder cannot be locked at all (a file system
// without locks), the run goes on unlocked. The lock is held until ReleaseFolderLock or the end
// of the process; host commands do not inherit it.
bool TakeFolderLock(std::string_view dosPath);
// The same, telling a folder that cannot be locked at all apart (for a run without a dealer at
// the screen, which does not go on unlocked).
enum class FolderLock { kTaken, kInUse, kNotLockable };
FolderLock LockFolder(std::string_view dosPath);
void ReleaseFolderLock();
// Why the folder could not be locked (errno), after LockFolder said kNotLockable; 0 when the
// file's own path is out of reach (which reading it then names).
int FolderLockCause();

// A write past the file-size limit (ulimit -f) fails with EFBIG like any other failed write,
// instead of ending the program by SIGXFSZ. A caught signal, not an ignored one, so that the
// host commands the program starts get the default back.
void CatchFileSizeLimit();
