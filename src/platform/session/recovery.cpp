#include "platform/session/recovery.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <string>

#include "platform/dos/drives.h"

namespace {

// Two slots: the program fills the one the handler does not read, then switches. The handler
// reads `prepared` once and never a slot that is being filled.
enum Prepared : int { kNothing = 0, kWriteSlot0 = 1, kWriteSlot1 = 2, kRemove = 3 };
volatile std::sig_atomic_t prepared = kNothing;
std::array<std::string, 2> slots;
std::string recoveryPath;   // host path of the recovery file
std::string temporaryPath;  // beside it: the same name with '$' as the last character
std::string folderPath;
mode_t recoveryMode = 0666;  // before the umask
bool keepMode = false;       // the parameter file's bits, whatever the umask takes away
uid_t recoveryOwner = 0;     // and its owner and group, where this user may give them
gid_t recoveryGroup = 0;

bool WriteWhole(int file, const char* bytes, std::size_t length) {
  while (length > 0) {
    ssize_t written = write(file, bytes, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    length -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

void SetRecoveryFile(std::string_view dosPath, std::string_view likeDosPath) {
  prepared = kNothing;
  recoveryPath.clear();
  temporaryPath.clear();
  folderPath.clear();
  recoveryMode = 0666;
  keepMode = false;
  struct stat like {};
  auto likeHost = DosHostPath(likeDosPath);
  if (likeHost && stat(likeHost->c_str(), &like) == 0 && S_ISREG(like.st_mode)) {
    recoveryMode = like.st_mode & 07777;
    recoveryOwner = like.st_uid;
    recoveryGroup = like.st_gid;
    keepMode = true;
  }
  auto host = DosHostPath(dosPath);
  if (!host) return;
  recoveryPath = host->string();
  temporaryPath = recoveryPath;
  temporaryPath.back() = '$';
  folderPath = host->parent_path().string();
}

void PrepareRecovery(std::string_view bytes) {
  if (recoveryPath.empty()) return;
  int slot = prepared == kWriteSlot0 ? 1 : 0;
  slots[static_cast<std::size_t>(slot)].assign(bytes);
  // The slot is complete before the handler can see the switch.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  prepared = slot == 0 ? kWriteSlot0 : kWriteSlot1;
}

void PrepareRecoveryRemoval() {
  if (!recoveryPath.empty()) prepared = kRemove;
}

void ForgetRecovery() {
  prepared = kNothing;
}

namespace {

// Every signal held off while the recovery file is written outside a handler (the terminal gone:
// read() gave its end): a SIGHUP that follows a closed window must not end the process between
// the write and the rename, which left the whole set under the temporary name. Inside a handler
// the signals are held off already.
class SignalsHeldOff {
 public:
  SignalsHeldOff() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &previous_);
  }
  ~SignalsHeldOff() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  SignalsHeldOff(const SignalsHeldOff&) = delete;
  SignalsHeldOff& operator=(const SignalsHeldOff&) = delete;

 private:
  sigset_t previous_{};
};

}  // namespace

void WriteRecoveryFromSignal() {
  SignalsHeldOff heldOff;
  int what = prepared;
  if (what == kNothing) return;
  prepared = kNothing;  // once: a second signal finds nothing left to do
  std::atomic_signal_fence(std::memory_order_seq_cst);
  int savedErrno = errno;
  if (what == kRemove) {
    unlink(recoveryPath.c_str());
    errno = savedErrno;
    return;
  }
  const std::string& bytes = slots[what == kWriteSlot0 ? 0 : 1];
  unlink(temporaryPath.c_str());
  int file = open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  recoveryMode);
  if (file >= 0) {
    if (keepMode) {
      // As for every replaced file: a group that cannot be kept gets no more than others.
      mode_t mode = recoveryMode;
      struct stat made {};
      if (fchown(file, recoveryOwner, recoveryGroup) != 0 &&
          fchown(file, static_cast<uid_t>(-1), recoveryGroup) != 0 &&
          (fstat(file, &made) != 0 || made.st_gid != recoveryGroup))
        mode = static_cast<mode_t>((mode & ~static_cast<mode_t>(070)) | ((mode & 07) << 3));
      fchmod(file, mode);
    }
    bool written = WriteWhole(file, bytes.data(), bytes.size()) && fsync(file) == 0;
    written = close(file) == 0 && written;
    if (written && rename(temporaryPath.c_str(), recoveryPath.c_str()) == 0) {
      int folder = open(folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (folder >= 0) {
        fsync(folder);
        close(folder);
      }
    } else {
      unlink(temporaryPath.c_str());
    }
  }
  errno = savedErrno;
}
