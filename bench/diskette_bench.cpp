// Times the diskette phase on 1.44 MB images: the largest set the build allows (300 KAT files)
// in two shapes, many small files (the root directory limits) and files of 100 KB (the space
// limits), and prints the time per file beside the time of one bare mtools call.
//
//   diskette-bench [folder]      the catalogue folder is made in folder (default: /tmp)
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "catalogue_build/control_file.h"
#include "catalogue_build/diskettes.h"
#include "catalogue_build/text_conversion.h"
#include "platform/display.h"
#include "platform/drive_setup.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/settings.h"
#include "platform/video.h"
#include "shell/parameters.h"

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

void WriteHostFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// One run of the phase on a fresh folder; returns the seconds and the diskettes used.
std::pair<double, int> RunPhase(const fs::path& folder, int files, std::size_t sizeBytes) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  ProgramFolder() = folder;
  PlatformIni() = ParsePlatformSettings("", folder);
  SetUpDrives(folder, PlatformIni());
  ProgramDir = "C:\\";
  TargetDrive = "A:";
  LabelPrefix = "BENCH";
  FileCount = files;
  for (int n = 1; n <= files; ++n) {
    FileTable[n][1] = ZeroPad4(n).substr(1);
    WriteHostFile(folder / (FileTable[n][1] + ".KAT"),
                  std::string(sizeBytes, static_cast<char>(n)));
  }
  WriteHostFile(folder / "VELKORA.EXE", std::string(60000, 'E'));
  WriteHostFile(folder / "VELKORA.BIN", std::string(20000, 'B'));
  WriteHostFile(folder / "VELKORA.ASS",
                std::string(8000, 'A') + std::string(files + 1, '\1') + "\xFF");

  NullDisplay display;
  ScriptedKeys keys;
  for (int i = 0; i < 300; ++i) keys.Add(keys::kEnter);
  InstallDisplay(&display);
  InstallKeySource(&keys);
  ResetVideo();
  auto start = Clock::now();
  bool finished = CreateDiskettes();
  double seconds = Seconds(start);
  InstallDisplay(nullptr);
  InstallKeySource(nullptr);
  if (!finished) std::fprintf(stderr, "diskette-bench: the phase stopped\n");
  int used = DiskMap.empty() ? 0 : static_cast<unsigned char>(DiskMap.back());
  return {seconds, used};
}

}  // namespace

int main(int argc, char** argv) {
  fs::path base = argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path();
  fs::path folder = base / "velkora-diskette-bench";
  setenv("MTOOLS_SKIP_CHECK", "1", 1);

  fs::create_directories(folder);
  std::string image = (folder / "probe.img").string();
  std::string format = "mformat -C -f 1440 -i '" + image + "' :: >/dev/null 2>&1";
  if (std::system(format.c_str()) != 0) {
    std::fprintf(stderr, "diskette-bench: mtools not installed\n");
    return 1;
  }
  auto start = Clock::now();
  constexpr int kProbes = 50;
  std::string probe = "mdir -i '" + image + "' :: >/dev/null 2>&1";
  for (int i = 0; i < kProbes; ++i)
    if (std::system(probe.c_str()) != 0) return 1;
  double perCall = Seconds(start) / kProbes;
  std::printf("one mdir call (through a shell): %.2f ms\n", perCall * 1000);

  struct Shape {
    const char* what;
    int files;
    std::size_t sizeBytes;
  };
  for (const Shape& shape : {Shape{"300 KAT files of 100 bytes", 300, 100},
                             Shape{"300 KAT files of 100 KB", 300, 100000}}) {
    auto [seconds, used] = RunPhase(folder, shape.files, shape.sizeBytes);
    std::printf("%-28s %2d diskettes  %6.2f s  %5.1f ms per file  (%.1f mdir calls)\n", shape.what,
                used, seconds, seconds * 1000 / shape.files, seconds / shape.files / perCall);
  }
  UnmountAllDrives();
  fs::remove_all(folder);
  return 0;
}
