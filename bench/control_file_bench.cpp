// Writes the largest control file a build can make (300 converted files, 15 menus of 20 linked
// entries behind a long commented menu source, 10 media in 9 tiers, every text full) and prints
// the time per build, the file size and the time to decode it again.
//
//   control-file-bench [builds]      default 200 builds
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "catalogue_format/catalogue_decoder.h"
#include "catalogue_build/control_file.h"
#include "catalogue_build/text_conversion.h"
#include "platform/console/display.h"
#include "platform/dos/drives.h"
#include "platform/console/machine.h"
#include "platform/console/video.h"
#include "parameter_set/parameters.h"

namespace fs = std::filesystem;

namespace {

// The steady clock never goes back, so a change of the system time during a run cannot distort the
// result; the double keeps fractions of a millisecond.
double MillisecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

void FillParameters() {
  for (int i = 0; i <= 5; ++i) SampleAddress[i] = std::string(40, 'a');
  for (int i = 1; i <= 20; ++i) InstallParams[i] = std::string(80, 'p');
  // Entries 4 and 5 replace the 80-character filler with short numbers, so these two lines must
  // stay after the loop.
  InstallParams[4] = "23";
  InstallParams[5] = "3";
  for (int i = 1; i <= 13; ++i) LogoLines[i] = std::string(72, static_cast<char>('A' + i));
  PriceTiers[0] = "9";
  for (int t = 1; t <= 11; ++t) PriceTiers[t] = " 1.25";
  for (int i = 1; i <= 10; ++i) {
    MediaNames[i][0] = "Medium " + std::to_string(i);
    for (int t = 1; t <= 9; ++t) MediaNames[i][t] = " 2.35";
  }
  for (int i = 1; i <= 5; ++i) {
    ShipHotkeys[i] = "X";
    ShipNames[i] = std::string(50, 'n');
    ShipCosts[i] = " 5.00";
  }
  for (int i = 1; i <= 20; ++i) DiskColors[i] = "FARBE";
  ForeignOrders = "J";
  ForeignCost = " 9.99";
}

std::string MenuSource() {
  std::string source;
  // Each comment line is 74 bytes (12 + 60 + CR LF), so about 148 KB of source come before the
  // first menu.
  for (int line = 0; line < 2000; ++line)
    source += "\xC4 Kommentar " + std::string(60, '\xC4') + "\r\n";
  // All 15 menus name the same twenty files, F231 to F250.
  for (int m = 1; m <= 15; ++m) {
    source += std::string(40, '\xCD') + "\r\n         T Titel\r\n";
    // Names near the end of the file table, so that every link compares many names.
    for (int e = 1; e <= 20; ++e)
      source += "F" + std::to_string(230 + e) + "     E Eintrag " + std::to_string(e) + "\r\n";
  }
  return source;
}

}  // namespace

int main(int argc, char** argv) {
  int builds = argc > 1 ? std::atoi(argv[1]) : 200;
  // atoi gives 0 for text that is not a number, so such an argument means one build, not 200. The
  // averages below also divide by this count.
  if (builds < 1) builds = 1;
  // The process id keeps runs at the same time out of each other's folder.
  fs::path folder = fs::temp_directory_path() / ("control-file-bench-" + std::to_string(getpid()));
  fs::create_directories(folder);
  MountDrive('C', std::make_unique<FolderDrive>(folder));
  SelectDrive("C:");
  ProgramDir = "C:\\";
  Currency = "DM";
  NullDisplay display;
  InstallDisplay(&display);
  {
    // The inner block closes the stream, so the whole menu source is on disk before the first
    // build.
    std::ofstream menu(folder / "VELKORA.MEN", std::ios::binary);
    menu << MenuSource();
  }
  FileCount = kMaxFiles;
  // Entries start at 1. File 7 becomes name "F7" and number "007", the padded "0007" without its
  // first digit.
  for (int f = 1; f <= kMaxFiles; ++f)
    FileTable[f] = {"F" + std::to_string(f), ZeroPad4(f).substr(1), " 100"};
  FillParameters();

  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < builds; ++i) {
    // The reset runs inside the timed loop, so its cost is part of the time per build.
    ResetVideo();
    if (!WriteControlFile()) {
      std::fprintf(stderr, "build %d failed\n", i + 1);
      return 1;
    }
  }
  double buildMs = MillisecondsSince(start) / builds;

  // Reads what the last build left. This happens before the clock restarts, so the decode time
  // holds no disk access.
  std::ifstream in(folder / "VELKORA.ASS", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  start = std::chrono::steady_clock::now();
  bool complete = false;
  for (int i = 0; i < builds; ++i) complete = DecodeControlFile(bytes).complete;
  double decodeMs = MillisecondsSince(start) / builds;

  std::printf("control file: %zu bytes, complete: %s\n", bytes.size(), complete ? "yes" : "no");
  std::printf("WriteControlFile (with backup copy): %.3f ms per build over %d builds\n", buildMs,
              builds);
  std::printf("DecodeControlFile: %.3f ms per file\n", decodeMs);
  // With an error code, remove_all reports a failed clean-up without throwing, and the exit status
  // still tells whether the decode was complete.
  std::error_code error;
  fs::remove_all(folder, error);
  return complete ? 0 : 1;
}
