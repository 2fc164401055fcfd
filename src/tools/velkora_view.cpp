// velkora-view: the catalogue viewer's host entry. Builds the machine as velkora-setup does
// (the program folder as C:, the drives of platform.ini), then shows the catalogue of one drive.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/dos.h"
#include "platform/drive_setup.h"
#include "platform/settings.h"
#include "platform/terminal.h"
#include "shell/parameters.h"
#include "version.h"
#include "viewer/viewer.h"

namespace {

namespace fs = std::filesystem;

void PrintUsage() {
  std::printf(
      "Usage: velkora-view [--help | --version] [DRIVE: | FOLDER]\n"
      "\n"
      "The catalogue viewer of the VELKORA diskette catalogue: shows a built catalogue\n"
      "(VELKORA.ASS and the KAT files) as the customer sees it.\n"
      "  DRIVE:   a drive letter of platform.ini in the current folder, e.g. A: for the\n"
      "           first diskette of a set (default C:, the current folder)\n"
      "  FOLDER   a catalogue folder, used as drive C:\n");
}

bool IsDriveArgument(const std::string& argument) {
  return argument.size() == 2 && argument[1] == ':' &&
         ((argument[0] >= 'A' && argument[0] <= 'Z') || (argument[0] >= 'a' && argument[0] <= 'z'));
}

}  // namespace

int main(int argc, char** argv) {
  std::string where;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      PrintUsage();
      return 0;
    }
    if (argument == "--version") {
      std::printf("velkora-view %s\n", VELKORA_VERSION);
      return 0;
    }
    if (!where.empty() || argument.starts_with("-")) {
      PrintUsage();
      return 2;
    }
    where = argument;
  }

  std::error_code error;
  fs::path folder = fs::current_path(error);
  char drive = 'C';
  if (IsDriveArgument(where)) {
    drive = static_cast<char>(where[0] & ~0x20);
  } else if (!where.empty()) {
    folder = fs::absolute(where, error);
    if (error || !fs::is_directory(folder, error)) {
      std::fprintf(stderr, "velkora-view: %s is no folder\n", where.c_str());
      return 2;
    }
  }
  if (error) {
    std::fprintf(stderr, "velkora-view: cannot determine the current folder\n");
    return 1;
  }
  ProgramFolder() = folder;
  Settings() = LoadPlatformSettings(folder);
  SetUpDrives(folder, Settings());
  ProgramDir = "C:\\";
  if (!DriveFor(drive)) {
    std::fprintf(stderr, "velkora-view: drive %c: is not set up (platform.ini)\n", drive);
    return 2;
  }
  SelectDrive(std::string(1, drive) + ":");

  int status = RunOnTerminal("velkora-view", [drive] { return RunViewer(drive); });
  if (!Settings().problems.empty()) std::fputs(Settings().problems.c_str(), stderr);
  return status;
}
