// F2: the target drive and the editor command, driven with scripted keys.
#include <gtest/gtest.h>

#include <string>

#include "editors/settings_screen.h"
#include "platform/console/keyboard.h"
#include "recording_keys.h"
#include "session.h"
#include "parameter_set/parameters.h"

namespace {

// Screen rows and columns count from 1. Both fields start in the same column; the drive is one
// cell wide, the editor command eight.
constexpr int kDriveRow = 5;
constexpr int kEditorRow = 7;
constexpr int kFieldColumn = 34;

// The first lines of the parameter file, split at CR LF.
std::string ParameterFileLine(const Session& s, int line) {
  std::string bytes = s.ReadFile("VA004D17.DAT");
  std::size_t start = 0;
  for (int i = 1; i < line; ++i) {
    start = bytes.find("\r\n", start);
    if (start == std::string::npos) return "<missing>";
    start += 2;
  }
  // If the last line has no CR LF, find returns npos and the huge length makes substr take the
  // rest of the file.
  return bytes.substr(start, bytes.find("\r\n", start) - start);
}

TEST(Settings, ShowsBothLabelsAndTheFieldsInWhiteOnGrey) {
  Session s;
  TargetDrive = "B:";
  EditorCommand = "EDIT";
  RecordingKeys keys;
  keys.Press(keys::kEnter, 2);
  EditSettings();

  // seen[n] holds the screen as it was when key n was asked for, counted from 0, so seen[0] shows
  // the drive field before any input and seen[1] the editor field.
  const VideoMemory& drive = keys.seen[0];
  EXPECT_EQ(Trim(Cells(drive, 5)), "  Ziel-Diskettenlaufwerk (A/B) : B");
  EXPECT_EQ(Trim(Cells(drive, 6)), "");
  EXPECT_EQ(Trim(Cells(drive, 7)), "  Editor für Parameter-Dateien :");
  EXPECT_EQ(drive.At(kDriveRow, 1).attribute, 0x6E);
  EXPECT_EQ(drive.At(kDriveRow, kFieldColumn).attribute, 0x7F);
  EXPECT_EQ(drive.At(kDriveRow, kFieldColumn + 1).attribute, 0x6E);  // one cell wide
  EXPECT_EQ(drive.cursorColumn, kFieldColumn);
  EXPECT_EQ(drive.cursorShape, CursorShape::kUnderline);

  const VideoMemory& editor = keys.seen[1];
  EXPECT_EQ(Cells(editor, kEditorRow, kFieldColumn - 1, kFieldColumn + 8), " EDIT     ");
  for (int column = kFieldColumn; column < kFieldColumn + 8; ++column)
    EXPECT_EQ(editor.At(kEditorRow, column).attribute, 0x7F) << "column " << column;
  EXPECT_EQ(editor.At(kEditorRow, kFieldColumn + 8).attribute, 0x6E);
  // The cursor starts behind the text, four cells in for EDIT. In the drive field it stays on the
  // single cell.
  EXPECT_EQ(editor.cursorColumn, kFieldColumn + 4);
  // No arrows and no brackets: the fields are edited with the line editor alone.
  EXPECT_EQ(Cells(Video(), kDriveRow, kFieldColumn - 1, kFieldColumn + 1), " B ");

  EXPECT_EQ(TargetDrive, "B:");
  EXPECT_EQ(EditorCommand, "EDIT");
  EXPECT_EQ(s.Beeps(), 0);
}

TEST(Settings, TakesOnlyADriveLetterAOrB) {
  struct Case {
    std::string start;
    std::string typed;  // each character then RETURN; the editor field gets RETURN
    std::string drive;
    int beeps;
  } cases[] = {
      {"B:", "a", "A:", 0},  {"A:", "b", "B:", 0},   {"B:", "A", "A:", 0},
      {"A:", "cb", "B:", 1}, {"A:", " xb", "B:", 2}, {"A:", "1a", "A:", 1},
  };
  for (const auto& c : cases) {
    Session s;
    TargetDrive = c.start;
    RecordingKeys keys;
    // Each letter gets its own RETURN and so is a separate try: for " xb" the blank and the x are
    // refused with a beep each, and b is stored as "B:".
    for (char typed : c.typed)
      keys.Press(keys::Char(static_cast<std::uint8_t>(typed))).Press(keys::kEnter);
    keys.Press(keys::kEnter);
    EditSettings();
    EXPECT_EQ(TargetDrive, c.drive) << "typed '" << c.typed << "'";
    EXPECT_EQ(s.Beeps(), c.beeps) << "typed '" << c.typed << "'";
  }
}

TEST(Settings, ARefusedLetterStaysShownAndIsEditedAgain) {
  Session s;
  TargetDrive = "A:";
  RecordingKeys keys;
  // The second RETURN sends the unchanged C again and is refused as well, hence two beeps. The b
  // typed afterwards replaces it.
  keys.Text("c").Press(keys::kEnter).Press(keys::Extended(keys::kLeft)).Press(keys::kEnter);
  keys.Text("b").Press(keys::kEnter).Press(keys::kEnter);
  EditSettings();
  ASSERT_GE(keys.seen.size(), 4u);
  EXPECT_EQ(Cells(keys.seen[2], kDriveRow, kFieldColumn, kFieldColumn), "C");  // after the beep
  EXPECT_EQ(Cells(keys.seen[3], kDriveRow, kFieldColumn, kFieldColumn), "C");  // Left kept it
  EXPECT_EQ(TargetDrive, "B:");
  EXPECT_EQ(s.Beeps(), 2);
}

TEST(Settings, AnEmptyDriveShowsOneBlankAndReturnAloneIsRefused) {
  Session s;
  TargetDrive = "";
  RecordingKeys keys;
  // The first RETURN meets an empty drive and beeps; the last one belongs to the editor field.
  keys.Press(keys::kEnter).Text("a").Press(keys::kEnter).Press(keys::kEnter);
  EditSettings();
  EXPECT_EQ(Cells(keys.seen[0], kDriveRow, kFieldColumn, kFieldColumn), " ");
  EXPECT_EQ(keys.seen[0].At(kDriveRow, kFieldColumn).attribute, 0x7F);
  EXPECT_EQ(TargetDrive, "A:");
  EXPECT_EQ(s.Beeps(), 1);
}

TEST(Settings, TheEditorCommandIsStoredInCapitalsWithoutTrailingBlanks) {
  // The first character typed replaces the old text, but after a cursor key typing inserts: Left
  // from the end of NANO, then x, gives NANXO. In a full field each further character overwrites
  // the eighth cell, so "emacsclient" ends as EMACSCLT. Key 25 empties the field. Leading blanks
  // stay. The literal "\x8e" is kept apart from "D" because D is a hex digit and would join the
  // escape.
  struct Case {
    std::string start;
    std::vector<Key> script;  // RETURN follows
    std::string command;
    int beeps;
  } cases[] = {
      {"EDIT", {}, "EDIT", 0},
      {"EDIT", {Key{'n', 0}, Key{'a', 0}, Key{'n', 0}, Key{'o', 0}}, "NANO", 0},
      {"",
       {Key{'e', 0}, Key{'m', 0}, Key{'a', 0}, Key{'c', 0}, Key{'s', 0}, Key{'c', 0}, Key{'l', 0},
        Key{'i', 0}, Key{'e', 0}, Key{'n', 0}, Key{'t', 0}},
       "EMACSCLT",
       0},
      {"NANO", {keys::Extended(keys::kLeft), Key{'x', 0}}, "NANXO", 0},
      {"NANO", {Key{25, 0}}, "", 0},
      {"VERYLONGNAME", {}, "VERYLONG", 0},
      {"nano", {}, "NANO", 0},
      {"EDIT",
       {Key{0x84, 0}, Key{'d', 0}},
       "\x8e"
       "D",
       0},  // ä in capitals
      {"", {Key{' ', 0}, Key{'v', 0}, Key{'i', 0}}, " VI", 0},
  };
  for (const auto& c : cases) {
    Session s;
    TargetDrive = "A:";
    EditorCommand = c.start;
    RecordingKeys keys;
    // Passes the drive field, which accepts RETURN because it already holds a valid drive.
    keys.Press(keys::kEnter);
    for (Key key : c.script) keys.Press(key);
    keys.Press(keys::kEnter);
    EditSettings();
    EXPECT_EQ(Show(EditorCommand), Show(c.command)) << "start '" << c.start << "'";
    EXPECT_EQ(s.Beeps(), c.beeps) << "start '" << c.start << "'";
  }
}

TEST(Settings, ControlCharactersAreKeptOutOfTheEditorCommand) {
  // Ctrl+Z in the command would end the parameter file early at the next start.
  Session s;
  TargetDrive = "A:";
  RecordingKeys keys;
  // Ctrl+Z and Tab do enter the field; RETURN takes them out, beeps and edits the rest again, so a
  // second RETURN is needed.
  keys.Press(keys::kEnter).Text("ed").Press(keys::Char(26)).Press(keys::kTab).Text("it");
  keys.Press(keys::kEnter);
  keys.Press(keys::kEnter);  // the cleaned text, edited again
  EditSettings();
  EXPECT_EQ(EditorCommand, "EDIT");
  EXPECT_EQ(s.Beeps(), 1);
  ASSERT_EQ(keys.seen.size(), 9u);
  // The ninth key is that second RETURN. The text is still in small letters here, as capitals are
  // made only when it is stored.
  EXPECT_EQ(Cells(keys.seen[8], kEditorRow, kFieldColumn, kFieldColumn + 7), "edit    ");
}

TEST(Settings, TheNewCommandShowsInTheMainMenuAndIsSavedAtTheEnd) {
  Session s;
  s.WriteFile("VA004D17.DAT", "B:\r\nEDIT\r\n");
  RecordingKeys keys;
  keys.Text("j").Press(keys::F(2)).Text("a").Press(keys::kEnter).Text("nano").Press(keys::kEnter);
  keys.Press(keys::kEscape);
  EXPECT_TRUE(s.Run());
  // The last key is Escape, so the last recorded screen is the main menu drawn after the settings
  // were left.
  EXPECT_EQ(Trim(Cells(keys.seen.back(), 10)),
            "              (F 6) = VELKORA.MEN -Rubriken-/Dateienmenü /Editor: NANO");
  EXPECT_EQ(ParameterFileLine(s, 1), "A:");
  EXPECT_EQ(ParameterFileLine(s, 2), "NANO");
}

TEST(Settings, AClearedCommandLeavesTheMenuRowEndingAfterEditor) {
  Session s;
  s.WriteFile("VA004D17.DAT", "B:\r\nEDIT\r\n");
  // Key 25 empties the command. No Escape follows, so the keys run out in the main menu and Run
  // returns false.
  s.Type("j").Press(keys::F(2)).Press(keys::kEnter).Press(keys::Char(25)).Press(keys::kEnter);
  EXPECT_FALSE(s.Run());  // waiting in the main menu again
  EXPECT_EQ(s.RowTrimmed(10), "              (F 6) = VELKORA.MEN -Rubriken-/Dateienmenü /Editor:");
  EXPECT_EQ(EditorCommand, "");
  EXPECT_EQ(TargetDrive, "B:");
}

}  // namespace
