#include "platform/devices.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <vector>

#include "platform/command.h"
#include "platform/cp437.h"
#include "platform/dos.h"
#include "platform/settings.h"
#include "platform/video.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

fs::path PrinterFile() {
  const fs::path& file = Settings().printerFile;
  return file.is_absolute() ? file : ProgramFolder() / file;
}

bool AppendToFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  if (!out) return false;
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return !out.fail();
}

// Code page 437 with CR LF as UTF-8 with LF, for a host program.
std::string HostText(std::string_view cp437) {
  std::string utf8;
  utf8.reserve(cp437.size());
  for (std::size_t i = 0; i < cp437.size(); ++i) {
    char c = cp437[i];
    if (c == '\r' && i + 1 < cp437.size() && cp437[i + 1] == '\n') continue;
    if (c == '\r' || c == '\n') {
      utf8 += '\n';
    } else {
      AppendUtf8(utf8, Cp437ToUnicode(static_cast<std::uint8_t>(c)));
    }
  }
  return utf8;
}

}  // namespace

bool RunPrintCommand(const std::string& commandLine, std::string_view utf8Text) {
  ShellCommand parsed = ParseCommandLine(commandLine);
  if (parsed.name.empty()) return false;
  std::vector<std::string> words{parsed.name};
  words.insert(words.end(), parsed.arguments.begin(), parsed.arguments.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  int pipeEnds[2];
  if (pipe2(pipeEnds, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], 0);
  // The command's messages would land in the middle of the full-screen display.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipeEnds[0]);
  if (spawned != 0) {
    close(pipeEnds[1]);
    return false;
  }

  // A command that stops reading early must not end this program with SIGPIPE.
  struct sigaction ignore {
  }, previous{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &previous);
  // A command may take less than all (head): its exit status says whether it printed.
  std::size_t done = 0;
  while (done < utf8Text.size()) {
    ssize_t wrote = write(pipeEnds[1], utf8Text.data() + done, utf8Text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) break;
    done += static_cast<std::size_t>(wrote);
  }
  close(pipeEnds[1]);
  sigaction(SIGPIPE, &previous, nullptr);

  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

DeviceChannel::~DeviceChannel() {
  Close();
}

bool DeviceChannel::Open(std::string_view device) {
  Close();
  std::string name = UpperAscii(device);
  if (!name.empty() && name.back() == ':') name.pop_back();
  if (name == "SCRN") {
    kind_ = Kind::kScreen;
  } else if (name == "LPT1" || name == "PRN") {
    kind_ = Kind::kPrinter;
    pending_.clear();
  } else {
    return false;
  }
  return true;
}

void DeviceChannel::Write(std::string_view text) {
  if (kind_ == Kind::kScreen) WriteText(text);
  if (kind_ == Kind::kPrinter) pending_ += text;
}

void DeviceChannel::EndLine() {
  if (kind_ == Kind::kScreen) ::EndLine();
  if (kind_ == Kind::kPrinter) pending_ += "\r\n";
}

bool DeviceChannel::Close() {
  Kind kind = kind_;
  kind_ = Kind::kClosed;
  if (kind != Kind::kPrinter) return true;
  std::string text;
  text.swap(pending_);
  if (text.empty()) return true;
  const std::string& command = Settings().printerCommand;
  if (!command.empty()) return RunPrintCommand(command, HostText(text));
  return AppendToFile(PrinterFile(), text);
}
