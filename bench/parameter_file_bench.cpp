// A parameter file whose line 2 (the editor command, shown in every drawing of the main menu) is
// huge: prints the time to load it, the time per drawing of the main menu and the peak memory.
// The line is a hole in a sparse file, so the disk holds next to nothing.
//
//   parameter-file-bench [megabytes]      default 1024 (a 1 GB line 2)
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/console/display.h"
#include "platform/dos/drives.h"
#include "platform/console/keyboard.h"
#include "platform/console/machine.h"
#include "parameter_set/parameters.h"
#include "program/program.h"

namespace fs = std::filesystem;

namespace {

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

bool WriteHugeFile(const fs::path& file, long long lineBytes) {
  int out = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0) return false;
  const std::string head = "A:\r\n", tail = "\r\nWert 3\r\n";
  bool written = write(out, head.data(), head.size()) == static_cast<ssize_t>(head.size()) &&
                 lseek(out, static_cast<off_t>(head.size() + lineBytes), SEEK_SET) >= 0 &&
                 write(out, tail.data(), tail.size()) == static_cast<ssize_t>(tail.size());
  return close(out) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  long long megabytes = argc > 1 ? std::atoll(argv[1]) : 1024;
  if (megabytes < 1) megabytes = 1;
  fs::path folder =
      fs::temp_directory_path() / ("parameter-file-bench-" + std::to_string(getpid()));
  fs::create_directories(folder);
  if (!WriteHugeFile(folder / "VA004D17.DAT", megabytes << 20)) {
    std::fprintf(stderr, "cannot write the parameter file in %s\n", folder.c_str());
    return 1;
  }
  MountDrive('C', std::make_unique<FolderDrive>(folder));
  SelectDrive("C:");
  ProgramDir = "C:\\";
  NullDisplay display;
  InstallDisplay(&display);

  auto start = std::chrono::steady_clock::now();
  LoadParameters();
  double loadMs = MillisecondsSince(start);

  // The whole program: start-up (a second load), the introduction, 50 drawings of the menu, the
  // exit save.
  constexpr int kDrawings = 50;
  ClearParameters();
  ScriptedKeys keys;
  keys.Type("J");
  for (int i = 1; i < kDrawings; ++i) keys.Add(keys::kEnter);
  keys.Add(keys::kEscape);
  InstallKeySource(&keys);
  start = std::chrono::steady_clock::now();
  RunProgram();
  double runMs = MillisecondsSince(start);

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("line 2 of %lld MB: load %.1f ms, kept %zu bytes\n", megabytes, loadMs,
              EditorCommand.size());
  std::printf("whole run with %d menu drawings: %.1f ms (the load included)\n", kDrawings, runMs);
  std::printf("peak memory: %.1f MB\n", static_cast<double>(usage.ru_maxrss) / 1024.0);
  InstallDisplay(nullptr);
  InstallKeySource(nullptr);
  UnmountAllDrives();
  std::error_code error;
  fs::remove_all(folder, error);
  return 0;
}
