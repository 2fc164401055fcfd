// F3, the whole catalogue build on the demo catalogue: questions, phases in order, diskettes,
// and the start of the catalogue program.
#include <algorithm>
#include <filesystem>

#include "catalogue_build/control_file.h"
#include "catalogue_build/text_conversion.h"
#include "demo_catalogue.h"
#include "diskette_images.h"
#include "platform/console/keyboard.h"
#include "recording_keys.h"
#include "session.h"
#include "parameter_set/parameters.h"

namespace fs = std::filesystem;

namespace {

fs::path FirstImage(const Session& session) {
  return session.Folder() / "diskettes" / "a" / "disk01.img";
}

// The two leading blanks belong to the text: RowTrimmed leaves them in place, so the comparison
// also checks where the question stands in its row.
const char* const kFirstQuestion = "  Sind genügend formatierte Disketten vorbereitet ? (J/N)";
const char* const kLastQuestion = "  Soll VELKORA.EXE gleich aufgerufen werden ?  (J/N)";

// Start, F3, both questions J, no table, RETURN for diskette 1.
void TypeWholeBuild(Session& session) {
  // The script stops short of the last question. Each test adds its own answer to it, or none when
  // it wants to look at the screen with the question still open.
  session.Type("J").Press(keys::F(3)).Type("JJ0").Press(keys::kEnter);
}

}  // namespace

TEST(BuildDriver, NoToTheFirstQuestionReturnsToTheMenuWithNothingConverted) {
  Session session;
  CopyDemo(session.Folder(), "A:");
  // The x is no answer to the question and costs the one beep counted below; the lower-case n is
  // then taken as a no.
  session.Type("J").Press(keys::F(3)).Type("xn");
  // Run gives false when the typed keys run out while the program still waits for one, here back
  // at the menu. It gives true when the program itself came to its end.
  EXPECT_FALSE(session.Run());
  EXPECT_EQ(session.Beeps(), 1);
  EXPECT_NE(session.Screen().find("(F 3) = Einrichtung starten"), std::string::npos);
  EXPECT_EQ(session.Screen().find("Info- und Angebotsdateien"), std::string::npos);
  for (const char* name : {"VELKORA.DIR", "001.KAT", "VELKORA.ASS", "VELKORA.BAK"})
    EXPECT_FALSE(session.FileExists(name)) << name;
  EXPECT_FALSE(fs::exists(session.Folder() / "diskettes"));
}

TEST(BuildDriver, WholeBuildOfTheDemoFillsDisketteOneAndAsksToStartTheCatalogue) {
  SKIP_WITHOUT_MTOOLS();
  Session session;
  CopyDemo(session.Folder(), "A:");
  TypeWholeBuild(session);
  EXPECT_FALSE(session.Run()) << "the script ends at the last question";

  EXPECT_EQ(session.RowTrimmed(session.CursorRow() - 1), kLastQuestion);
  EXPECT_NE(session.Screen().find("  So das war's..."), std::string::npos);
  // A text attribute is background times 16 plus foreground: 4 * 16 + 12 = 76 is light red on red,
  // the colours of the diskette frame.
  EXPECT_EQ(session.Attribute(5, 3), 4 * 16 + 12);
  ASSERT_EQ(FileCount, 6);
  EXPECT_EQ(LabelPrefix, "SONNBERG");

  fs::path image = FirstImage(session);
  ExpectDemoDisketteOne(image);
  std::string listing = ImageListing(image);
  // The 6 KAT files together with VELKORA.EXE, VELKORA.BIN and VELKORA.ASS make 9.
  EXPECT_NE(listing.find("9 files"), std::string::npos) << listing;
  for (const char* name : {"VELKORA.EXE", "VELKORA.BIN", "001.KAT", "006.KAT"})
    EXPECT_EQ(ImageFile(image, name), session.ReadFile(name)) << name;
  // One diskette: the disk map is the placeholder's bytes, on the diskette as in the folder.
  EXPECT_EQ(ImageFile(image, "VELKORA.ASS"), session.ReadFile("VELKORA.ASS"));
  std::string ass = session.ReadFile("VELKORA.ASS");
  EXPECT_EQ(Show(ass.substr(ass.size() - 8)), Show(Bytes({1, 1, 1, 1, 1, 1, 1, 255})));
}

TEST(BuildDriver, NoToTheLastQuestionKeepsTheBuildAndF3StartsAgain) {
  SKIP_WITHOUT_MTOOLS();
  Session session;
  CopyDemo(session.Folder(), "A:");
  TypeWholeBuild(session);
  // No key follows the second F3, so the run ends with the first question on the screen, which
  // shows that a new build has begun.
  session.Type("N").Press(keys::F(3));
  EXPECT_FALSE(session.Run());
  EXPECT_EQ(session.RowTrimmed(5), kFirstQuestion);
  EXPECT_EQ(FileCount, 6);
  for (const char* name : {"001.KAT", "006.KAT", "VELKORA.ASS"})
    EXPECT_TRUE(session.FileExists(name)) << name;
  // Only a yes leaves a command to be typed after the program's end, so after N nothing may be
  // waiting.
  EXPECT_TRUE(TakeTypeAhead().empty());
}

TEST(BuildDriver, YesToTheLastQuestionEndsLikeEscAndLeavesTheCommandVelkora) {
  SKIP_WITHOUT_MTOOLS();
  Session session;
  CopyDemo(session.Folder(), "A:");
  TypeWholeBuild(session);
  session.Type("j");
  EXPECT_TRUE(session.Run());
  EXPECT_NE(session.Screen().find("DANN ERSTMAL TSCHÜSS..."), std::string::npos);
  EXPECT_EQ(session.ReadFile("VA004D17.DAT").substr(0, 4), "A:\r\n");
  std::vector<Key> expected;
  // The command is left as single key presses, the seven letters and then a carriage return, so it
  // would be carried out without a further key.
  for (char c : std::string("VELKORA\r")) expected.push_back(Key{static_cast<std::uint8_t>(c), 0});
  EXPECT_EQ(TakeTypeAhead(), expected);
}

TEST(BuildDriver, StoppedDisketteCreationWaitsForReturnAndGoesBackToTheMenu) {
  // The same build is run twice: once without the RETURN, to see the message and the waiting line,
  // and once with it, to see that the menu comes back.
  for (bool pressReturn : {false, true}) {
    Session session;
    CopyDemo(session.Folder(), "A:");
    std::string parameters = session.ReadFile("VA004D17.DAT");
    // Exchanging the first two characters makes C: the stored target, which the diskette creation
    // refuses. The control file is written before that point, so VELKORA.ASS is there all the
    // same.
    session.WriteFile("VA004D17.DAT", "C:" + parameters.substr(2));
    session.Type("J").Press(keys::F(3)).Type("JJ0");
    if (pressReturn) session.Press(keys::kEnter);
    EXPECT_FALSE(session.Run());
    if (!pressReturn) {
      EXPECT_EQ(session.RowTrimmed(session.CursorRow() - 1), "  Weiter mit RETURN...");
      EXPECT_NE(
          session.Screen().find("  Bitte zuerst über (F2) das Ziellaufwerk setzen (A: oder B:)."),
          std::string::npos)
          << session.Screen();
      EXPECT_TRUE(session.FileExists("VELKORA.ASS"));
    } else {
      EXPECT_NE(session.Screen().find("(F 3) = Einrichtung starten"), std::string::npos);
    }
    EXPECT_FALSE(fs::exists(session.Folder() / "diskettes"));
  }
}

TEST(BuildDriver, WarningsOfTheControlFileStayUntilReturnBeforeTheDiskettes) {
  // Menus 4 to 16 after the demo's three: each title names a file that was never converted, menu
  // 15 has three more such entries, and menu 16 is one too many. Target drive C: stops the
  // diskettes at once.
  Session session;
  CopyDemo(session.Folder(), "A:");
  std::string parameters = session.ReadFile("VA004D17.DAT");
  session.WriteFile("VA004D17.DAT", "C:" + parameters.substr(2));
  std::string menus = session.ReadFile("VELKORA.MEN");
  // 13 menus after the demo's 3 make 16. The entry of the sixteenth gets no warning of its own,
  // since the whole menu is dropped and reported by the last message instead.
  for (int m = 4; m <= 16; ++m) {
    menus += Cp("═══\r\n") + "NEU" + std::to_string(m) + "    N Neu\r\n";
    if (m == 15)
      for (const char* name : {"ALT1", "ALT2", "ALT3"})
        menus += std::string(name) + "     A Alt\r\n";
  }
  session.WriteFile("VELKORA.MEN", menus);
  RecordingKeys keys;
  // The three RETURNs are for the first page of warnings, the second page and the stopped diskette
  // creation, in that order.
  keys.Text("J").Press(keys::F(3)).Text("JJ0").Press(keys::kEnter, 3);
  EXPECT_FALSE(session.Run());

  std::vector<std::string> expected;
  // 12 titles, NEU4 to NEU15, then the 3 further entries of menu 15 and the one message about too
  // many menus: 16 lines in the order they must appear.
  for (int m = 4; m <= 15; ++m)
    expected.push_back("  WARNUNG: [NEU" + std::to_string(m) +
                       "] in [VELKORA.MEN] ist keine umgeformte Datei!");
  for (const char* name : {"ALT1", "ALT2", "ALT3"})
    expected.push_back(std::string("  WARNUNG: [") + name +
                       "] in [VELKORA.MEN] ist keine umgeformte Datei!");
  expected.push_back("  WARNUNG: mehr als 15 Menüs in [VELKORA.MEN] - die weiteren entfallen!");

  // The two pages are the screens before the first two RETURNs, after the table's choice.
  ASSERT_EQ(keys.seen.size(), 8u);
  // The keys J, F3, J, J and 0 fill seen[0] to seen[4], so the pages are seen[5] and seen[6], and
  // seen[7] is the screen before the last RETURN.
  for (int page = 0; page < 2; ++page) {
    SCOPED_TRACE("page " + std::to_string(page + 1));
    const VideoMemory& screen = keys.seen[5 + page];
    EXPECT_EQ(Trim(Cells(screen, 5)), "  Beim Schreiben von [VELKORA.ASS] fiel Folgendes auf:");
    std::size_t first = static_cast<std::size_t>(page) * 15;
    // A page takes 15 warnings, so the 16 lines split into 15 and 1. The prompt follows after one
    // row left free: row 23 on the first page, row 9 on the second.
    std::size_t count = std::min<std::size_t>(15, expected.size() - first);
    for (std::size_t i = 0; i < count; ++i)
      EXPECT_EQ(Trim(Cells(screen, 7 + static_cast<int>(i))), expected[first + i]) << i;
    EXPECT_EQ(Trim(Cells(screen, 8 + static_cast<int>(count))), "  Weiter mit RETURN...");
    // 5 * 16 + 14 = 94 is yellow on magenta, which sets the warning pages apart from the red
    // diskette frame checked after the loop.
    EXPECT_EQ(screen.At(5, 3).attribute, 5 * 16 + 14);
  }
  // Only then the diskette frame, which stops at once for target drive C:.
  EXPECT_EQ(keys.seen[7].At(5, 3).attribute, 4 * 16 + 12);
  EXPECT_NE(session.Screen().find("(F 3) = Einrichtung starten"), std::string::npos)
      << session.Screen();
}
