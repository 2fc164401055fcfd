// The comparison table on the printer (F3, choice 2) tells when printing failed and why, and
// the printer file never leads outside the catalogue folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "demo_catalogue.h"
#include "platform/command/devices.h"
#include "platform/console/keyboard.h"
#include "platform/console/machine.h"
#include "platform/host/settings.h"
#include "session.h"

namespace fs = std::filesystem;

namespace {

// Reads bytes unchanged. A path that cannot be opened gives an empty string rather than an error,
// so a missing printout shows up below as a text that is not found.
std::string ReadHostFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(PrinterFailure, TheComparisonTableSaysWhyItWasNotPrinted) {
  struct Case {
    const char* fault;
    // Runs after the demo catalogue is in place and before the first key.
    std::function<void(Session&, const fs::path& outside)> inject;
    const char* cause;  // empty: printed
  };
  const Case kCases[] = {
      {"LPT1.PRN is a folder",
       [](Session& s, const fs::path&) { fs::create_directory(s.Folder() / "LPT1.PRN"); },
       "  Ursache: LPT1.PRN: keine Datei (ein Verzeichnis)"},
      {"LPT1.PRN a link to a file outside",
       [](Session& s, const fs::path& outside) {
         std::ofstream(outside / "fremd.txt") << "fremd\n";
         fs::create_symlink(outside / "fremd.txt", s.Folder() / "LPT1.PRN");
       },
       "  Ursache: LPT1.PRN: Verweis führt aus dem Laufwerk hinaus"},
      {"LPT1.PRN a link to a missing file outside",
       [](Session& s, const fs::path& outside) {
         // The target does not exist, so a plain open for writing would follow the link and create
         // neu.txt outside; its absence is checked after the run.
         fs::create_symlink(outside / "neu.txt", s.Folder() / "LPT1.PRN");
       },
       "  Ursache: LPT1.PRN: Verweis führt aus dem Laufwerk hinaus"},
      {"the print command does not exist",
       [](Session&, const fs::path&) { PlatformIni().printerCommand = "gibtsnicht-lpr -P x"; },
       "  Ursache: Druckbefehl gibtsnicht-lpr nicht gefunden"},
      {"the print command fails",
       [](Session&, const fs::path&) { PlatformIni().printerCommand = "false"; },
       "  Ursache: Druckbefehl false meldet Fehler 1"},
      {"LPT1.PRN a link inside the folder prints",
       [](Session& s, const fs::path&) {
         fs::create_directory(s.Folder() / "druck");
         // A relative target counts from the link's own folder, so this leads to druck/tabelle.prn
         // in the catalogue. The folder must exist beforehand, since opening a file for writing
         // creates no folders.
         fs::create_symlink("druck/tabelle.prn", s.Folder() / "LPT1.PRN");
       },
       ""},
  };
  for (const Case& test : kCases) {
    SCOPED_TRACE(test.fault);
    Session s;
    // A sibling whose path begins with the whole catalogue path: for /tmp/k it is /tmp/k-draussen.
    // A bare string prefix comparison would take it for inside.
    fs::path outside = s.Folder().string() + "-draussen";
    fs::create_directory(outside);
    CopyDemo(s.Folder(), "A:");
    test.inject(s, outside);
    // J, F3, both questions J, choice 2: the keys end at the prompt after the table.
    s.Type("J").Press(keys::F(3)).Type("JJ2");
    EXPECT_FALSE(s.Run());
    std::string screen = s.Screen();
    if (*test.cause) {
      // One search over joined rows, so the cause must stand directly below the message and the
      // prompt directly below the cause.
      EXPECT_NE(screen.find("  ACHTUNG: Die Vergleichstabelle konnte nicht gedruckt werden.\n" +
                            std::string(test.cause) + "\nWeiter mit RETURN..."),
                std::string::npos)
          << screen;
    } else {
      EXPECT_EQ(screen.find("ACHTUNG"), std::string::npos) << screen;
      // Without this, a run that stopped before printing would also pass for having no warning.
      EXPECT_NE(screen.find("Weiter mit RETURN..."), std::string::npos) << screen;
      // Read by the real path, not through LPT1.PRN: had the link been replaced by a plain file,
      // nothing would be found here.
      EXPECT_NE(ReadHostFile(s.Folder() / "druck/tabelle.prn").find("(Quelle"), std::string::npos);
    }
    // Nothing was written outside the catalogue folder.
    EXPECT_FALSE(fs::exists(outside / "neu.txt"));
    if (fs::exists(outside / "fremd.txt")) {
      EXPECT_EQ(ReadHostFile(outside / "fremd.txt"), "fremd\n");
    }
    fs::remove_all(outside);
  }
}

// A print command that never ends (a hung spooler) is given up with ESC instead of holding the
// program for good; the keys typed beside the ESC stay.
TEST(PrinterFailure, APrintCommandThatNeverEndsIsGivenUpWithEscape) {
  class EscapeAfterAWhile : public KeySource {
   public:
    Key WaitForKey() override { throw ScriptEnded(); }
    bool PollKey(Key& key) override {
      // Polls 1 and 2 find nothing, poll 3 gives x, 4 and 5 nothing, poll 6 ESC, and later ones
      // nothing again.
      if (++polls_ == 3) {
        key = keys::Char('x');
        return true;
      }
      if (polls_ != 6) return false;
      key = keys::kEscape;
      return true;
    }

   private:
    int polls_ = 0;
  };
  Session s;
  EscapeAfterAWhile keys;
  InstallKeySource(&keys);
  auto start = std::chrono::steady_clock::now();
  std::optional<Cause> failure = RunPrintCommand("sleep 1000", "Tabelle\n");
  auto took = std::chrono::steady_clock::now() - start;
  // The local key source is destroyed before the session, so the session's own keys go back in
  // first.
  InstallKeySource(&s.Keys());
  ASSERT_TRUE(failure);
  EXPECT_EQ(DosCauseText(*failure), "Druckbefehl sleep mit ESC abgebrochen");
  // The command itself would sleep 1000 seconds, so an early return shows that ESC ended the wait.
  EXPECT_LT(took, std::chrono::seconds(5));
  std::vector<Key> left = TakeTypeAhead();
  // Just the x is left; the ESC was used up by giving up the command.
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0].character, 'x');
}

}  // namespace
