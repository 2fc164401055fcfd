#pragma once
// Looking at diskette images from outside, with the host's mtools and fsck.fat, as a dealer's
// floppy writer or a DOS emulator would see them.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host_tools.h"

// Ends the test when mtools or fsck.fat is missing (a failure under CI=true).
#define SKIP_WITHOUT_MTOOLS()                                                   \
  do {                                                                          \
    REQUIRE_OR_SKIP(HostHasTool("mformat") && HostHasTool("mdir"),              \
                    "mtools (Debian package mtools)");                          \
    REQUIRE_OR_SKIP(HostHasTool("fsck.fat"), "fsck.fat (Debian package dosfstools)"); \
  } while (0)

// Held by every test that binds or looks for a free loop device, for as long as it uses one:
// CTest runs tests side by side, and "losetup -f" in one test takes the very device that another
// has just found free. The lock file lives in the build folder, which no other run clears while a
// test holds it, and which leaves nothing behind in the temporary folder.
class LoopDevicesHeld {
 public:
  LoopDevicesHeld() {
    descriptor_ = open(VELKORA_BINARY_DIR "/velkora-tests-loop-devices.lock",
                       O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (descriptor_ >= 0) flock(descriptor_, LOCK_EX);
  }
  ~LoopDevicesHeld() {
    if (descriptor_ >= 0) close(descriptor_);
  }
  LoopDevicesHeld(const LoopDevicesHeld&) = delete;
  LoopDevicesHeld& operator=(const LoopDevicesHeld&) = delete;

 private:
  int descriptor_ = -1;
};

struct HostRun {
  int code = -1;
  std::string output;
};

// Runs a test's own fixed command line (paths are the test's temporary folders).
inline HostRun RunOnHost(const std::string& command) {
  HostRun run;
  // mtools shows label and name characters in the locale's character set: a fixed UTF-8 locale,
  // so that an umlaut reads the same whatever locale the tests run in.
  // The system folders join the PATH, since fsck.fat lives in /usr/sbin.
  std::string line = "PATH=\"$PATH:/usr/local/sbin:/usr/sbin:/sbin\" LC_ALL=C.UTF-8 MTOOLS_SKIP_CHECK=1 " +
                     command + " 2>&1";
  if (FILE* pipe = popen(line.c_str(), "r")) {
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.output.append(buffer, got);
    int status = pclose(pipe);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  return run;
}

inline std::string Quoted(const std::filesystem::path& path) {
  return "'" + path.string() + "'";
}

// Image number (1, 2, ...) of the default box of drive A: in a program folder.
inline std::filesystem::path BoxImage(const std::filesystem::path& folder, int number) {
  char name[32];
  std::snprintf(name, sizeof name, "disk%02d.img", number);
  return folder / "diskettes" / "a" / name;
}

// The image of a diskette of a set being made: it has this name until the set is complete.
inline std::filesystem::path NewBoxImage(const std::filesystem::path& folder, int number) {
  std::filesystem::path image = BoxImage(folder, number);
  return image.parent_path() / ("." + image.filename().string() + ".neu");
}

// The files in the default box other than its images (what a build leaves beside them).
inline std::vector<std::string> BoxLeftovers(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder / "diskettes" / "a", error)) {
    std::string name = entry.path().filename().string();
    if (!(name.size() >= 10 && name.starts_with("disk") && name.ends_with(".img")))
      names.push_back(name);
  }
  return names;
}

// fsck.fat -n accepts the image (exit code 0).
inline ::testing::AssertionResult ImageIsSound(const std::filesystem::path& image) {
  HostRun check = RunOnHost("fsck.fat -n " + Quoted(image));
  if (check.code == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << image << ": " << check.output;
}

// The volume label as mlabel -s shows it ("" when none).
inline std::string ImageLabel(const std::filesystem::path& image) {
  std::string shown = RunOnHost("mlabel -s -i " + Quoted(image) + " ::").output;
  const std::string marker = "Volume label is ";
  auto at = shown.find(marker);
  if (at == std::string::npos) return "";
  std::string label = shown.substr(at + marker.size());
  label = label.substr(0, label.find('\n'));
  while (!label.empty() && label.back() == ' ') label.pop_back();
  return label;
}

// The plain mdir listing of the root.
inline std::string ImageListing(const std::filesystem::path& image) {
  return RunOnHost("mdir -i " + Quoted(image) + " ::/").output;
}

// A file's bytes on the image, read with mtype.
inline std::string ImageFile(const std::filesystem::path& image, const std::string& name) {
  return RunOnHost("mtype -i " + Quoted(image) + " ::/" + name).output;
}

// The first diskette of the demo catalogue's build: a sound image labelled SONNBERG-01 with the
// catalogue program, its control and data files and the six KAT files.
inline void ExpectDemoDisketteOne(const std::filesystem::path& image) {
  EXPECT_TRUE(ImageIsSound(image));
  EXPECT_EQ(ImageLabel(image), "SONNBERG-01");
  std::string listing = ImageListing(image);
  for (const char* name :
       {"VELKORA  EXE", "VELKORA  ASS", "VELKORA  BIN", "001      KAT", "002      KAT",
        "003      KAT", "004      KAT", "005      KAT", "006      KAT"})
    EXPECT_NE(listing.find(name), std::string::npos) << name << "\n" << listing;
}

// A CR LF source text of archive number's lines that no run-length code shortens, so that its
// KAT file is as big as the text: enough of them fill diskettes.
inline std::string ArchiveText(int number, int lines) {
  std::string text;
  const std::string letters = "abcdefghijklmnopqrstuvwxyz";
  for (int line = 1; line <= lines; ++line) {
    std::string row = "Archiv " + std::to_string(number) + " Zeile " + std::to_string(line) + ": ";
    for (int i = 0; row.size() < 78; ++i) row += letters[static_cast<std::size_t>((line + i) % 26)];
    text += row + "\r\n";
  }
  return text;
}
