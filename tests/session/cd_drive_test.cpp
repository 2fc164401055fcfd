// A CD-ROM drive in platform.ini: the build puts the whole set on one ISO 9660 image whose volume
// id is the label, read back by three readers that share nothing with us (xorriso, 7-Zip and
// DOS in DOSBox); with web = yes the web catalogue stands in WEB, on the image and on a stick;
// the viewer reads the drive; a build killed while the image is written leaves the previous one.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include "build_command_run.h"
#include "demo_catalogue.h"
#include "platform/console/keyboard.h"
#include "platform/host/settings.h"
#include "platform/media/drive_setup.h"
#include "session.h"
#include "diskette_images.h"

namespace fs = std::filesystem;

namespace {

// The text ends inside [drive B] with a line break, so a test can append further keys such as "web
// = yes" or "size = 1" to the same section. The relative file name lands in the catalogue folder.
const char* const kCdIni = "[drive B]\ntype = cd\nfile = katalog.iso\n";
// Compared as a whole set, so a surplus file on the image fails a test just as a missing one does.
const std::set<std::string> kDemoFiles = {"001.KAT", "002.KAT", "003.KAT", "004.KAT",
                                          "005.KAT", "006.KAT", "VELKORA.ASS", "VELKORA.BIN",
                                          "VELKORA.EXE"};

// The do/while (0) makes the two checks one statement that takes a semicolon like a call.
#define SKIP_WITHOUT_CD_READERS()                                                         \
  do {                                                                                    \
    REQUIRE_OR_SKIP(HostHasTool("xorriso"), "xorriso (Debian package xorriso)");          \
    REQUIRE_OR_SKIP(HostHasTool("7z"), "7z (Debian package p7zip-full)");                 \
  } while (0)

// The names of the root as xorriso lists them ('NAME' a line), and its volume id.
std::set<std::string> XorrisoRoot(const fs::path& image, std::string* volumeId,
                                  const std::string& folder = "/") {
  // volumeId is written when xorriso prints a volume line and otherwise keeps what the caller had
  // in it. The prefix up to the opening quote is 16 characters long and the closing quote is one
  // more: for 'SONNBERG-01' the line has 28 characters, and substr(16, 11) is the bare label.
  std::set<std::string> names;
  HostRun run = RunOnHost("xorriso -indev " + Quoted(image) + " -ls " + folder);
  for (const std::string& line : Lines(run.output)) {
    if (line.starts_with("Volume id    : '"))
      *volumeId = line.substr(16, line.size() - 17);
    else if (line.size() > 2 && line.front() == '\'' && line.back() == '\'')
      names.insert(line.substr(1, line.size() - 2));
  }
  return names;
}

// The files 7-Zip lists (the last column of its table), folders left out.
std::set<std::string> SevenZipFiles(const fs::path& image) {
  std::set<std::string> names;
  HostRun run = RunOnHost("7z l -ba " + Quoted(image));
  for (const std::string& line : Lines(run.output)) {
    // The table has fixed columns: attributes at 20 to 24, the name from 53 on. A line under 54
    // characters has no name, and testing that first also keeps both substr calls within the line.
    // A D among the attributes marks a folder.
    if (line.size() < 54 || line.substr(20, 5).find('D') != std::string::npos) continue;
    // The name comes with its path, so a file in a folder reads "WEB/index.html".
    names.insert(line.substr(53));
  }
  return names;
}

// The files DOS lists in the root of the image mounted as D: in DOSBox.
std::set<std::string> DosBoxFiles(const fs::path& image, const fs::path& scratch) {
  fs::create_directories(scratch);
  // The stream is a temporary that closes at the end of this statement, so the configuration is
  // complete on disk before DOSBox starts. Its autoexec part mounts the scratch folder as C: and
  // the image as D:, sends the listing to C: and exits, so nobody has to type.
  std::ofstream(scratch / "dosbox.conf")
      << "[sdl]\nfullscreen=false\noutput=surface\n[dosbox]\nmemsize=16\n[cpu]\ncycles=max\n"
      << "[mixer]\nnosound=true\n[speaker]\npcspeaker=false\ntandy=off\n"
      << "[midi]\nmpu401=none\nmididevice=none\n[sblaster]\nsbtype=none\n[gus]\ngus=false\n"
      << "[serial]\nserial1=disabled\nserial2=disabled\n"
      << "[autoexec]\nmount c \"" << scratch.string() << "\"\n"
      << "imgmount d \"" << image.string() << "\" -t iso\n"
      << "dir d: > c:\\out.txt\nexit\n";
  // HOME in the scratch folder keeps the user's own DOSBox settings out, the dummy drivers do
  // without display and sound, and timeout ends a DOSBox that hangs after 60 seconds.
  RunOnHost("cd " + Quoted(scratch) + " && HOME=" + Quoted(scratch) +
            " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60 dosbox -conf " +
            Quoted(scratch / "dosbox.conf") + " -noconsole -exit");
  std::set<std::string> names;
  // The redirection in DOS names out.txt, but on the host the file is looked up in capitals.
  for (const std::string& line : Lines(ReadAll(scratch / "OUT.TXT"))) {
    std::istringstream words(line);
    std::string name, extension, size;
    // DOS starts a file's row in the first column and splits the name: "001 KAT 1,234" becomes
    // 001.KAT. The head and the totals start with a blank.
    if (line.empty() || line[0] == ' ' || !(words >> name >> extension >> size)) continue;
    if (size.find_first_not_of("0123456789,.") != std::string::npos) continue;  // a folder, a head
    names.insert(name + "." + extension);
  }
  return names;
}

}  // namespace

TEST(CdDrive, TheDemoOnACdImageReadsTheSameInXorrisoSevenZipAndDosBox) {
  SKIP_WITHOUT_MTOOLS();
  SKIP_WITHOUT_CD_READERS();
  REQUIRE_OR_SKIP(HostHasTool("dosbox"), "dosbox (Debian package dosbox)");
  CommandFolder folder;
  // The drive given here must be the one platform.ini turns into a CD, or the build would go
  // elsewhere.
  CopyDemo(folder.Path(), "B:");
  WriteAll(folder.Path() / "platform.ini", kCdIni);
  CommandRun run = RunCommand(folder, "--build");
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  // Both messages are matched as one piece, so their order counts as well, and the image is named
  // with its full path.
  EXPECT_NE(run.out.find("Diskette 1 im Laufwerk B: (SONNBERG-01)\nFertig: der Diskettensatz hat "
                         "1 Diskette im Laufwerk B:.\nDas CD-Abbild steht in " +
                         (folder.Path() / "katalog.iso").string() + ".\n"),
            std::string::npos)
      << run.out;
  const fs::path image = folder.Path() / "katalog.iso";

  std::string volumeId;
  EXPECT_EQ(XorrisoRoot(image, &volumeId), kDemoFiles);
  EXPECT_EQ(volumeId, "SONNBERG-01");
  EXPECT_NE(RunOnHost("file " + Quoted(image)).output.find("ISO 9660 CD-ROM filesystem data "
                                                           "'SONNBERG-01'"),
            std::string::npos);
  EXPECT_EQ(SevenZipFiles(image), kDemoFiles);
  // The scratch folder stands beside the catalogue folder, not in it, and is therefore removed
  // separately below.
  EXPECT_EQ(DosBoxFiles(image, folder.Path().string() + "-dos"), kDemoFiles);
  fs::remove_all(folder.Path().string() + "-dos");

  // The control file on the CD is the one of the folder: one medium, every disk-map byte 1.
  const fs::path copy = folder.Path().string() + "-ass";
  // -osirrox on lets xorriso copy out of the image to the disk; the copy lies beside the catalogue
  // folder.
  RunOnHost("xorriso -osirrox on -indev " + Quoted(image) + " -extract /VELKORA.ASS " +
            Quoted(copy));
  EXPECT_EQ(ReadAll(copy), ReadAll(folder.Path() / "VELKORA.ASS"));
  fs::remove(copy);
  // With B: set up as a CD drive, no diskette images may be made.
  EXPECT_FALSE(fs::exists(folder.Path() / "diskettes"));
}

TEST(CdDrive, WebYesPutsTheWebCatalogueWithItsLongNamesIntoWebOnTheCdAndOnAStick) {
  SKIP_WITHOUT_MTOOLS();
  SKIP_WITHOUT_CD_READERS();
  CommandFolder folder;
  CopyDemo(folder.Path(), "B:");
  const fs::path stick = folder.Path().string() + "-stick";
  fs::create_directories(stick);
  // The first "web = yes" still belongs to [drive B], where kCdIni ends; the second stands under
  // [drive A], which is a plain folder playing the stick.
  WriteAll(folder.Path() / "platform.ini", std::string(kCdIni) + "web = yes\n[drive A]\n"
                                           "type = folder\npath = " + stick.string() +
                                           "\nweb = yes\n");
  CommandRun run = RunCommand(folder, "--build");
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  const fs::path image = folder.Path() / "katalog.iso";
  std::string volumeId;
  std::set<std::string> root = XorrisoRoot(image, &volumeId);
  EXPECT_TRUE(root.count("WEB") && root.count("VELKORA.EXE"));
  // The third argument lists /WEB instead of the root. "bestellen.html" has nine letters before
  // the dot and four after it, too long for an 8.3 name, so finding it shows that long names
  // survive.
  std::set<std::string> web = XorrisoRoot(image, &volumeId, "/WEB");
  EXPECT_TRUE(web.count("index.html") && web.count("bestellen.html")) << web.size();
  EXPECT_TRUE(SevenZipFiles(image).count("WEB/index.html"));

  // Without --drive the set went to B:, the drive the demo was copied for; --drive A: sends it to
  // the stick from the same folder.
  run = RunCommand(folder, "--build --drive A:");
  ASSERT_EQ(run.code, 0) << run.out << run.err;
  EXPECT_TRUE(fs::exists(stick / "WEB" / "index.html"));
  EXPECT_TRUE(fs::exists(stick / "VELKORA.EXE"));
  fs::remove_all(stick);
}

TEST(CdDrive, TheViewerReadsTheCdDrive) {
  SKIP_WITHOUT_MTOOLS();
  SKIP_WITHOUT_CD_READERS();
  CommandFolder folder;
  CopyDemo(folder.Path(), "B:");
  WriteAll(folder.Path() / "platform.ini", kCdIni);
  // The viewer needs a finished image, so the build has to succeed first.
  ASSERT_EQ(RunCommand(folder, "--build").code, 0);
  // The viewer's web export reads every text of the catalogue through the drive.
  const fs::path site = folder.Path().string() + "-site";
  // The catalogue folder is not among the arguments: the viewer has to be started inside it to
  // find the platform.ini that makes B: the CD.
  HostRun view = RunOnHost("cd " + Quoted(folder.Path()) + " && " +
                           Quoted(fs::path(VELKORA_BINARY_DIR) / "velkora-view") + " --html " +
                           Quoted(site) + " B:");
  EXPECT_EQ(view.code, 0) << view.output;
  EXPECT_TRUE(fs::exists(site / "text-006.html")) << view.output;
  fs::remove_all(site);
}

// The parameter is the number of the signal that ends the build.
class CdImageWrite : public ::testing::TestWithParam<int> {};

TEST_P(CdImageWrite, ABuildEndedBySignalWhileTheImageIsWrittenLeavesThePreviousImageWhole) {
  const int signal = GetParam();
  SKIP_WITHOUT_MTOOLS();
  SKIP_WITHOUT_CD_READERS();
  CommandFolder folder;
  CopyDemo(folder.Path(), "B:");
  WriteAll(folder.Path() / "platform.ini", kCdIni);
  // This build still uses the real xorriso and leaves the image that has to outlive the next one.
  ASSERT_EQ(RunCommand(folder, "--build").code, 0);
  const fs::path image = folder.Path() / "katalog.iso";
  const std::string previous = ReadAll(image);
  ASSERT_GT(previous.size(), 100000u);

  // An xorriso that has written half an image when it is killed with the build.
  const fs::path tools = folder.Path().string() + "-tools";
  const fs::path started = tools / "started";
  fs::create_directories(tools);
  // The loop takes the argument after -o as the target. The marker is written after the 50000
  // bytes, so once it exists the half image is there. exec keeps the process number, so the number
  // in the marker is that of the sleep, which can then be killed.
  WriteAll(tools / "xorriso",
           "#!/bin/sh\nwhile [ $# -gt 0 ]; do [ \"$1\" = -o ] && out=$2; shift; done\n"
           "head -c 50000 /dev/zero > \"$out\"\necho $$ > " + started.string() +
               "\nexec sleep 30\n");
  fs::permissions(tools / "xorriso", fs::perms::owner_all);
  // The child becomes velkora-setup. Until then it leaves by _exit, which neither runs the test
  // program's exit handlers nor flushes its buffers a second time.
  pid_t build = fork();
  if (build == 0) {
    if (chdir(folder.Path().c_str()) != 0) _exit(77);
    setenv("PATH", (tools.string() + ":" + std::getenv("PATH")).c_str(), 1);
    // SIGKILL leaves the CD drive's folder: in the tools' folder, which the test removes.
    setenv("TMPDIR", tools.c_str(), 1);
    if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(77);
    const std::string program = (fs::path(VELKORA_BINARY_DIR) / "velkora-setup").string();
    execl(program.c_str(), program.c_str(), "--build", static_cast<char*>(nullptr));
    _exit(127);
  }
  // A build that never reaches the image ends the wait after 30 seconds. The marker is asserted
  // further down, after both processes have been dealt with.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!fs::exists(started) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // The shell creates the marker before echo fills it. The pause lets the process number arrive;
  // an empty marker would leave the sleep running.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Meanwhile the folder is the command's: a window would find it in use.
  int lock = open(folder.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // LOCK_NB returns at once with -1 while another process holds the lock, instead of waiting for
  // the build to end.
  EXPECT_NE(flock(lock, LOCK_EX | LOCK_NB), 0) << "the folder is not locked during the build";
  close(lock);
  kill(build, signal);
  int status = 0;
  // Waiting comes before any look at the folder: the signal is only sent by kill, and a build
  // still ending could change files under the checks.
  waitpid(build, &status, 0);
  const std::string helper = ReadAll(started);
  if (!helper.empty()) kill(std::stoi(helper), SIGKILL);
  ASSERT_TRUE(fs::exists(started)) << "the image was never written";
  // The build must die of the signal itself; a handler that cleaned up and then called exit would
  // fail here.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal);
  // Inside EXPECT_TRUE a difference is reported without printing the image's bytes.
  EXPECT_TRUE(ReadAll(image) == previous) << "the previous image was changed";
  // A signal the program sees also takes the half image away; SIGKILL leaves it beside.
  int halfImages = 0;
  for (const auto& entry : fs::directory_iterator(folder.Path()))
    if (entry.path().filename().string().starts_with(".katalog.iso.neu-")) ++halfImages;
  // SIGKILL cannot be caught, so the half image stays: 1. On SIGTERM the program clears it away:
  // 0.
  EXPECT_EQ(halfImages, signal == SIGKILL ? 1 : 0);
  fs::remove_all(tools);
}

// sigabbrev_np gives the name without SIG, so the two runs are called KILL and TERM.
INSTANTIATE_TEST_SUITE_P(Signals, CdImageWrite, ::testing::Values(SIGKILL, SIGTERM),
                         [](const auto& test) { return std::string(sigabbrev_np(test.param)); });

TEST(CdDrive, F3AtTheScreensWritesTheSameImageAndSaysWhereItIs) {
  SKIP_WITHOUT_MTOOLS();
  SKIP_WITHOUT_CD_READERS();
  Session session;
  CopyDemo(session.Folder(), "B:");
  session.WriteFile("platform.ini", kCdIni);
  // The settings are global and the file was written after the session was made, so they are
  // loaded by hand. The drives come second, as they are set up from what was loaded.
  PlatformIni() = LoadPlatformSettings(session.Folder());
  SetUpDrives(session.Folder(), PlatformIni());
  // The same keys as for a diskette: RETURN confirms medium 1 on the CD drive too.
  session.Type("J").Press(keys::F(3)).Type("JJ0").Press(keys::kEnter);
  EXPECT_FALSE(session.Run()) << "the script ends at the last question";
  const std::string screen = session.Screen();
  EXPECT_NE(screen.find("  Der Diskettensatz hat 1 Diskette."), std::string::npos) << screen;
  EXPECT_NE(screen.find("  Das CD-Abbild steht in " + (session.Folder() / "katalog.iso").string()),
            std::string::npos)
      << screen;
  EXPECT_EQ(screen.find("HINWEIS"), std::string::npos) << screen;
  std::string volumeId;
  EXPECT_EQ(XorrisoRoot(session.Folder() / "katalog.iso", &volumeId), kDemoFiles);
  EXPECT_EQ(volumeId, "SONNBERG-01");
}

TEST(CdDrive, AWindowStartedWhileTheCommandBuildsFindsTheCatalogueInUse) {
  SKIP_WITHOUT_MTOOLS();
  SKIP_WITHOUT_CD_READERS();
  Session session;
  CopyDemo(session.Folder(), "B:");
  session.WriteFile("platform.ini", kCdIni);
  // An xorriso that keeps the command busy while the window starts.
  const fs::path tools = session.Folder().string() + "-tools";
  const fs::path started = tools / "started";
  fs::create_directories(tools);
  WriteAll(tools / "xorriso", "#!/bin/sh\necho $$ > " + started.string() + "\nexec sleep 30\n");
  fs::permissions(tools / "xorriso", fs::perms::owner_all);
  pid_t build = fork();
  if (build == 0) {
    if (chdir(session.Folder().c_str()) != 0) _exit(77);
    setenv("PATH", (tools.string() + ":" + std::getenv("PATH")).c_str(), 1);
    if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(77);
    const std::string program = (fs::path(VELKORA_BINARY_DIR) / "velkora-setup").string();
    execl(program.c_str(), program.c_str(), "--build", static_cast<char*>(nullptr));
    _exit(127);
  }
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!fs::exists(started) && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // No key is queued, yet Run() returns true: the program ended by itself after the message
  // instead of waiting for input.
  EXPECT_TRUE(session.Run());
  EXPECT_NE(session.Screen().find("Dieser Katalog ist schon in einem anderen Fenster geöffnet."),
            std::string::npos)
      << session.Screen();
  // Ends the command first and then, by the number in the marker, the sleep that may outlive it.
  kill(build, SIGTERM);
  int status = 0;
  waitpid(build, &status, 0);
  const std::string helper = ReadAll(started);
  if (!helper.empty()) kill(std::stoi(helper), SIGKILL);
  ASSERT_TRUE(fs::exists(started)) << "the command never came to the image";
  fs::remove_all(tools);
}

TEST(CdDrive, TheNextBuildRemovesHalfImagesLeftByAKilledBuildButNotOneABuildStillWrites) {
  SKIP_WITHOUT_MTOOLS();
  SKIP_WITHOUT_CD_READERS();
  CommandFolder folder;
  CopyDemo(folder.Path(), "B:");
  WriteAll(folder.Path() / "platform.ini", kCdIni);
  // What SIGKILL during two image writes leaves, one held by a build that still writes, and
  // files that only look alike.
  const std::string half(50000, '\0');
  // The first two have the form the build cleans up: leading dot and six characters at the end.
  // "held00" has it too but is locked, "toolong" has seven characters, and the last name lacks the
  // dot.
  for (const char* name : {".katalog.iso.neu-a1B2c3", ".katalog.iso.neu-XyZ789",
                           ".katalog.iso.neu-held00", ".katalog.iso.neu-toolong",
                           "katalog.iso.neu-abcdef"})
    WriteAll(folder.Path() / name, half);
  // The lock stands for a build that still writes. It belongs to this open descriptor, and
  // O_CLOEXEC keeps the started command from inheriting it.
  int held = open((folder.Path() / ".katalog.iso.neu-held00").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  CommandRun run = RunCommand(folder, "--build");
  // Closing gives up the lock, so it must wait until the build has finished; sooner, the held file
  // would be cleaned up like the others.
  close(held);
  ASSERT_EQ(run.code, 0) << run.err;
  std::set<std::string> left;
  for (const auto& entry : fs::directory_iterator(folder.Path()))
    if (entry.path().filename().string().find("katalog.iso") != std::string::npos)
      left.insert(entry.path().filename().string());
  const std::set<std::string> expected = {"katalog.iso", ".katalog.iso.neu-held00",
                                          ".katalog.iso.neu-toolong", "katalog.iso.neu-abcdef"};
  // Of the five files two are gone and three remain, beside the new image.
  EXPECT_EQ(left, expected);
  std::string volumeId;
  EXPECT_EQ(XorrisoRoot(folder.Path() / "katalog.iso", &volumeId), kDemoFiles);
}

TEST(CdDrive, ASetLargerThanTheCdStopsWithStatusOneAndTellsTheFullMediumAsOneLine) {
  SKIP_WITHOUT_MTOOLS();
  SKIP_WITHOUT_CD_READERS();
  CommandFolder folder;
  CopyDemo(folder.Path(), "B:");
  // Three texts of about 400 KB each do not fit on a CD of 1 MB.
  std::string rubric = "══ Rubrik 4\r\n         X Archiv\r\n";
  for (int n = 1; n <= 3; ++n) {
    WriteAll(folder.Path() / ("ARCHIV" + std::to_string(n) + ".TXT"), ArchiveText(n, 5000));
    // Each text gets a menu line, since a text in no menu would earn a notice of its own.
    rubric += "ARCHIV" + std::to_string(n) + "  1 Archiv " + std::to_string(n) + "\r\n";
  }
  WriteAll(folder.Path() / "VELKORA.MEN", ReadAll(folder.Path() / "VELKORA.MEN") + Cp(rubric));
  WriteAll(folder.Path() / "platform.ini", std::string(kCdIni) + "size = 1\n");
  CommandRun run = RunCommand(folder, "--build");
  EXPECT_EQ(run.code, 1) << run.out << run.err;
  // The whole of stderr is compared, so one line more or less fails. The full medium is told in
  // one line, and the set cannot go on to a second one.
  const std::vector<std::string> expected = {
      "ACHTUNG: Die Diskette im Laufwerk (B:) ist nicht brauchbar (Datenträger voll).",
      "Die 2. Diskette fehlt.",
      "Die Erstellung der Disketten wurde abgebrochen.",
      "velkora-setup --build: Die Einrichtung ist nicht vollständig: VELKORA.ASS ist neu "
      "geschrieben, der Diskettensatz im Laufwerk B: ist nicht vollständig.",
  };
  EXPECT_EQ(Lines(run.err), expected) << run.err;
  // A failed write leaves no image under the final name, although VELKORA.ASS has already been
  // rewritten by then.
  EXPECT_FALSE(fs::exists(folder.Path() / "katalog.iso"));
}
