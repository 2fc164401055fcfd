#include "platform/command.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/cp437.h"
#include "platform/drives.h"
#include "platform/machine.h"
#include "platform/video.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct Builtin {
  const char* name;
  int (*run)(const ShellCommand&, std::string&);
};

constexpr std::array<Builtin, 4> kBuiltins{{
    {"DIR", ShellDir},
    {"COPY", ShellCopy},
    {"LABEL", ShellLabel},
    {"VELKORA", ShellVelkora},
}};

constexpr std::size_t kMaxCommandLine = 124;
bool outputToTerminal = false;

// Teletype output of command text: CR returns to column 1, LF goes down a row.
void ShowOnScreen(std::string_view text) {
  if (outputToTerminal) {
    std::string utf8;
    for (char c : text) {
      if (c == '\r' || c == '\n' || c == '\t')
        utf8 += c;
      else
        AppendUtf8(utf8, Cp437ToUnicode(static_cast<std::uint8_t>(c)));
    }
    std::fwrite(utf8.data(), 1, utf8.size(), stdout);
    std::fflush(stdout);
    return;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r') {
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      EndLine();
    } else if (c == '\n') {
      EndLine();
    } else {
      WriteText(std::string_view(&text[i], 1));
    }
  }
}

std::optional<fs::path> FindOnPath(const std::string& word) {
  if (word.find('/') != std::string::npos) return fs::path(word);
  const char* pathVariable = std::getenv("PATH");
  std::string path = pathVariable ? pathVariable : "/usr/bin:/bin";
  std::string lower = word;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    fs::path folder = path.substr(start, end - start);
    start = end + 1;
    if (folder.empty()) continue;
    std::error_code error;
    for (const std::string& candidate : {word, lower}) {
      fs::path full = folder / candidate;
      if (fs::is_regular_file(full, error) && access(full.c_str(), X_OK) == 0) return full;
    }
    for (fs::directory_iterator it(folder, error), stop; !error && it != stop;
         it.increment(error)) {
      std::string name = it->path().filename().string();
      if (UpperAscii(name) != UpperAscii(word)) continue;
      if (access(it->path().c_str(), X_OK) == 0) return it->path();
    }
  }
  return std::nullopt;
}

// A word that is a DOS path on a mapped drive becomes the host path; anything else stays.
std::string HostArgument(const std::string& word) {
  if (word.size() >= 2 && word[1] == ':' && DriveFor(word[0])) {
    if (auto host = DosHostPath(word)) return host->string();
    if (auto dos = SplitDosPath(word); dos && dos->name.empty()) {
      if (auto* folder = dynamic_cast<FolderDrive*>(DriveFor(dos->drive)))
        return folder->Root().string();
    }
  }
  return Cp437ToUtf8(word);
}

}  // namespace

void SetShellOutputToTerminal(bool toTerminal) {
  outputToTerminal = toTerminal;
}

ShellCommand ParseCommandLine(std::string_view line) {
  ShellCommand command;
  std::vector<std::string> words;
  std::string word;
  bool inQuotes = false, haveWord = false;
  std::string* redirectTarget = nullptr;
  auto finish = [&] {
    if (!haveWord) return;
    if (redirectTarget) {
      *redirectTarget = word;
      redirectTarget = nullptr;
    } else {
      words.push_back(word);
    }
    word.clear();
    haveWord = false;
  };
  for (std::size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (inQuotes) {
      if (c == '"')
        inQuotes = false;
      else
        word += c;
    } else if (c == '"') {
      inQuotes = true;
      haveWord = true;
    } else if (c == ' ' || c == '\t') {
      finish();
    } else if (c == '>') {
      finish();
      command.appendRedirect = i + 1 < line.size() && line[i + 1] == '>';
      if (command.appendRedirect) ++i;
      redirectTarget = &command.redirect;
    } else {
      word += c;
      haveWord = true;
    }
  }
  finish();
  if (!words.empty()) {
    command.name = words.front();
    command.arguments.assign(words.begin() + 1, words.end());
  }
  return command;
}

int RunShell(std::string_view commandLine) {
  if (commandLine.size() > kMaxCommandLine) commandLine = commandLine.substr(0, kMaxCommandLine);
  ShellCommand command = ParseCommandLine(commandLine);
  if (command.name.empty()) return 0;
  std::string output;
  int code = -1;
  std::string upper = UpperAscii(command.name);
  for (const Builtin& builtin : kBuiltins) {
    if (upper == builtin.name) {
      code = builtin.run(command, output);
      break;
    }
  }
  bool host = code == -1;
  if (host) code = RunHostCommand(command, output);

  std::string target = UpperAscii(command.redirect);
  if (target.empty() || (host && output.empty())) {
    ShowOnScreen(output);
  } else if (target != "NUL" && target != "NUL:") {
    bool written = command.appendRedirect ? DosAppendFile(command.redirect, output)
                                          : DosWriteFile(command.redirect, output);
    if (!written) ShowOnScreen("Datei kann nicht erstellt werden\r\n"_cp);
  }
  return code;
}

int RunHostCommand(const ShellCommand& command, std::string& output) {
  auto program = FindOnPath(Cp437ToUtf8(command.name));
  if (!program) {
    output += "Befehl oder Dateiname nicht gefunden\r\n"_cp;
    return 1;
  }
  std::vector<std::string> arguments{program->string()};
  for (const auto& word : command.arguments) arguments.push_back(HostArgument(word));
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  Display* display = CurrentDisplay();
  if (display) display->Suspend();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  std::string redirect = UpperAscii(command.redirect);
  if (!command.redirect.empty()) {
    // Redirected host output: NUL discards, a DOS path receives it.
    std::string host = "/dev/null";
    if (redirect != "NUL" && redirect != "NUL:") {
      if (auto path = DosHostPath(command.redirect)) host = path->string();
    }
    posix_spawn_file_actions_addopen(
        &actions, 1, host.c_str(),
        O_WRONLY | O_CREAT | (command.appendRedirect ? O_APPEND : O_TRUNC), 0644);
  }
  pid_t pid = 0;
  int code = 1;
  if (posix_spawn(&pid, program->c_str(), &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  } else {
    output += "Befehl oder Dateiname nicht gefunden\r\n"_cp;
  }
  posix_spawn_file_actions_destroy(&actions);
  if (display) display->Resume();
  return code;
}
