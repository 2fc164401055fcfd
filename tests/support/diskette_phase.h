#pragma once
// The diskette phase on its own: a catalogue ready for it (program files, KAT files, FileTable as
// the earlier phases leave them), drive A: as a test sets it up, and the screen rows it shows.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "catalogue_build/build_driver.h"
#include "catalogue_build/build_report.h"
#include "catalogue_build/control_file.h"
#include "catalogue_build/diskettes.h"
#include "catalogue_build/text_conversion.h"
#include "dealer_keys.h"
#include "diskette_images.h"
#include "parameter_set/parameters.h"
#include "platform/console/machine.h"
#include "platform/console/video.h"
#include "platform/dos/dos.h"
#include "platform/host/settings.h"
#include "platform/media/diskette.h"
#include "platform/media/diskette_tools.h"
#include "platform/media/drive_setup.h"
#include "session.h"
#include "small_tmpfs.h"

namespace diskette_phase {

namespace fs = std::filesystem;

constexpr char kPlaceholderByte = 1;

// A catalogue ready for the diskette phase: program files and KAT files in the program folder,
// FileTable, FileCount and LabelPrefix as the earlier phases leave them.
class DiskettePhase : public ::testing::Test {
 protected:
  void SetUp() override {
    TargetDrive = "A:";
    LabelPrefix = "DEMO";
  }

  void ProgramFiles(bool withBin = true) {
    session.WriteFile("VELKORA.EXE", "MZ catalogue program");
    if (withBin) session.WriteFile("VELKORA.BIN", "data file");
    control = "control records\xFF" + std::string(FileCount + 1, kPlaceholderByte) + "\xFF";
    session.WriteFile("VELKORA.ASS", control);
  }

  // KAT files of the given sizes as files 1, 2, ...
  void KatFiles(const std::vector<std::size_t>& sizes) {
    FileCount = static_cast<int>(sizes.size());
    for (int n = 1; n <= FileCount; ++n) {
      FileTable[n][0] = "TEXT" + std::to_string(n);
      FileTable[n][1] = ZeroPad4(n).substr(1);
      std::string bytes(sizes[n - 1], static_cast<char>('a' + n % 26));
      if (!bytes.empty()) bytes[0] = static_cast<char>(n);
      session.WriteFile(FileTable[n][1] + ".KAT", bytes);
    }
  }

  // Drive A: as the platform settings give it.
  void DriveA(DriveSettings::Type type, const fs::path& path, int formatKb = 1440) {
    PlatformIni().drives['A'].type = type;
    PlatformIni().drives['A'].path = path;
    PlatformIni().drives['A'].formatKb = formatKb;
    SetUpDrives(session.Folder(), PlatformIni());
  }

  // Drive A: as a folder of capacityBytes (a stick), the folder made in the program folder.
  fs::path Stick(const char* name, std::uint64_t capacityBytes) {
    const fs::path medium = session.Folder() / name;
    fs::create_directories(medium);
    PlatformIni().drives['A'].capacityBytes = capacityBytes;
    DriveA(DriveSettings::Type::kFolder, medium);
    return medium;
  }

  bool Create() {
    bool finished = false;
    session.Call([&] { finished = CreateDiskettes(); });
    return finished;
  }

  fs::path Image(int number) const { return BoxImage(session.Folder(), number); }
  // The diskette in the drive while its set is made.
  fs::path NewImage(int number) const { return NewBoxImage(session.Folder(), number); }

  // The disk-map record at the end of VELKORA.ASS on diskette 1.
  std::string MapOnDiskette(std::size_t files) const {
    std::string ass = ImageFile(Image(1), "VELKORA.ASS");
    return ass.size() < files + 2 ? ass : ass.substr(ass.size() - files - 2);
  }

  // A line as the screen shows it: wrapped at column 80 (long paths wrap), each row trimmed.
  static std::string Wrapped(const std::string& utf8) {
    std::u32string line;
    for (std::size_t i = 0; i < utf8.size();) {
      unsigned char lead = static_cast<unsigned char>(utf8[i]);
      std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
      line += static_cast<char32_t>(i);  // the start of each character
      i += length;
    }
    std::string out;
    for (std::size_t start = 0; start < line.size(); start += 80) {
      std::size_t from = line[start],
                  to = start + 80 < line.size() ? line[start + 80] : utf8.size();
      std::string row = utf8.substr(from, to - from);
      if (to < utf8.size()) {
        while (!row.empty() && row.back() == ' ') row.pop_back();
        row += "\n";
      }
      out += row;
    }
    return out;
  }

  // The rows in order, each found after the one before on the screen.
  ::testing::AssertionResult ShowsInOrder(const std::vector<std::string>& rows) const {
    std::string screen = "\n" + session.Screen() + "\n";
    std::size_t at = 0;
    for (const auto& row : rows) {
      auto found = screen.find("\n" + Wrapped(row) + "\n", at);
      if (found == std::string::npos)
        return ::testing::AssertionFailure() << "missing row \"" << row << "\" in\n" << screen;
      at = found + 1;
    }
    return ::testing::AssertionSuccess();
  }

  Session session;
  std::string control;
};

inline const std::string kPromptOne =
    "  Bitte die  1. Diskette ins Laufwerk (A:) einlegen !!! (RETURN=START)";
inline const std::string kPromptTwo =
    "  Bitte die  2. Diskette ins Laufwerk (A:) einlegen !!! (RETURN=START)";

inline std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace diskette_phase