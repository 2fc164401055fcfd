// A preloaded library (LD_PRELOAD) that makes the N-th call of one kind fail, as a disk or a
// kernel would: open (openat2 too), write, fsync, rename, close, read, pread, unlink(at),
// opendir, readdir, posix_spawn(p) or flock. Set by the environment:
//   VELKORA_FAULT=kind:N[:how]   the kind (open, write, ..., flock) and which call;
//                                how is "term" to raise SIGTERM at that call instead of failing
//                                it, or "on" to fail that call and every later one of the kind
//                                (a disk that stays full)
//   VELKORA_FAULT_PATH=text      only calls on paths that hold the text count
//   VELKORA_FAULT_DEFERRED=1     counting starts when the program calls velkora_fault_arm()
//   VELKORA_FAULT_REPORT=file    the injected call is appended to this file
// Only the process that loaded the library first counts: children (mtools, a forked helper) run
// their calls unharmed. A failed close and fclose still release the descriptor, as Linux does.
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <dirent.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>

namespace {

enum Kind {
  kOpen, kWrite, kFsync, kRename, kClose, kRead, kPread, kUnlink, kOpendir, kReaddir, kSpawn,
  kFlock, kKinds, kNone = -1
};
constexpr const char* kKindNames[kKinds] = {"open",   "write",   "fsync",   "rename",
                                            "close",  "read",    "pread",   "unlink",
                                            "opendir", "readdir", "posix_spawn", "flock"};
// What each kind fails with: the causes a full or failing disk, a process without descriptors
// or processes, and a network share without locks give.
constexpr int kErrors[kKinds] = {EMFILE, ENOSPC, EIO, EIO, EIO, EIO,
                                 EIO,    EIO,    EIO, EIO, EAGAIN, ENOLCK};

int faultKind = kNone;
long faultAt = 0;
bool raiseTerm = false;
bool failOn = false;
char pathFilter[256] = "";
char reportPath[512] = "";
pid_t owner = 0;
std::atomic<bool> armed{false};
std::atomic<long> calls{0};
std::atomic<bool> fired{false};

__attribute__((constructor)) void ReadSettings() {
  owner = getpid();
  const char* fault = getenv("VELKORA_FAULT");
  if (!fault) return;
  // A child started by the faulted process inherits the settings but not the fault.
  char self[32];
  snprintf(self, sizeof self, "%ld", static_cast<long>(owner));
  const char* first = getenv("VELKORA_FAULT_OWNER");
  if (first && strcmp(first, self) != 0) return;
  setenv("VELKORA_FAULT_OWNER", self, 1);
  for (int kind = 0; kind < kKinds; ++kind) {
    size_t length = strlen(kKindNames[kind]);
    if (strncmp(fault, kKindNames[kind], length) == 0 && fault[length] == ':') {
      faultKind = kind;
      char* end = nullptr;
      faultAt = strtol(fault + length + 1, &end, 10);
      raiseTerm = end && strcmp(end, ":term") == 0;
      failOn = end && strcmp(end, ":on") == 0;
    }
  }
  if (const char* filter = getenv("VELKORA_FAULT_PATH"))
    snprintf(pathFilter, sizeof pathFilter, "%s", filter);
  if (const char* report = getenv("VELKORA_FAULT_REPORT"))
    snprintf(reportPath, sizeof reportPath, "%s", report);
  const char* deferred = getenv("VELKORA_FAULT_DEFERRED");
  armed = !(deferred && strcmp(deferred, "1") == 0);
}

template <typename F>
F Real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// The path behind a descriptor, for the filter and the report.
void PathOf(int fd, char* out, size_t size) {
  char link[64];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t length = readlink(link, out, size - 1);
  out[length > 0 ? length : 0] = '\0';
}

void Report(int kind, const char* path) {
  if (!reportPath[0]) return;
  int fd = static_cast<int>(
      syscall(SYS_openat, AT_FDCWD, reportPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644));
  if (fd < 0) return;
  char line[1024];
  int length = snprintf(line, sizeof line, "%s %ld %s\n", kKindNames[kind], faultAt, path);
  if (length > 0) syscall(SYS_write, fd, line, static_cast<size_t>(length));
  syscall(SYS_close, fd);
}

// True when this call is the one to fail; errno is then set. path may be null (then fd names it).
bool Strike(int kind, const char* path, int fd = -1) {
  if (kind != faultKind || !armed || getpid() != owner) return false;
  char fromFd[512] = "";
  if (!path && fd >= 0) {
    PathOf(fd, fromFd, sizeof fromFd);
    path = fromFd;
  }
  if (pathFilter[0] && (!path || !strstr(path, pathFilter))) return false;
  long n = ++calls;
  if (faultAt <= 0 || (failOn ? n < faultAt : n != faultAt)) return false;
  if (fired.exchange(true) && !failOn) return false;
  int saved = errno;
  if (n == faultAt) Report(kind, path ? path : "");
  if (raiseTerm) {
    errno = saved;
    raise(SIGTERM);
    return false;  // a handler that returns lets the call go on
  }
  errno = kErrors[kind];
  return true;
}

mode_t ModeOf(int flags, va_list arguments) {
  return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(arguments, mode_t) : 0;
}

}  // namespace

extern "C" {

// For the test program that loads this library: start counting, and what happened.
void velkora_fault_arm() {
  armed = true;
}
void velkora_fault_disarm() {
  armed = false;
}
long velkora_fault_calls() {
  return calls;
}
int velkora_fault_fired() {
  return fired ? 1 : 0;
}

int open(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  if (Strike(kOpen, path)) return -1;
  static auto real = Real<int (*)(const char*, int, ...)>("open");
  return real(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  if (Strike(kOpen, path)) return -1;
  static auto real = Real<int (*)(const char*, int, ...)>("open64");
  return real(path, flags, mode);
}

int openat(int folder, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  if (Strike(kOpen, path)) return -1;
  static auto real = Real<int (*)(int, const char*, int, ...)>("openat");
  return real(folder, path, flags, mode);
}

int openat64(int folder, const char* path, int flags, ...) {
  va_list arguments;
  va_start(arguments, flags);
  mode_t mode = ModeOf(flags, arguments);
  va_end(arguments);
  if (Strike(kOpen, path)) return -1;
  static auto real = Real<int (*)(int, const char*, int, ...)>("openat64");
  return real(folder, path, flags, mode);
}

// The program calls openat2 through libc's syscall(), which glibc has no wrapper of: that call
// counts as an open. Six arguments are passed on, as the kernel's calling convention takes them
// and as glibc's own syscall() reads them. A caller that passes fewer (a futex wait with four)
// leaves the last slot to be read from its own frame, which AddressSanitizer would take for an
// overflow of it: the read is left uninstrumented.
__attribute__((no_sanitize("address"))) long syscall(long number, ...) {
  va_list arguments;
  va_start(arguments, number);
  long values[6];
  for (long& value : values) value = va_arg(arguments, long);
  va_end(arguments);
#ifdef SYS_openat2
  if (number == SYS_openat2 && Strike(kOpen, reinterpret_cast<const char*>(values[1]))) return -1;
#endif
  static auto real = Real<long (*)(long, ...)>("syscall");
  return real(number, values[0], values[1], values[2], values[3], values[4], values[5]);
}

int creat(const char* path, mode_t mode) {
  if (Strike(kOpen, path)) return -1;
  static auto real = Real<int (*)(const char*, mode_t)>("creat");
  return real(path, mode);
}

FILE* fopen(const char* path, const char* mode) {
  if (Strike(kOpen, path)) return nullptr;
  static auto real = Real<FILE* (*)(const char*, const char*)>("fopen");
  return real(path, mode);
}

FILE* fopen64(const char* path, const char* mode) {
  if (Strike(kOpen, path)) return nullptr;
  static auto real = Real<FILE* (*)(const char*, const char*)>("fopen64");
  return real(path, mode);
}

ssize_t write(int fd, const void* bytes, size_t count) {
  if (Strike(kWrite, nullptr, fd)) return -1;
  static auto real = Real<ssize_t (*)(int, const void*, size_t)>("write");
  return real(fd, bytes, count);
}

ssize_t pwrite(int fd, const void* bytes, size_t count, off_t offset) {
  if (Strike(kWrite, nullptr, fd)) return -1;
  static auto real = Real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  return real(fd, bytes, count, offset);
}

ssize_t pwrite64(int fd, const void* bytes, size_t count, off64_t offset) {
  if (Strike(kWrite, nullptr, fd)) return -1;
  static auto real = Real<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
  return real(fd, bytes, count, offset);
}

ssize_t writev(int fd, const struct iovec* pieces, int count) {
  if (Strike(kWrite, nullptr, fd)) return -1;
  static auto real = Real<ssize_t (*)(int, const struct iovec*, int)>("writev");
  return real(fd, pieces, count);
}

int fsync(int fd) {
  if (Strike(kFsync, nullptr, fd)) return -1;
  static auto real = Real<int (*)(int)>("fsync");
  return real(fd);
}

int fdatasync(int fd) {
  if (Strike(kFsync, nullptr, fd)) return -1;
  static auto real = Real<int (*)(int)>("fdatasync");
  return real(fd);
}

int rename(const char* from, const char* to) {
  if (Strike(kRename, to)) return -1;
  static auto real = Real<int (*)(const char*, const char*)>("rename");
  return real(from, to);
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
  if (Strike(kRename, to)) return -1;
  static auto real = Real<int (*)(int, const char*, int, const char*)>("renameat");
  return real(fromFolder, from, toFolder, to);
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned flags) {
  if (Strike(kRename, to)) return -1;
  static auto real = Real<int (*)(int, const char*, int, const char*, unsigned)>("renameat2");
  return real(fromFolder, from, toFolder, to, flags);
}

ssize_t read(int fd, void* bytes, size_t count) {
  if (Strike(kRead, nullptr, fd)) return -1;
  static auto real = Real<ssize_t (*)(int, void*, size_t)>("read");
  return real(fd, bytes, count);
}

ssize_t pread(int fd, void* bytes, size_t count, off_t offset) {
  if (Strike(kPread, nullptr, fd)) return -1;
  static auto real = Real<ssize_t (*)(int, void*, size_t, off_t)>("pread");
  return real(fd, bytes, count, offset);
}

ssize_t pread64(int fd, void* bytes, size_t count, off64_t offset) {
  if (Strike(kPread, nullptr, fd)) return -1;
  static auto real = Real<ssize_t (*)(int, void*, size_t, off64_t)>("pread64");
  return real(fd, bytes, count, offset);
}

int unlink(const char* path) {
  if (Strike(kUnlink, path)) return -1;
  static auto real = Real<int (*)(const char*)>("unlink");
  return real(path);
}

int unlinkat(int folder, const char* path, int flags) {
  if (Strike(kUnlink, path)) return -1;
  static auto real = Real<int (*)(int, const char*, int)>("unlinkat");
  return real(folder, path, flags);
}

DIR* opendir(const char* path) {
  if (Strike(kOpendir, path)) return nullptr;
  static auto real = Real<DIR* (*)(const char*)>("opendir");
  return real(path);
}

DIR* fdopendir(int fd) {
  if (Strike(kOpendir, nullptr, fd)) return nullptr;
  static auto real = Real<DIR* (*)(int)>("fdopendir");
  return real(fd);
}

// A failed readdir returns nothing with errno set, as a folder that cannot be read on does.
struct dirent* readdir(DIR* folder) {
  if (Strike(kReaddir, nullptr, dirfd(folder))) return nullptr;
  static auto real = Real<struct dirent* (*)(DIR*)>("readdir");
  return real(folder);
}

struct dirent64* readdir64(DIR* folder) {
  if (Strike(kReaddir, nullptr, dirfd(folder))) return nullptr;
  static auto real = Real<struct dirent64* (*)(DIR*)>("readdir64");
  return real(folder);
}

// posix_spawn reports its failure as its result, not in errno.
int posix_spawn(pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
                const posix_spawnattr_t* attributes, char* const argv[], char* const envp[]) {
  if (Strike(kSpawn, path)) return kErrors[kSpawn];
  static auto real = Real<int (*)(pid_t*, const char*, const posix_spawn_file_actions_t*,
                                  const posix_spawnattr_t*, char* const[], char* const[])>(
      "posix_spawn");
  return real(pid, path, actions, attributes, argv, envp);
}

int posix_spawnp(pid_t* pid, const char* file, const posix_spawn_file_actions_t* actions,
                 const posix_spawnattr_t* attributes, char* const argv[], char* const envp[]) {
  if (Strike(kSpawn, file)) return kErrors[kSpawn];
  static auto real = Real<int (*)(pid_t*, const char*, const posix_spawn_file_actions_t*,
                                  const posix_spawnattr_t*, char* const[], char* const[])>(
      "posix_spawnp");
  return real(pid, file, actions, attributes, argv, envp);
}

int flock(int fd, int operation) {
  // Only taking a lock fails; letting it go always works.
  if (!(operation & LOCK_UN) && Strike(kFlock, nullptr, fd)) return -1;
  static auto real = Real<int (*)(int, int)>("flock");
  return real(fd, operation);
}

int close(int fd) {
  static auto real = Real<int (*)(int)>("close");
  if (Strike(kClose, nullptr, fd)) {
    real(fd);
    errno = kErrors[kClose];
    return -1;
  }
  return real(fd);
}

int fclose(FILE* stream) {
  static auto real = Real<int (*)(FILE*)>("fclose");
  if (Strike(kClose, nullptr, fileno(stream))) {
    real(stream);
    errno = kErrors[kClose];
    return EOF;
  }
  return real(stream);
}

}  // extern "C"
