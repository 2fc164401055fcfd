// Host entry: builds the machine, runs the program, restores the terminal, then runs what the
// program left in the keyboard buffer (the command line VELKORA after a build).
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/command.h"
#include "platform/cp437.h"
#include "platform/drive_setup.h"
#include "platform/settings.h"
#include "platform/terminal.h"
#include "platform/video.h"
#include "shell/parameters.h"
#include "shell/exit_sequence.h"
#include "shell/program.h"
#include "version.h"

namespace {

void PrintUsage() {
  std::printf(
      "Usage: velkora-setup [--help | --version]\n"
      "\n"
      "The set-up editor of the VELKORA diskette catalogue. Start it in the dealer's\n"
      "catalogue folder: that folder is drive C:, and the program keeps its parameter\n"
      "file VA004D17.DAT, the texts *.TXT and the menu source VELKORA.MEN there.\n"
      "Drives, printer and catalogue program are set in platform.ini in that folder.\n"
      "Other arguments are ignored.\n");
}

// The keys left in the type-ahead buffer, as the command line the command processor would read.
std::string BufferedCommandLine() {
  std::string line;
  for (const Key& key : TakeTypeAhead()) {
    if (key.character == 13) return line;
    if (key.character != 0) line += static_cast<char>(key.character);
  }
  return "";  // a line without Enter is never run
}

// The alternate screen is gone after the end; the rows the program wrote last (the farewell) stay
// in the terminal as they would have on the PC's screen.
void PrintLastScreen() {
  const VideoMemory& video = Video();
  int lastRow = std::min(video.cursorRow - 1, kScreenRows);
  std::string text;
  for (int row = 1; row <= lastRow; ++row) {
    std::string line = Cp437ToUtf8(ReadScreenText(row, 1, kScreenColumns));
    line.erase(line.find_last_not_of(' ') + 1);
    text += line + "\n";
  }
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      PrintUsage();
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("velkora-setup %s\n", VELKORA_VERSION);
      return 0;
    }
  }

  std::error_code error;
  std::filesystem::path folder = std::filesystem::current_path(error);
  if (error) {
    std::fprintf(stderr, "velkora-setup: cannot determine the current folder\n");
    return 1;
  }
  ProgramFolder() = folder;
  Settings() = LoadPlatformSettings(folder);
  SetUpDrives(folder, Settings());
  ProgramDir = "C:\\";

  int status = RunOnTerminal("velkora-setup", [] {
    RunProgram();
    return true;
  });
  if (status == 0 && ProgramEnded) PrintLastScreen();

  if (status == 0) {
    std::string command = BufferedCommandLine();
    if (!command.empty()) {
      SetShellOutputToTerminal(true);
      status = RunShell(command);
    }
  }
  if (!Settings().problems.empty()) std::fputs(Settings().problems.c_str(), stderr);
  return status;
}
