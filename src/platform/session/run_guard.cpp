/*
 * Holds a folder for one run through an flock on a descriptor kept in lockedFolder, and catches
 * the file-size signal. LockFolder gives up an earlier lock first, then tries without waiting and
 * leaves the errno of a failure in lockCause.
 */
#include "platform/session/run_guard.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/dos/drives.h"

namespace {

int lockedFolder = -1;
int lockCause = 0;

void OnFileSizeLimit(int) {}

}  // namespace

FolderLock LockFolder(std::string_view dosPath) {
  ReleaseFolderLock();
  lockCause = 0;
  auto host = DosHostPath(dosPath);
  if (!host) return FolderLock::kNotLockable;  // no cause: the file itself is out of reach
  int folder = open(host->parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) {
    lockCause = errno;
    return FolderLock::kNotLockable;
  }
  while (flock(folder, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    bool heldElsewhere = errno == EWOULDBLOCK;
    // The errno is stored before close, which may overwrite it.
    lockCause = errno;
    close(folder);
    return heldElsewhere ? FolderLock::kInUse : FolderLock::kNotLockable;
  }
  lockedFolder = folder;
  return FolderLock::kTaken;
}

bool TakeFolderLock(std::string_view dosPath) {
  return LockFolder(dosPath) != FolderLock::kInUse;
}

int FolderLockCause() {
  return lockCause;
}

void ReleaseFolderLock() {
  if (lockedFolder < 0) return;
  // The lock belongs to the open folder, so closing the descriptor is what gives it up.
  close(lockedFolder);
  lockedFolder = -1;
}

void CatchFileSizeLimit() {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = OnFileSizeLimit;
  sigaction(SIGXFSZ, &action, nullptr);
}
