// Our diskettes as a real DOS reads them: the first diskette of a build mounted in DOSBox (run
// headless, bounded by a timeout) lists the files the build copied, and DOS copies the control
// file off it byte for byte; fsck.fat accepts every image of the set. Skipped without dosbox.
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "catalogue_build/text_conversion.h"
#include "demo_catalogue.h"
#include "diskette_images.h"
#include "platform/console/keyboard.h"
#include "session.h"

namespace fs = std::filesystem;

namespace {

fs::path Image(const Session& session, int number) {
  return BoxImage(session.Folder(), number);
}

// The demo catalogue with five more sources of about 400 KB of KAT file each: two diskettes.
void DemoOfTwoDiskettes(Session& session) {
  CopyDemo(session.Folder(), "A:");
  std::string lines;
  for (int i = 0; i < 5000; ++i) {
    std::string line;
    for (int c = 0; c < 80; ++c) line += static_cast<char>('!' + (i * 7 + c * 13) % 90);
    lines += line + "\r\n";
  }
  for (const char* name : {"GROSS1.TXT", "GROSS2.TXT", "GROSS3.TXT", "GROSS4.TXT", "GROSS5.TXT"})
    session.WriteFile(name, lines);
}

// Runs DOS commands in DOSBox with image mounted as A: and folder as C:; false when DOSBox did
// not end within the timeout.
bool RunInDosBox(const fs::path& folder, const fs::path& image,
                 const std::vector<std::string>& commands) {
  std::ostringstream conf;
  conf << "[sdl]\nfullscreen=false\noutput=surface\n"
       << "[dosbox]\nmemsize=16\n[cpu]\ncycles=max\n"
       << "[mixer]\nnosound=true\n[speaker]\npcspeaker=false\ntandy=off\n"
       << "[midi]\nmpu401=none\nmididevice=none\n[sblaster]\nsbtype=none\n[gus]\ngus=false\n"
       << "[serial]\nserial1=disabled\nserial2=disabled\n"
       << "[autoexec]\nmount c \"" << folder.string() << "\"\n"
       << "imgmount a \"" << image.string() << "\" -t floppy\n";
  for (const auto& command : commands) conf << command << "\n";
  conf << "exit\n";
  std::ofstream(folder / "dosbox.conf") << conf.str();
  // HOME in the folder: DOSBox writes its own configuration file there.
  HostRun run = RunOnHost("cd " + Quoted(folder) + " && HOME=" + Quoted(folder) +
                          " SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 60 dosbox -conf " +
                          Quoted(folder / "dosbox.conf") + " -noconsole -exit");
  return run.code == 0;
}

// The file lines of a DOS DIR listing: name.ext to size.
std::map<std::string, std::uint64_t> ListedFiles(const std::string& listing) {
  std::map<std::string, std::uint64_t> files;
  std::istringstream lines(listing);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == ' ') continue;
    std::istringstream words(line);
    std::string name, extension, size;
    if (!(words >> name >> extension >> size)) continue;
    if (extension == "<DIR>" || size.find_first_not_of("0123456789,.") != std::string::npos)
      continue;
    std::erase_if(size, [](char c) { return c == ',' || c == '.'; });
    files[name + "." + extension] = std::stoull(size);
  }
  return files;
}

}  // namespace

TEST(DosReader, DosBoxListsTheFirstDisketteAndReadsItsControlFile) {
  SKIP_WITHOUT_MTOOLS();
  REQUIRE_OR_SKIP(HostHasTool("dosbox"), "dosbox (Debian package dosbox)");
  Session session;
  DemoOfTwoDiskettes(session);
  session.Type("J").Press(keys::F(3)).Type("JJ0").Press(keys::kEnter, 6);
  EXPECT_FALSE(session.Run()) << "the script ends at the last question";
  ASSERT_NE(session.Screen().find("  So das war's..."), std::string::npos) << session.Screen();
  ASSERT_EQ(FileCount, 11);

  // fsck.fat accepts every image of the set.
  int diskettes = 0;
  while (fs::exists(Image(session, diskettes + 1))) ++diskettes;
  ASSERT_GE(diskettes, 2);
  for (int number = 1; number <= diskettes; ++number)
    EXPECT_TRUE(ImageIsSound(Image(session, number))) << number;

  fs::path host = session.Folder() / "dos";
  fs::create_directories(host);
  ASSERT_TRUE(RunInDosBox(host, Image(session, 1),
                          {"dir a: > c:\\out.txt", "copy a:\\velkora.ass c:\\ass.bin"}))
      << "DOSBox did not end in time";
  std::ifstream listingFile(host / "OUT.TXT", std::ios::binary);
  ASSERT_TRUE(listingFile) << "no listing written";
  std::string listing((std::istreambuf_iterator<char>(listingFile)), {});

  // Exactly the files the build put on diskette 1: the program files and the KAT files whose
  // disk-map byte is 1, each as long as in the program folder.
  std::ifstream controlFile(host / "ASS.BIN", std::ios::binary);
  ASSERT_TRUE(controlFile) << "DOS could not copy VELKORA.ASS off the diskette";
  std::string control((std::istreambuf_iterator<char>(controlFile)), {});
  EXPECT_EQ(control, ImageFile(Image(session, 1), "VELKORA.ASS"));
  ASSERT_GE(control.size(), static_cast<std::size_t>(FileCount) + 2);
  std::string map = control.substr(control.size() - static_cast<std::size_t>(FileCount) - 2);
  EXPECT_EQ(static_cast<unsigned char>(map[static_cast<std::size_t>(FileCount)]), diskettes);
  std::map<std::string, std::uint64_t> expected;
  for (const char* name : {"VELKORA.EXE", "VELKORA.ASS", "VELKORA.BIN"})
    expected[name] = fs::file_size(session.Folder() / name);
  for (int n = 1; n <= FileCount; ++n) {
    if (map[static_cast<std::size_t>(n - 1)] != 1) continue;
    std::string name = FileTable[n][1] + ".KAT";
    expected[name] = fs::file_size(session.Folder() / name);
  }
  EXPECT_EQ(ListedFiles(listing), expected) << listing;
}
