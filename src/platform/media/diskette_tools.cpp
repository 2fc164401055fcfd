#include "platform/media/diskette_tools.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string_view>

#include "platform/host/host_process.h"

extern char** environ;

std::vector<std::filesystem::path>& SystemToolFolders() {
  static std::vector<std::filesystem::path> folders{
      "/usr/local/sbin", "/usr/local/bin", "/usr/sbin", "/usr/bin", "/sbin", "/bin"};
  return folders;
}

std::string FindDisketteTool(const std::string& name) {
  std::vector<std::filesystem::path> folders = HostPathFolders();
  folders.insert(folders.end(), SystemToolFolders().begin(), SystemToolFolders().end());
  // A diskette costs a few calls; the folders are searched once per name while they stay the
  // same (a search may read whole folders for a name in other case).
  std::string key = name;
  for (const auto& folder : folders) key += '\n' + folder.string();
  static std::map<std::string, std::string> known;
  if (auto at = known.find(key); at != known.end() && access(at->second.c_str(), X_OK) == 0)
    return at->second;
  auto found = FindHostProgram(name, folders);
  if (!found) return {};  // a program installed meanwhile is found next time
  return known[key] = found->string();
}

ToolResult RunDisketteTool(const std::vector<std::string>& arguments, bool keepErrors,
                           int medium) {
  ToolResult result;
  if (arguments.empty()) return result;
  std::string program = FindDisketteTool(arguments[0]);
  if (program.empty()) {
    result.startError = ENOENT;
    return result;
  }
  HostProcess process;
  process.arguments = arguments;
  process.arguments[0] = program;
  std::vector<std::string> environment;
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string_view text(*entry);
    if (text.rfind("MTOOLS", 0) == 0 || text.rfind("LC_ALL=", 0) == 0) continue;
    environment.emplace_back(text);
  }
  environment.insert(
      environment.end(),
      {"MTOOLS_SKIP_CHECK=1", "MTOOLS_NO_VFAT=1", "MTOOLS_DATE_STRING=yyyy-mm-dd",
       "MTOOLS_TWENTY_FOUR_HOUR_CLOCK=1", "MTOOLS_LOCK_TIMEOUT=5", "LC_ALL=C.UTF-8"});
  process.environment = std::move(environment);
  process.input = HostProcess::Input::kNull;
  process.output = HostProcess::Output::kCapture;
  process.errorsToNull = true;
  process.keep = medium;
  // The error output goes into an anonymous memory file: it names the cause of a failure, and
  // nothing of it is left in a folder.
  int errors = keepErrors ? memfd_create("velkora-errors", MFD_CLOEXEC) : -1;
  process.errorsTo = errors;
  HostResult run = RunHostProcess(process);
  if (run.started) {
    result.code = run.code;
    result.output = std::move(run.output);
  } else {
    result.startError = run.startError ? run.startError : EIO;
  }
  if (errors >= 0) {
    char buffer[4096];
    ssize_t got = 0;
    off_t at = 0;
    while ((got = pread(errors, buffer, sizeof buffer, at)) > 0 && result.errors.size() < 65536) {
      result.errors.append(buffer, static_cast<std::size_t>(got));
      at += got;
    }
    close(errors);
  }
  return result;
}
