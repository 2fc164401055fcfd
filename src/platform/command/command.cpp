#include "platform/command/command.h"

#include <array>
#include <cstdio>

#include "platform/text/cp437.h"
#include "platform/dos/drives.h"
#include "platform/host/host_process.h"
#include "platform/console/machine.h"
#include "platform/console/video.h"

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

}  // namespace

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
  auto program = FindHostProgram(Cp437ToUtf8(command.name));
  if (!program) {
    output += "Befehl oder Dateiname nicht gefunden\r\n"_cp;
    return 1;
  }
  HostProcess process;
  process.arguments.push_back(program->string());
  for (const auto& word : command.arguments) process.arguments.push_back(HostArgument(word));
  if (!command.redirect.empty()) {
    // Redirected host output: NUL discards, a DOS path receives it.
    std::string redirect = UpperAscii(command.redirect);
    auto path = DosHostPath(command.redirect);
    if (redirect == "NUL" || redirect == "NUL:" || !path) {
      process.output = HostProcess::Output::kNull;
    } else {
      process.output =
          command.appendRedirect ? HostProcess::Output::kAppendToFile : HostProcess::Output::kFile;
      process.outputFile = path->string();
    }
  }
  Display* display = CurrentDisplay();
  if (display) display->Suspend();
  HostResult run = RunHostProcess(process);
  if (display) display->Resume();
  if (!run.started) {
    output += "Befehl oder Dateiname nicht gefunden\r\n"_cp;
    return 1;
  }
  return run.code;
}
