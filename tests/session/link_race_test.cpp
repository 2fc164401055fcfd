// Links swapped in while builds run: a helper process turns every file a build writes into a
// link to a file outside the catalogue folder (made beside the name and renamed over it) and
// takes it away again, as fast as it can, while builds run one after the other. Nothing
// outside the folder may change, whatever each build says.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "demo_catalogue.h"
#include "diskette_images.h"
#include "platform/console/keyboard.h"
#include "session.h"

namespace fs = std::filesystem;

namespace {

std::string Contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

constexpr int kBuilds = 50;

// Swaps each name in the folder that the file `current` names for a link to the file of that
// name in outside, and back, until killed.
[[noreturn]] void SwapLinks(const fs::path& current, const fs::path& outside,
                            const std::vector<std::string>& names) {
  for (unsigned round = 0;; ++round) {
    const fs::path folder = Contents(current);
    if (folder.empty()) continue;
    const fs::path link = folder / ".swap";
    for (const std::string& name : names) {
      const fs::path target = folder / name;
      unlink(link.c_str());
      if (symlink((outside / name).c_str(), link.c_str()) == 0) rename(link.c_str(), target.c_str());
      if (round % 2 == 0) usleep(200);
      struct stat info {};
      if (lstat(target.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) unlink(target.c_str());
    }
  }
}

}  // namespace

TEST(LinkRace, LinksSwappedInDuringBuildsNeverLeadAWriteOutOfTheFolder) {
  SKIP_WITHOUT_MTOOLS();
  const fs::path base = fs::temp_directory_path() / ("velkora-race-" + std::to_string(getpid()));
  const fs::path outside = base / "outside";
  const fs::path current = base / "current";
  fs::create_directories(outside);
  // (VA004D17.SAV is written only when a run ends without its save: a link in its place is
  // refused by the same opens, as the folder drive's own race test shows.)
  std::vector<std::string> names = {"VELKORA.ASS", "VELKORA.BAK", "VELKORA.DIR", "LPT1.PRN",
                                    "VELKORA.$$$"};
  for (int n = 1; n <= 6; ++n) {
    char kat[16];
    std::snprintf(kat, sizeof kat, "%03d.KAT", n);
    names.push_back(kat);
    names.push_back(std::string(kat).substr(0, 4) + "$$$");
  }
  for (const std::string& name : names) std::ofstream(outside / name) << "outside " << name;

  pid_t swapper = fork();
  ASSERT_GE(swapper, 0);
  if (swapper == 0) SwapLinks(current, outside, names);
  int finished = 0;
  // The swapper may still put a link into a folder after its session has removed it: each is
  // removed once more when the swapper has gone.
  std::vector<fs::path> folders;
  for (int build = 0; build < kBuilds; ++build) {
    Session session;
    folders.push_back(session.Folder());
    CopyDemo(session.Folder(), "A:");
    std::ofstream(current, std::ios::trunc) << session.Folder().string();
    session.Type("J").Press(keys::F(3)).Type("JJ0").Press(keys::kEnter);
    session.Run();
    std::ofstream(current, std::ios::trunc) << "";
    if (session.Screen().find("So das war") != std::string::npos) ++finished;
  }
  kill(swapper, SIGKILL);
  waitpid(swapper, nullptr, 0);
  for (const fs::path& folder : folders) {
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }

  for (const std::string& name : names)
    EXPECT_EQ(Contents(outside / name), "outside " + name) << name;
  EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()),
            static_cast<long>(names.size()));
  RecordProperty("finished", finished);
  fs::remove_all(base);
}

// The default box and its images lie beneath the program folder: an image that is a link to an
// image outside, or a box that is a link to a folder outside, is neither formatted nor filled.
TEST(LinkRace, AnImageOrBoxThatLeadsOutIsNeverWritten) {
  SKIP_WITHOUT_MTOOLS();
  for (bool wholeBox : {false, true}) {
    SCOPED_TRACE(wholeBox ? "the box a link out" : "the image a link out");
    Session session;
    CopyDemo(session.Folder(), "A:");
    const fs::path outside =
        session.Folder().parent_path() / ("outside-" + session.Folder().filename().string());
    fs::create_directories(outside);
    const std::string image(1474560, 'x');
    std::ofstream(outside / "disk01.img", std::ios::binary) << image;
    fs::create_directories(session.Folder() / "diskettes");
    if (wholeBox) {
      fs::create_directory_symlink(outside, session.Folder() / "diskettes" / "a");
    } else {
      fs::create_directories(session.Folder() / "diskettes" / "a");
      fs::create_symlink(outside / "disk01.img", session.Folder() / "diskettes" / "a" / "disk01.img");
    }
    session.Type("J").Press(keys::F(3)).Type("JJ0").Press(keys::kEnter);
    session.Run();
    EXPECT_NE(session.Screen().find("nicht brauchbar (Verweis führt aus"), std::string::npos)
        << session.Screen();
    EXPECT_EQ(Contents(outside / "disk01.img"), image);
    EXPECT_EQ(std::distance(fs::directory_iterator(outside), fs::directory_iterator()), 1);
    fs::remove_all(outside);
  }
}
