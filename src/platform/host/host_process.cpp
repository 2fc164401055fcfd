#include "platform/host/host_process.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;

// ---- What the program leaves on the host
// Plain data that a signal handler may read: a slot is filled before it is marked used, and
// marked unused before it is emptied.

namespace {

constexpr std::size_t kMostChildren = 8;
constexpr std::size_t kMostTemporaries = 8;
constexpr std::size_t kPathRoom = 4096;

volatile std::sig_atomic_t childOf[kMostChildren];  // process ids, 0: free

struct TemporarySlot {
  char path[kPathRoom];
  volatile std::sig_atomic_t used;
};
TemporarySlot temporaries[kMostTemporaries];

// The process that registered what is there: a forked copy of it must not end its siblings.
volatile std::sig_atomic_t owner = 0;

void RegisterAtExit() {
  static bool registered = false;
  if (!registered) std::atexit(EndHostChildren);
  registered = true;
  if (owner != getpid()) {
    // A forked copy starts with nothing of its own.
    for (auto& child : childOf) child = 0;
    for (auto& slot : temporaries) slot.used = 0;
    owner = getpid();
  }
}

bool AddChild(pid_t pid) {
  for (auto& child : childOf) {
    if (child == 0) {
      child = pid;
      return true;
    }
  }
  return false;
}

void ForgetChild(pid_t pid) {
  for (auto& child : childOf)
    if (child == pid) child = 0;
}

void Pause10Ms() {
  timespec pause{0, 10'000'000};
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
}

// True once the child has ended; it stays a zombie for the waitpid of RunHostProcess.
bool ChildEnded(pid_t child, int options) {
  siginfo_t info{};
  info.si_pid = 0;
  while (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT | options) != 0) {
    if (errno != EINTR) return true;  // not ours to wait for (any more)
  }
  return info.si_pid == child;
}

// Async-signal-safe: kill, waitpid/waitid, nanosleep. A second to end on SIGTERM, then SIGKILL.
// With reap the children are waited for and forgotten; without, each stays a zombie for the
// waitpid of the RunHostProcess that started it.
void EndChildren(bool reap) {
  if (owner != getpid()) return;
  auto ended = [reap](volatile std::sig_atomic_t& child, int options) {
    if (!reap) return ChildEnded(static_cast<pid_t>(child), options);
    pid_t done = 0;
    while ((done = waitpid(static_cast<pid_t>(child), nullptr, options)) < 0 && errno == EINTR) {
    }
    if (done == 0) return false;
    child = 0;  // ended, or not ours to wait for (any more)
    return true;
  };
  bool any = false;
  for (auto& child : childOf) {
    if (child > 0) {
      kill(static_cast<pid_t>(child), SIGTERM);
      any = true;
    }
  }
  for (int round = 0; any && round < 100; ++round) {
    any = false;
    for (auto& child : childOf)
      if (child > 0 && !ended(child, WNOHANG)) any = true;
    if (any) Pause10Ms();
  }
  for (auto& child : childOf) {
    if (child <= 0 || ended(child, WNOHANG)) continue;
    kill(static_cast<pid_t>(child), SIGKILL);
    ended(child, 0);
  }
}

// Async-signal-safe: a file is unlinked; a folder is emptied of its files (getdents64, unlinkat)
// and removed.
void RemovePath(const char* path) {
  if (unlink(path) == 0 || (errno != EISDIR && errno != EPERM)) return;
  int folder = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0) return;
  alignas(8) char buffer[4096];
  for (;;) {
    long got = syscall(SYS_getdents64, folder, buffer, sizeof buffer);
    if (got <= 0) break;
    for (long at = 0; at < got;) {
      // struct linux_dirent64: inode (8), offset (8), record length (2), type (1), name.
      unsigned short length = 0;
      std::memcpy(&length, buffer + at + 16, sizeof length);
      const char* name = buffer + at + 19;
      if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) unlinkat(folder, name, 0);
      if (length == 0) break;
      at += length;
    }
  }
  close(folder);
  rmdir(path);
}

void RemoveTemporaries() {
  if (owner != getpid()) return;
  for (auto& slot : temporaries) {
    if (!slot.used) continue;
    RemovePath(slot.path);
    slot.used = 0;
  }
}

// The signals a child gets back at their default, whatever this program does with them.
sigset_t SignalsAtDefault() {
  sigset_t signals;
  sigemptyset(&signals);
  for (int signal : {SIGPIPE, SIGXFSZ, SIGINT, SIGQUIT, SIGTERM, SIGHUP})
    sigaddset(&signals, signal);
  return signals;
}

bool IsExecutableFile(const fs::path& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string UpperAsciiCopy(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

}  // namespace

int RegisterTemporaryPath(const fs::path& path) {
  RegisterAtExit();
  const std::string& text = path.native();
  if (text.empty() || text.size() >= kPathRoom) return -1;
  for (std::size_t i = 0; i < kMostTemporaries; ++i) {
    if (temporaries[i].used) continue;
    std::memcpy(temporaries[i].path, text.c_str(), text.size() + 1);
    temporaries[i].used = 1;
    return static_cast<int>(i);
  }
  return -1;
}

std::string HostTemporaryFolder() {
  const char* variable = std::getenv("TMPDIR");
  std::string_view folder = variable ? variable : "";
  bool plain = folder.starts_with('/');
  for (char c : folder)
    if (c <= ' ' || c > '~') plain = false;
  return plain ? std::string(folder) : "/tmp";
}

void ForgetTemporaryPath(int slot) {
  if (slot >= 0 && static_cast<std::size_t>(slot) < kMostTemporaries) temporaries[slot].used = 0;
}

void EndHostChildren() {
  EndChildren(true);
  RemoveTemporaries();
}

void CleanUpHostFromSignal() {
  int saved = errno;
  EndChildren(true);
  RemoveTemporaries();
  errno = saved;
}

void EndHostChildrenFromSignal() {
  int saved = errno;
  EndChildren(false);
  errno = saved;
}

// ---- Finding programs

std::vector<fs::path> HostPathFolders() {
  const char* variable = std::getenv("PATH");
  std::string list = variable ? variable : "/usr/bin:/bin";
  std::vector<fs::path> folders;
  std::size_t start = 0;
  while (start <= list.size()) {
    std::size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    fs::path folder = list.substr(start, end - start);
    if (folder.is_absolute()) folders.push_back(folder);
    start = end + 1;
  }
  return folders;
}

std::optional<fs::path> FindHostProgram(std::string_view name,
                                        const std::vector<fs::path>& folders) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string_view::npos) {
    fs::path path(name);
    return IsExecutableFile(path) ? std::optional(path) : std::nullopt;
  }
  std::string lower(name);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  const std::string upper = UpperAsciiCopy(name);
  for (const fs::path& folder : folders) {
    for (const std::string& candidate : {std::string(name), lower}) {
      fs::path full = folder / candidate;
      if (IsExecutableFile(full)) return full;
    }
    std::error_code error;
    for (fs::directory_iterator it(folder, error), stop; !error && it != stop;
         it.increment(error)) {
      if (UpperAsciiCopy(it->path().filename().string()) != upper) continue;
      if (IsExecutableFile(it->path())) return it->path();
    }
  }
  return std::nullopt;
}

// ---- Running programs

namespace {

constexpr int kGiveUpPollMs = 50;

// Feeds the child its text and takes its output, whichever it is ready for, so that neither
// side waits on the other. Returns false when giveUp ended the exchange first. A failed read of
// the output is kept in readError: what was taken is then not all the program said.
bool Exchange(int input, std::string_view text, int output, std::string& taken,
              const std::function<bool()>& giveUp, int& readError) {
  std::size_t fed = 0;
  if (input >= 0 && text.empty()) {
    close(input);
    input = -1;
  }
  if (input >= 0) fcntl(input, F_SETFL, fcntl(input, F_GETFL) | O_NONBLOCK);
  char buffer[1 << 16];
  while (input >= 0 || output >= 0) {
    std::array<pollfd, 2> watched{};
    nfds_t count = 0;
    if (input >= 0) watched[count++] = pollfd{input, POLLOUT, 0};
    if (output >= 0) watched[count++] = pollfd{output, POLLIN, 0};
    int ready = poll(watched.data(), count, giveUp ? kGiveUpPollMs : -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (ready == 0) {
      if (giveUp()) {
        if (input >= 0) close(input);
        if (output >= 0) close(output);
        return false;
      }
      continue;
    }
    for (nfds_t i = 0; i < count; ++i) {
      if (watched[i].revents == 0) continue;
      if (watched[i].fd == input) {
        ssize_t put = write(input, text.data() + fed, text.size() - fed);
        if (put > 0) fed += static_cast<std::size_t>(put);
        // A program may stop reading early (head): its exit status says whether it did well.
        if ((put < 0 && errno != EINTR && errno != EAGAIN) || fed == text.size()) {
          close(input);
          input = -1;
        }
      } else {
        ssize_t got = read(output, buffer, sizeof buffer);
        if (got > 0) {
          taken.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
          if (got < 0) readError = errno;
          close(output);
          output = -1;
        }
      }
    }
  }
  if (input >= 0) close(input);
  if (output >= 0) close(output);
  return true;
}

// Waits for the child; with giveUp, asks it while waiting and ends the child when it says so
// (SIGTERM, after a second SIGKILL). A child already given up is ended at once.
pid_t WaitForChild(pid_t pid, int& status, const std::function<bool()>& giveUp, bool& givenUp) {
  auto given = std::chrono::steady_clock::time_point::max();
  for (;;) {
    pid_t waited = waitpid(pid, &status, giveUp ? WNOHANG : 0);
    if (waited == pid || (waited < 0 && errno != EINTR)) return waited;
    if (waited != 0) continue;
    if (!givenUp && giveUp()) givenUp = true;
    if (givenUp && given == std::chrono::steady_clock::time_point::max()) {
      kill(pid, SIGTERM);
      given = std::chrono::steady_clock::now();
    } else if (givenUp && std::chrono::steady_clock::now() - given > std::chrono::seconds(1)) {
      kill(pid, SIGKILL);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(givenUp ? 10 : kGiveUpPollMs));
  }
}

// The words of a command line or an environment as the spawn takes them: pointers into
// strings of its own, ended by a null pointer.
class WordVector {
 public:
  explicit WordVector(std::vector<std::string> words) : words_(std::move(words)) {
    for (auto& word : words_) pointers_.push_back(word.data());
    pointers_.push_back(nullptr);
  }
  char* const* Data() { return pointers_.data(); }

 private:
  std::vector<std::string> words_;
  std::vector<char*> pointers_;
};

// The pipes between this program and the child: [0] the end that is read, [1] the one written.
struct ChildPipes {
  int input[2] = {-1, -1};
  int output[2] = {-1, -1};
};

// The child's standard input, output and error output, as the process asks for them.
void AddSpawnActions(posix_spawn_file_actions_t& actions, const HostProcess& process,
                     const ChildPipes& pipes) {
  if (process.input == HostProcess::Input::kNull)
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (process.input == HostProcess::Input::kText)
    posix_spawn_file_actions_adddup2(&actions, pipes.input[0], 0);
  switch (process.output) {
    case HostProcess::Output::kInherit:
      break;
    case HostProcess::Output::kNull:
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
      break;
    case HostProcess::Output::kCapture:
      posix_spawn_file_actions_adddup2(&actions, pipes.output[1], 1);
      break;
    case HostProcess::Output::kFile:
    case HostProcess::Output::kAppendToFile: {
      bool append = process.output == HostProcess::Output::kAppendToFile;
      posix_spawn_file_actions_addopen(&actions, 1, process.outputFile.c_str(),
                                       O_WRONLY | O_CREAT | (append ? O_APPEND : O_TRUNC), 0644);
      break;
    }
  }
  // dup2 onto itself clears close-on-exec in the child alone.
  if (process.keep > 2) posix_spawn_file_actions_adddup2(&actions, process.keep, process.keep);
  if (process.errorsTo >= 0) {
    posix_spawn_file_actions_adddup2(&actions, process.errorsTo, 2);
  } else if (process.errorsToNull) {
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
}

// Starts the child with the signals it should have at their default and none blocked, and
// registers it as live before an ending signal can come between. The errno of the spawn, or 0.
int SpawnChild(const fs::path& program, const HostProcess& process, const ChildPipes& pipes,
               pid_t& pid, bool& registered) {
  WordVector argv(process.arguments);
  std::optional<WordVector> envp;
  if (process.environment) envp.emplace(*process.environment);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  AddSpawnActions(actions, process, pipes);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults = SignalsAtDefault(), none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &previous);
  int spawned = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.Data(),
                            envp ? envp->Data() : environ);
  registered = spawned == 0 && AddChild(pid);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return spawned;
}

// Feeds the child its text and takes its output, if it has pipes; false when giveUp ended it.
// A program that stops reading early must not end this one with SIGPIPE.
bool TalkToChild(const HostProcess& process, const ChildPipes& pipes, std::string& output,
                 int& readError) {
  bool feeding = pipes.input[1] >= 0, capturing = pipes.output[0] >= 0;
  if (!feeding && !capturing) return true;
  struct sigaction ignore {
  }, previousPipe{};
  ignore.sa_handler = SIG_IGN;
  if (feeding) sigaction(SIGPIPE, &ignore, &previousPipe);
  bool done =
      Exchange(pipes.input[1], process.inputText, pipes.output[0], output, process.giveUp,
               readError);
  if (feeding) sigaction(SIGPIPE, &previousPipe, nullptr);
  return done;
}

}  // namespace

HostResult RunHostProcess(const HostProcess& process) {
  HostResult result;
  std::optional<fs::path> program;
  if (!process.arguments.empty()) program = FindHostProgram(process.arguments.front());
  if (!program) {
    result.startError = ENOENT;
    return result;
  }
  RegisterAtExit();
  ChildPipes pipes;
  bool feeding = process.input == HostProcess::Input::kText;
  bool capturing = process.output == HostProcess::Output::kCapture;
  if ((feeding && pipe2(pipes.input, O_CLOEXEC) != 0) ||
      (capturing && pipe2(pipes.output, O_CLOEXEC) != 0)) {
    result.startError = errno;
    for (int fd : {pipes.input[0], pipes.input[1]})
      if (fd >= 0) close(fd);
    return result;
  }
  pid_t pid = 0;
  bool registered = false;
  int spawned = SpawnChild(*program, process, pipes, pid, registered);
  // The child's ends are the child's alone now.
  if (feeding) close(pipes.input[0]);
  if (capturing) close(pipes.output[1]);
  pipes.input[0] = pipes.output[1] = -1;
  if (spawned != 0) {
    result.startError = spawned;
    if (feeding) close(pipes.input[1]);
    if (capturing) close(pipes.output[0]);
    return result;
  }
  result.started = true;
  result.givenUp = !TalkToChild(process, pipes, result.output, result.outputReadError);

  int status = 0;
  pid_t waited = WaitForChild(pid, status, process.giveUp, result.givenUp);
  if (registered) ForgetChild(pid);
  if (waited == pid) result.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // Output cut short by a read error is no successful run, whatever the program's status.
  if (result.outputReadError != 0 && result.code == 0) result.code = -1;
  return result;
}
