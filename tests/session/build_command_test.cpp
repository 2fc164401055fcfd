// velkora-setup --build: the real program run without a terminal in a catalogue folder. Its files
// are byte for byte those of F3 built at the screens in a folder of the same content; what stops
// it ends with status 1 and a German message, with nothing half written.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "build_command_run.h"
#include "demo_catalogue.h"
#include "diskette_images.h"
#include "platform/console/keyboard.h"
#include "platform/host/settings.h"
#include "platform/media/drive_setup.h"
#include "platform/media/diskette_tools.h"
#include "program/build_command.h"
#include "session.h"
#include "test_reset.h"

namespace fs = std::filesystem;

namespace {

// The same command run by this test's own copy of the program in a child process, after
// before() has changed the child (for what a real run cannot be given, such as no mtools).
CommandRun RunCommandInChild(const CommandFolder& folder, const std::function<void()>& before) {
  // The child is a copy of the whole test program, so each of its ways out is _exit: a return from
  // here would carry on running the tests a second time in the copy.
  pid_t pid = fork();
  if (pid == 0) {
    int out = open(folder.Output().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(folder.Errors().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Status 77 marks a redirection that failed and lies outside the statuses 0 to 3 the tests
    // expect of the command, so it cannot pass for a result.
    if (out < 0 || err < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0)
      _exit(77);
    // These three steps must come before before(): the folder comes first, then its settings, then
    // the drives made from them. What before() changes therefore stands when the command starts
    // and is not overwritten by the setup.
    StartSystemIn(folder.Path());
    PlatformIni() = LoadPlatformSettings(folder.Path());
    SetUpDrives(folder.Path(), PlatformIni());
    before();
    char program[] = "velkora-setup";
    char build[] = "--build";
    char* argv[] = {program, build, nullptr};
    int code = RunBuildCommand(2, argv);
    // _exit does not flush the stdio buffers. Without these two calls, messages still buffered
    // would be missing from the files the parent reads.
    std::fflush(stdout);
    std::fflush(stderr);
    _exit(code);
  }
  int status = 0;
  // The files are read only after the child has ended, when both are complete. A child killed by a
  // signal gives code -1, which no exit status can equal, as those run from 0 to 255.
  waitpid(pid, &status, 0);
  CommandRun run;
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = ReadAll(folder.Output());
  run.err = ReadAll(folder.Errors());
  return run;
}

// The files of a catalogue folder a build writes, by name (case as written).
std::map<std::string, std::string> BuiltFiles(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    // The VELKORA. prefix also takes in files the build is given, such as VELKORA.EXE and
    // VELKORA.MEN, so a change that only one of the two builds made to them would show in the
    // comparison too. The source texts and platform.ini stay out.
    if (name.ends_with(".KAT") || name.starts_with("VELKORA.") || name == "VA004D17.DAT")
      files[name] = ReadAll(entry.path());
  }
  return files;
}

// What one image holds: its label and each file's bytes, read with mtools.
std::map<std::string, std::string> ImageContent(const fs::path& image) {
  std::map<std::string, std::string> content;
  // The label shares the map with the files, so one comparison covers both. An image without files
  // still has this one entry, which is why the caller asks for more than one.
  content["(label)"] = ImageLabel(image);
  for (const std::string& line : Lines(RunOnHost("mdir -b -i " + Quoted(image) + " ::/").output)) {
    // A line such as "::/001.KAT" gives "001.KAT". Without a slash, rfind gives npos, npos + 1
    // wraps to 0 and the whole line is the name. A line that ends in a slash gives an empty name
    // and is skipped.
    std::string name = line.substr(line.rfind('/') + 1);
    if (!name.empty()) content[name] = ImageFile(image, name);
  }
  return content;
}

// The images of a box folder by file name.
std::map<std::string, std::map<std::string, std::string>> BoxContent(const fs::path& box) {
  std::map<std::string, std::map<std::string, std::string>> images;
  // directory_iterator would throw on a missing folder. A box that was not made counts as one
  // without images, and the caller's check of the number then fails with a readable message.
  if (!fs::exists(box)) return images;
  for (const auto& entry : fs::directory_iterator(box))
    images[entry.path().filename().string()] = ImageContent(entry.path());
  return images;
}

const char* const kTwoDisketteIni = "[drive A]\ntype = diskette\npath = diskettes/a\nformat = 360\n";
const char* const kArchiveRubric = "══ Rubrik 4\r\n         X Archiv\r\nARCHIV1  1 Archiv eins\r\n"
                                   "ARCHIV2  1 Archiv zwei\r\n";

// The demo, and with two archive texts of about 200 KB on 360 KB diskettes a set of two.
void PrepareCatalogue(const fs::path& folder, bool twoDiskettes) {
  CopyDemo(folder, "A:");
  if (!twoDiskettes) return;
  // 2600 lines come to 208000 bytes, 80 a line, so the two texts have 416000 bytes before
  // conversion, more than a 360 KB diskette (368640 bytes) can hold.
  WriteAll(folder / "ARCHIV1.TXT", ArchiveText(1, 2600));
  WriteAll(folder / "ARCHIV2.TXT", ArchiveText(2, 2600));
  // The rubric is appended, so the demo's own menus keep their places. Only the new text goes
  // through Cp, because the bytes read from the file are already in the file's encoding.
  WriteAll(folder / "VELKORA.MEN", ReadAll(folder / "VELKORA.MEN") + Cp(kArchiveRubric));
  WriteAll(folder / "platform.ini", kTwoDisketteIni);
}

// The same catalogue built at the screens: F3 twice (so that VELKORA.BAK is a build's), J to both
// questions, no table, RETURN at every diskette prompt, N to the catalogue program, ESC.
void BuildAtTheScreens(Session& session, int diskettePrompts) {
  // The settings are read from the folder here, so PrepareCatalogue must have written platform.ini
  // before this is called.
  PlatformIni() = LoadPlatformSettings(session.Folder());
  SetUpDrives(session.Folder(), PlatformIni());
  session.Type("J");
  for (int build = 0; build < 2; ++build) {
    // The count of RETURNs must match the diskette prompts of one build. With one too few, the N
    // meant for the last question would arrive at a diskette prompt, and the second build's keys
    // would be out of step as well.
    session.Press(keys::F(3)).Type("JJ0").Press(keys::kEnter, diskettePrompts).Type("N");
  }
  session.Press(keys::kEscape);
  // A fatal assertion returns only from this helper, not from the test, so the caller has to wrap
  // the call in ASSERT_NO_FATAL_FAILURE to stop there.
  ASSERT_TRUE(session.Run()) << session.Screen();
}

struct SetCase {
  const char* name;
  bool twoDiskettes;
  int diskettePrompts;  // per build at the screens
  // The number of images expected in the box. It is not the number of prompts: the set of two
  // diskettes takes three RETURNs.
  int images;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of
// SetCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const SetCase& set, std::ostream* out) {
  *out << set.name;
}

class BuildCommandSet : public ::testing::TestWithParam<SetCase> {};

}  // namespace

TEST_P(BuildCommandSet, GivesByteForByteTheFilesAndImagesOfF3) {
  SKIP_WITHOUT_MTOOLS();
  const SetCase& set = GetParam();
  Session session;
  PrepareCatalogue(session.Folder(), set.twoDiskettes);
  ASSERT_NO_FATAL_FAILURE(BuildAtTheScreens(session, set.diskettePrompts));

  CommandFolder folder;
  PrepareCatalogue(folder.Path(), set.twoDiskettes);
  // Two builds, as at the screens: VELKORA.BAK must come from a build on both sides, or the two
  // folders would differ in it.
  for (int build = 0; build < 2; ++build) {
    CommandRun run = RunCommand(folder, "--build");
    ASSERT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "");
  }

  auto atScreens = BuiltFiles(session.Folder());
  auto byCommand = BuiltFiles(folder.Path());
  EXPECT_TRUE(atScreens.count("VELKORA.BAK") && atScreens.count("VA004D17.DAT"));
  // Equal counts here, together with the search for each name below, mean that both folders hold
  // the same names and the command left no additional file.
  EXPECT_EQ(atScreens.size(), byCommand.size());
  // The build's log begins with its time, which two builds never share.
  auto withoutTime = [](const std::string& log) { return log.substr(log.find('\n') + 1); };
  for (const auto& [name, bytes] : atScreens) {
    ASSERT_TRUE(byCommand.count(name)) << name;
    if (name == "VELKORA.LOG")
      EXPECT_EQ(withoutTime(byCommand[name]), withoutTime(bytes));
    else
      EXPECT_TRUE(byCommand[name] == bytes) << name << " differs";
  }
  // The boxes are compared by label and file content, not by the raw bytes of the images, since
  // the times a FAT directory records may differ between two runs.
  auto boxAtScreens = BoxContent(session.Folder() / "diskettes" / "a");
  auto boxByCommand = BoxContent(folder.Path() / "diskettes" / "a");
  // The fixed number keeps two empty boxes from passing as equal.
  ASSERT_EQ(boxAtScreens.size(), static_cast<std::size_t>(set.images));
  ASSERT_EQ(boxByCommand.size(), boxAtScreens.size());
  for (const auto& [image, content] : boxAtScreens) {
    ASSERT_TRUE(boxByCommand.count(image)) << image;
    EXPECT_GT(content.size(), 1u);
    for (const auto& [name, bytes] : content) {
      ASSERT_TRUE(boxByCommand[image].count(name)) << image << ": " << name;
      // EXPECT_TRUE on the comparison keeps a failure down to the image and file name; EXPECT_EQ
      // would print the binary content of both files.
      EXPECT_TRUE(boxByCommand[image][name] == bytes) << image << ": " << name << " differs";
    }
    EXPECT_EQ(boxByCommand[image].size(), content.size()) << image;
  }
}

// The case's name becomes part of the test's name, so it may hold only letters, digits and
// underscores and must be unique within the suite.
INSTANTIATE_TEST_SUITE_P(Sets, BuildCommandSet,
                         ::testing::Values(SetCase{"Demo", false, 1, 1},
                                           SetCase{"TwoDiskettes", true, 3, 2}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(BuildCommand, WithoutATerminalStandardOutputHasOnePlainLinePerPhaseThenTheTable) {
  SKIP_WITHOUT_MTOOLS();
  CommandFolder folder;
  PrepareCatalogue(folder.Path(), true);
  CommandRun run = RunCommand(folder, "--build");
  ASSERT_EQ(run.code, 0) << run.err;
  std::vector<std::string> lines = Lines(run.out);
  const std::vector<std::string> expected = {
      "Texte umgeformt: 8 von 8",
      "Steuerdatei VELKORA.ASS geschrieben",
      "Diskette 1 im Laufwerk A: (SONNBERG-01)",
      "Diskette 2 im Laufwerk A: (SONNBERG-02)",
      "Fertig: der Diskettensatz hat 2 Disketten im Laufwerk A:.",
      "Die Abbilder stehen in " + (folder.Path() / "diskettes" / "a").string() + ".",
      "",
      " (Quelle········Länge) = (Ziel·····Länge) :  Sätze  : gekürzte Bytes = Prozent",
  };
  // 17 lines in all: the 8 listed above, one line that is not compared, and a table row for each
  // of the 8 texts, the demo's 6 and the 2 archive texts. This has to be an ASSERT, as the lines
  // are indexed below.
  ASSERT_GE(lines.size(), expected.size() + 1 + 8) << run.out;
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << i;
  // Index 9 is the first table row, after the uncompared line at index 8. The 22 characters reach
  // just past the closing bracket of the source's name and length.
  EXPECT_EQ(lines[expected.size() + 1].substr(0, 22), " (ARCHIV1 .TXT 208000)");
  EXPECT_EQ(lines.size(), expected.size() + 1 + 8);
  // Progress that overwrites its own line would need a carriage return, which has no place in
  // output that goes to a file.
  EXPECT_EQ(run.out.find('\r'), std::string::npos);
}

TEST(BuildCommand, PrintTableGivesTheTableToLpt1Too) {
  SKIP_WITHOUT_MTOOLS();
  CommandFolder folder;
  PrepareCatalogue(folder.Path(), false);
  CommandRun run = RunCommand(folder, "--build --print-table");
  ASSERT_EQ(run.code, 0) << run.err;
  std::string printed = ReadAll(folder.Path() / "LPT1.PRN");
  // The row sought goes through Cp for the printer file but is compared as it stands for standard
  // output.
  EXPECT_NE(printed.find(Cp(" (GRAFIK  .TXT   2645) = (001.KAT")), std::string::npos) << printed;
  EXPECT_NE(run.out.find(" (GRAFIK  .TXT   2645) = (001.KAT"), std::string::npos);
}

namespace {

// Holds the lock a window of velkora-setup holds on its folder.
class WindowOpen {
 public:
  // O_CLOEXEC keeps the descriptor, and the lock with it, out of the programs the test starts. An
  // flock lock belongs to this one open of the folder, so another open of the same folder
  // conflicts with it.
  explicit WindowOpen(const fs::path& folder)
      : descriptor_(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    // LOCK_NB makes a lock held elsewhere fail at once instead of blocking the test. The test must
    // ask Locked() before it relies on the lock.
    locked_ = descriptor_ >= 0 && flock(descriptor_, LOCK_EX | LOCK_NB) == 0;
  }
  ~WindowOpen() {
    // Closing the descriptor also gives up the lock, so the object has to live until the command
    // has ended.
    if (descriptor_ >= 0) close(descriptor_);
  }
  // A copy would close the same descriptor a second time, and by then the number might belong to
  // another file.
  WindowOpen(const WindowOpen&) = delete;
  WindowOpen& operator=(const WindowOpen&) = delete;
  bool Locked() const { return locked_; }

 private:
  int descriptor_;
  bool locked_ = false;
};

struct StopCase {
  const char* name;
  std::function<void(const fs::path&)> prepare;
  // Added after --build when the real program is run. With withoutTools set it has no effect,
  // because the child is always given --build alone.
  std::string arguments;
  bool withoutTools = false;  // no mtools anywhere (in a child of this test)
  std::string message;      // part of standard error
  bool buildRuns = false;   // the build wrote its KAT and control files before it stopped
};

void PrintTo(const StopCase& stop, std::ostream* out) {
  *out << stop.name;
}

class BuildCommandStops : public ::testing::TestWithParam<StopCase> {};

// No diskette has to be in this drive: the cases that use it expect the build to stop before it
// writes to any.
const char* const kDeviceIni = "[drive A]\ntype = device\npath = /dev/fd7\nformat = 360\n";

}  // namespace

TEST_P(BuildCommandStops, WithStatusOneAndAGermanMessageAndNothingHalfWritten) {
  SKIP_WITHOUT_MTOOLS();
  const StopCase& stop = GetParam();
  CommandFolder folder;
  PrepareCatalogue(folder.Path(), false);
  // The cases given {} have an empty function here, and calling one would throw
  // std::bad_function_call.
  if (stop.prepare) stop.prepare(folder.Path());
  // Read after prepare, because the case without a target drive changes this very file. The later
  // comparison is then about what the command did and not what the case set up.
  const std::string parameters = ReadAll(folder.Path() / "VA004D17.DAT");
  std::unique_ptr<WindowOpen> window;
  // The case is recognised by its name, so a new name in the list below has to be repeated here,
  // or the command would run with no lock held.
  if (std::string(stop.name) == "WindowOpenOnTheFolder") {
    window = std::make_unique<WindowOpen>(folder.Path());
    ASSERT_TRUE(window->Locked());
  }
  // The change is made in the forked child, so the tool folders and the PATH of this process stay
  // as they are and the later cases still find mtools.
  CommandRun run = stop.withoutTools ? RunCommandInChild(folder, [] {
    SystemToolFolders().clear();
    setenv("PATH", "/nonexistent", 1);
  })
                                     : RunCommand(folder, "--build " + stop.arguments);
  EXPECT_EQ(run.code, 1) << run.out << run.err;
  EXPECT_NE(run.err.find(stop.message), std::string::npos) << run.err;
  EXPECT_EQ(ReadAll(folder.Path() / "VA004D17.DAT"), parameters);
  EXPECT_FALSE(fs::exists(folder.Path() / "diskettes" / "a" / "disk01.img"));
  EXPECT_FALSE(fs::exists(folder.Path() / "VELKORA.DIR"));
  // Checked in both directions: a case refused at the start must leave neither file, and one
  // stopped at the diskettes must have written both.
  EXPECT_EQ(fs::exists(folder.Path() / "001.KAT"), stop.buildRuns);
  EXPECT_EQ(fs::exists(folder.Path() / "VELKORA.ASS"), stop.buildRuns);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BuildCommandStops,
    ::testing::Values(
        StopCase{"MissingProgramFile",
                 [](const fs::path& f) { fs::remove(f / "VELKORA.EXE"); }, "", false,
                 "VELKORA.EXE fehlt im Katalogordner"},
        StopCase{"MissingTool", {}, "", true,
                 "Für die Disketten fehlt das Programm"},
        StopCase{"WindowOpenOnTheFolder", {}, "", false,
                 "Dieser Katalog ist schon in einem anderen Fenster geöffnet"},
        StopCase{"RecoveryFileWaiting",
                 [](const fs::path& f) { WriteAll(f / "VA004D17.SAV", ReadAll(f / "VA004D17.DAT")); },
                 "", false, "VA004D17.SAV wartet auf Antwort"},
        // A recovery file written whole but not yet renamed is offered by the next window too.
        StopCase{"RecoveryFileWaitingUnderItsTemporaryName",
                 [](const fs::path& f) { WriteAll(f / "VA004D17.SA$", ReadAll(f / "VA004D17.DAT")); },
                 "", false, "VA004D17.SA$ wartet auf Antwort"},
        StopCase{"NoTargetDrive",
                 [](const fs::path& f) {
                   // Only the first two characters, the drive letter and its colon, are exchanged;
                   // the rest of the parameters stays as CopyDemo left it.
                   std::string set = ReadAll(f / "VA004D17.DAT");
                   WriteAll(f / "VA004D17.DAT", "@:" + set.substr(2));
                 },
                 "", false, "Es ist kein Ziellaufwerk eingestellt"},
        StopCase{"DeviceDriveNeedingAChange",
                 [](const fs::path& f) {
                   // The same two archive texts as in PrepareCatalogue, but with a device as the
                   // drive: nobody can change its diskette, so a set of two must be refused before
                   // the first is written.
                   WriteAll(f / "ARCHIV1.TXT", ArchiveText(1, 2600));
                   WriteAll(f / "ARCHIV2.TXT", ArchiveText(2, 2600));
                   WriteAll(f / "VELKORA.MEN", ReadAll(f / "VELKORA.MEN") + Cp(kArchiveRubric));
                   WriteAll(f / "platform.ini", kDeviceIni);
                 },
                 "", false, "Der Satz braucht 2 Disketten: ohne Terminal kann niemand die 2. Diskette "
                 "einlegen. Es wurde keine Diskette beschrieben.", true},
        // 111 small files: the 112 root entries of a 360 KB diskette less the label and the
        // entry kept free take 110.
        StopCase{"DeviceDriveWhoseRootDirectoryIsFull",
                 [](const fs::path& f) {
                   // The demo's diskette holds 9 files, its 6 KAT files and 3 of the program, so
                   // 102 more make 111, one above the 110 that fit. The texts are tiny, so it is
                   // the directory that is full and not the space.
                   for (int n = 1; n <= 102; ++n)
                     WriteAll(f / ("T" + std::to_string(n) + ".TXT"), "Text\r\n");
                   WriteAll(f / "platform.ini", kDeviceIni);
                 },
                 "", false, "Der Satz braucht 2 Disketten: ohne Terminal kann niemand die 2. Diskette "
                 "einlegen. Es wurde keine Diskette beschrieben.", true}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(BuildCommand, AWrongCallEndsWithStatusTwoAndTouchesNothing) {
  CommandFolder folder;
  PrepareCatalogue(folder.Path(), false);
  // An unknown option, a stray word, a drive that cannot be the target, and two options without
  // their value. All run in the same folder, so the one check after the loop covers them together.
  for (const char* arguments :
       {"--build --bogus", "--build extra", "--build --drive C:", "--build --drive", "--build --html"}) {
    CommandRun run = RunCommand(folder, arguments);
    EXPECT_EQ(run.code, 2) << arguments;
    EXPECT_NE(run.err.find("Aufruf: velkora-setup --build"), std::string::npos) << arguments;
    EXPECT_EQ(run.out, "") << arguments;
  }
  EXPECT_FALSE(fs::exists(folder.Path() / "001.KAT"));
}

TEST(BuildCommand, DriveChoosesTheTargetOfThisBuildOnlyAndHtmlWritesTheSite) {
  SKIP_WITHOUT_MTOOLS();
  CommandFolder folder;
  PrepareCatalogue(folder.Path(), false);
  const std::string parameters = ReadAll(folder.Path() / "VA004D17.DAT");
  const fs::path site = folder.Path().string() + "-site";
  // The lower-case b: is given on purpose to differ from the stored A: in both letter and case;
  // the images must still land in the folder of drive B.
  CommandRun run = RunCommand(folder, "--build --drive b: --html " + Quoted(site));
  EXPECT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_TRUE(fs::exists(folder.Path() / "diskettes" / "b" / "disk01.img"));
  EXPECT_FALSE(fs::exists(folder.Path() / "diskettes" / "a"));
  EXPECT_EQ(ReadAll(folder.Path() / "VA004D17.DAT").substr(0, 2), "A:");
  EXPECT_TRUE(fs::exists(site / "index.html"));
  // The site lies beside the catalogue folder and not in it, so the test has to remove it by
  // itself.
  fs::remove_all(site);
  (void)parameters;
}

TEST(BuildCommand, AWebSiteThatCannotBeWrittenEndsWithStatusThreeAfterACompleteSet) {
  SKIP_WITHOUT_MTOOLS();
  CommandFolder folder;
  PrepareCatalogue(folder.Path(), false);
  // A plain file stands where the site's parent folder would have to be. Unlike missing
  // permissions, this stops the site for root as well.
  WriteAll(folder.Path() / "notafolder", "x");
  CommandRun run = RunCommand(folder, "--build --html notafolder/site");
  EXPECT_EQ(run.code, 3) << run.out << run.err;
  EXPECT_TRUE(fs::exists(folder.Path() / "diskettes" / "a" / "disk01.img"));
  EXPECT_NE(run.out.find("Fertig: der Diskettensatz hat 1 Diskette"), std::string::npos);
}

TEST(BuildCommand, ADisketteTheDriveCannotTakeIsToldOnStandardErrorAndEndsWithStatusOne) {
  SKIP_WITHOUT_MTOOLS();
  CommandFolder folder;
  PrepareCatalogue(folder.Path(), false);
  fs::create_directories(folder.Path() / "diskettes" / "a");
  const std::string notADiskette(5000, 'x');
  // 5000 bytes are far from the size of a 1440 KB image. The same bytes must still be there after
  // the run: a file that is no diskette image may not be overwritten.
  WriteAll(folder.Path() / "diskettes" / "a" / "disk01.img", notADiskette);
  CommandRun run = RunCommand(folder, "--build");
  EXPECT_EQ(run.code, 1);
  const std::vector<std::string> expected = {
      "ACHTUNG: Die Diskette im Laufwerk (A:) ist nicht lesbar.",
      "(" + (folder.Path() / "diskettes" / "a" / "disk01.img").string() +
          " ist kein Abbild einer Diskette mit 1440 KB)",
      "Die 1. Diskette fehlt.",
      "Die Erstellung der Disketten wurde abgebrochen.",
      "velkora-setup --build: Die Einrichtung ist nicht vollständig: VELKORA.ASS ist neu "
      "geschrieben, es wurde keine Diskette beschrieben.",
  };
  EXPECT_EQ(Lines(run.err), expected) << run.err;
  EXPECT_EQ(ReadAll(folder.Path() / "diskettes" / "a" / "disk01.img"), notADiskette);
  EXPECT_EQ(run.out.find("Fertig"), std::string::npos);
}

TEST(BuildCommand, AFolderDriveWhoseSetNeedsASecondStickStopsWithoutATerminal) {
  SKIP_WITHOUT_MTOOLS();
  CommandFolder folder;
  PrepareCatalogue(folder.Path(), true);
  const fs::path stick = folder.Path().string() + "-stick";
  fs::create_directories(stick);
  // This replaces the platform.ini that PrepareCatalogue wrote for the two diskettes, so it must
  // come after it. The capacity of 300000 is less than the 416000 bytes of the two archive texts.
  WriteAll(folder.Path() / "platform.ini",
           "[drive A]\ntype = folder\npath = " + stick.string() + "\ncapacity = 300000\n");
  CommandRun run = RunCommand(folder, "--build");
  EXPECT_EQ(run.code, 1) << run.out << run.err;
  EXPECT_NE(run.err.find("Ohne Terminal kann niemand die 2. Diskette einlegen."), std::string::npos)
      << run.err;
  // Unlike the device drive, which is refused before anything is written, this stop is reported as
  // an incomplete set.
  EXPECT_NE(run.err.find("der Diskettensatz im Laufwerk A: ist nicht vollständig"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.out.find("Fertig"), std::string::npos);
  fs::remove_all(stick);
}

namespace {

// The command with its standard output on what open() gives (a full device, a pipe nobody
// reads), its errors into the folder's file.
CommandRun RunCommandWithOutputOn(const CommandFolder& folder, const std::function<int()>& open) {
  // Opened before the fork, so both processes hold it; the parent gives up its copy below. A
  // failed open is passed on as -1 and ends the child with status 77.
  const int out = open();
  pid_t pid = fork();
  if (pid == 0) {
    // The parameter named open hides the system call inside this function, so the calls here need
    // the leading ::.
    int err = ::open(folder.Errors().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int in = ::open("/dev/null", O_RDONLY);
    // dup2 leaves close-on-exec off on the new descriptor, so the program keeps its three standard
    // streams while the O_CLOEXEC originals close at execl.
    if (out < 0 || err < 0 || in < 0 || dup2(out, STDOUT_FILENO) < 0 ||
        dup2(err, STDERR_FILENO) < 0 || dup2(in, STDIN_FILENO) < 0 ||
        chdir(folder.Path().c_str()) != 0)
      _exit(77);
    const std::string program = (fs::path(VELKORA_BINARY_DIR) / "velkora-setup").string();
    execl(program.c_str(), program.c_str(), "--build", static_cast<char*>(nullptr));
    _exit(127);
  }
  if (out >= 0) close(out);
  int status = 0;
  waitpid(pid, &status, 0);
  CommandRun run;
  // A signal gets a code of its own: SIGPIPE, number 13, gives -1013. A program killed by its
  // output can thus be told from one that ended with status 1.
  run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1000 - WTERMSIG(status);
  run.err = ReadAll(folder.Errors());
  return run;
}

}  // namespace

TEST(BuildCommand, OutputThatCannotBeWrittenIsNoSuccessAndTheSetIsStillMadeWhole) {
  SKIP_WITHOUT_MTOOLS();
  const std::vector<std::pair<const char*, std::function<int()>>> outputs = {
      {"a full device", [] { return open("/dev/full", O_WRONLY | O_CLOEXEC); }},
      {"a pipe nobody reads", [] {
         int ends[2];
         if (pipe2(ends, O_CLOEXEC) != 0) return -1;
         // With the only read end closed, each write to the pipe fails with EPIPE or raises
         // SIGPIPE. The status 1 expected below therefore also shows that the signal did not end
         // the program.
         close(ends[0]);
         return ends[1];
       }},
  };
  for (const auto& [name, output] : outputs) {
    CommandFolder folder;
    PrepareCatalogue(folder.Path(), true);
    CommandRun run = RunCommandWithOutputOn(folder, output);
    EXPECT_EQ(run.code, 1) << name << ": " << run.err;
    EXPECT_NE(run.err.find("velkora-setup --build: Die Ausgabe kann nicht geschrieben werden; "
                           "Fortschritt und Vergleichstabelle fehlen dort. Der Diskettensatz ist "
                           "vollständig."),
              std::string::npos)
        << name << ": " << run.err;
    // The build went to its end: both diskettes, and the set saved.
    EXPECT_TRUE(fs::exists(folder.Path() / "diskettes" / "a" / "disk02.img")) << name;
    EXPECT_EQ(ReadAll(folder.Path() / "VA004D17.DAT").substr(0, 2), "A:") << name;
  }
}
