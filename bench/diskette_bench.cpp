// Times the diskette phase on 1.44 MB images: the largest set the build allows (300 KAT files)
// in two shapes, many small files (the root directory limits) and files of 100 KB (the space
// limits), and prints the time per file beside the time of one bare mtools call. After each run it
// prints a digest of the set (per image: label, names, sizes and bytes of the files; the disk map
// on the first diskette), so that a change of the phase can show it makes the same diskettes.
//
//   diskette-bench [folder] [--manifest file]   the catalogue folder is made in folder (default:
//                                               /tmp); the manifest file gets the set line by line
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "catalogue_build/control_file.h"
#include "catalogue_build/diskettes.h"
#include "catalogue_build/text_conversion.h"
#include "platform/console/display.h"
#include "platform/media/drive_setup.h"
#include "platform/console/keyboard.h"
#include "platform/console/machine.h"
#include "platform/host/settings.h"
#include "platform/console/video.h"
#include "parameter_set/parameters.h"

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

std::string HostOutput(const std::string& command) {
  std::string output;
  if (FILE* pipe = popen(("LC_ALL=C.UTF-8 " + command + " 2>/dev/null").c_str(), "r")) {
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
    pclose(pipe);
  }
  return output;
}

std::uint64_t Fnv(const std::string& bytes, std::uint64_t hash = 1469598103934665603ull) {
  for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
  return hash;
}

// The set in the box as lines: "disk01.img label BENCH-01", then "001.KAT 100 <hash of bytes>"
// per file in directory order, and the disk-map record at the end of diskette 1's control file.
std::string SetManifest(const fs::path& folder, int used, int files) {
  std::string manifest;
  for (int disk = 1; disk <= used; ++disk) {
    char name[32];
    std::snprintf(name, sizeof name, "disk%02d.img", disk);
    std::string image = "'" + (folder / "diskettes" / "a" / name).string() + "'";
    std::string label = HostOutput("mlabel -s -i " + image + " ::");
    label = label.substr(0, label.find('\n'));
    manifest += std::string(name) + " " + label + "\n";
    std::string listing = HostOutput("mdir -b -i " + image + " ::/");
    std::size_t start = 0;
    while (start < listing.size()) {
      std::size_t end = listing.find('\n', start);
      if (end == std::string::npos) end = listing.size();
      std::string path = listing.substr(start, end - start);
      start = end + 1;
      if (path.empty()) continue;
      std::string bytes = HostOutput("mtype -i " + image + " '" + path + "'");
      char row[96];
      std::snprintf(row, sizeof row, " %zu %016llx\n", bytes.size(),
                    static_cast<unsigned long long>(Fnv(bytes)));
      manifest += "  " + path + row;
    }
    if (disk == 1) {
      std::string ass = HostOutput("mtype -i " + image + " ::/VELKORA.ASS");
      std::string map = ass.size() >= static_cast<std::size_t>(files) + 2
                            ? ass.substr(ass.size() - static_cast<std::size_t>(files) - 2)
                            : ass;
      manifest += "  map";
      for (unsigned char c : map) manifest += " " + std::to_string(c);
      manifest += "\n";
    }
  }
  return manifest;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path base = fs::temp_directory_path();
  std::string manifestFile;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    if (argument == "--manifest" && i + 1 < argc) {
      manifestFile = argv[++i];
    } else {
      base = argument;
    }
  }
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
    std::printf("%-28s %2d diskettes  %6.2f s  %5.2f ms per file  (%.1f mdir calls)\n", shape.what,
                used, seconds, seconds * 1000 / shape.files, seconds / shape.files / perCall);
    std::string manifest = SetManifest(folder, used, shape.files);
    std::printf("%-28s set digest %016llx\n", "",
                static_cast<unsigned long long>(Fnv(manifest)));
    if (!manifestFile.empty()) {
      std::ofstream out(manifestFile, std::ios::app);
      out << shape.what << "\n" << manifest;
    }
  }
  UnmountAllDrives();
  fs::remove_all(folder);
  return 0;
}
