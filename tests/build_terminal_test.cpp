// The real velkora-setup in tmux at 80x25 on the demo catalogue: F3, J, J, no table, diskette 1,
// and J to the last question, after which the command VELKORA runs once the terminal is back
// and starts the catalogue viewer.
// Skipped where tmux or mtools is missing.
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>

#include "diskette_images.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Gives each test a folder of its own with a copy of the demo and a tmux server on a socket in it,
// so neither the source tree nor a user's tmux sessions are touched.
class BuildTerminal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HostHasTool("tmux")) GTEST_SKIP() << "tmux is missing";
    SKIP_WITHOUT_MTOOLS();
    // mkdtemp writes the real name over the X's in place, so `pattern` is the folder's path
    // afterwards.
    std::string pattern = (fs::temp_directory_path() / "velkora-build-term-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    tmux_ = "tmux -u -f /dev/null -S " + Quoted(folder_ / "tmux.sock");
    for (const auto& entry : fs::directory_iterator(fs::path(VELKORA_SOURCE_DIR) / "demo")) {
      std::string name = entry.path().filename().string();
      if (name.front() != '.' && name != "README.md") fs::copy_file(entry.path(), folder_ / name);
    }
    // Set up once already: the target drive is A: (the demo carries the fresh-installation mark).
    std::ifstream in(folder_ / "VA004D17.DAT", std::ios::binary);
    // Read whole and closed before the file is opened for writing, which empties it. Only the
    // first two bytes change.
    std::string parameters((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    ASSERT_EQ(parameters.substr(0, 2), "@:");
    std::ofstream(folder_ / "VA004D17.DAT", std::ios::binary) << "A:" << parameters.substr(2);
  }

  void TearDown() override {
    // SetUp may have skipped or failed before there was a folder; then there is no server to stop
    // either.
    if (folder_.empty()) return;
    // The server goes first, as its socket and the running program's files are in the folder.
    RunOnHost(tmux_ + " kill-server");
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }

  void Start() {
    // The exit status is printed so that the test can read it from the screen, and the sleep keeps
    // the session open after the program ends. The stream is a temporary, so the script is
    // complete on disk before tmux starts it.
    std::ofstream(folder_ / "run.sh")
        << "env TERM=tmux-256color LANG=C.UTF-8 '" << VELKORA_BINARY_DIR << "/velkora-setup'\n"
        << "echo \"STATUS=$?\"\nexec sleep 600\n";
    RunOnHost(tmux_ + " new-session -d -x 80 -y 25 -s build -c " + Quoted(folder_) +
              " 'sh ./run.sh'");
  }
  void Keys(const std::string& names) { RunOnHost(tmux_ + " send-keys -t build " + names); }
  std::string Screen() { return RunOnHost(tmux_ + " capture-pane -p -t build").output; }
  bool WaitForText(const std::string& text, std::chrono::milliseconds limit = 10000ms) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (Screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(20ms);
    }
    // One more look after the time is up, for text that appeared during the last sleep.
    return Screen().find(text) != std::string::npos;
  }

  fs::path folder_;
  std::string tmux_;
};

}  // namespace

// Each key is sent only after its question is on the screen, and a failed wait prints the screen
// as it stood.
TEST_F(BuildTerminal, DemoBuildMakesDisketteOneAndThenRunsTheCommandVelkora) {
  Start();
  ASSERT_TRUE(WaitForText("einrichten ? (J/N)")) << Screen();
  Keys("J");
  ASSERT_TRUE(WaitForText("(F 3) = Einrichtung starten")) << Screen();
  Keys("F3");
  ASSERT_TRUE(WaitForText("Sind genügend formatierte Disketten vorbereitet ? (J/N)")) << Screen();
  Keys("J");
  ASSERT_TRUE(WaitForText("Sind alle Ihre Info- und Angebotsdateien fertig ? (J/N)")) << Screen();
  Keys("J");
  ASSERT_TRUE(WaitForText("Vergleichstabelle")) << Screen();
  Keys("0");
  ASSERT_TRUE(WaitForText("  Bitte die  1. Diskette ins Laufwerk (A:) einlegen !!! (RETURN=START)"))
      << Screen();
  Keys("Enter");
  ASSERT_TRUE(WaitForText("  Soll VELKORA.EXE gleich aufgerufen werden ?  (J/N)")) << Screen();
  // Kept before the next key is sent, so that all rows are checked against the same screen.
  std::string diskettePhase = Screen();
  for (const char* row : {"  Schreibe Disknummer... 1", "  Kopiere...VELKORA.EXE",
                          "  Kopiere...006.KAT", "  So das war's..."})
    EXPECT_NE(diskettePhase.find(row), std::string::npos) << row << "\n" << diskettePhase;
  // A small letter here, unlike the J before, so both cases are tried.
  Keys("j");
  // Without a catalogue command in platform.ini, VELKORA starts the viewer beside the program.
  ASSERT_TRUE(WaitForText(" ANGEBOTE  BESTELLUNG  PROGRAMM  INSTALL  FEIERABEND")) << Screen();
  Keys("Escape");
  // Printed by run.sh once the setup program has returned.
  ASSERT_TRUE(WaitForText("STATUS=0")) << Screen();

  fs::path image = folder_ / "diskettes" / "a" / "disk01.img";
  EXPECT_TRUE(ImageIsSound(image));
  EXPECT_EQ(ImageLabel(image), "SONNBERG-01");
  // The names below are padded to eight characters before the extension, as a DOS directory
  // listing shows them.
  std::string listing = ImageListing(image);
  for (const char* name :
       {"VELKORA  EXE", "VELKORA  ASS", "VELKORA  BIN", "001      KAT", "002      KAT",
        "003      KAT", "004      KAT", "005      KAT", "006      KAT"})
    EXPECT_NE(listing.find(name), std::string::npos) << name << "\n" << listing;
}
