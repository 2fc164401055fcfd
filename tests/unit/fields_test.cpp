// The line editor and the field operations, driven by scripted keys on the headless screen.
#include "ui/fields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/console/video.h"
#include "ui/screen.h"
#include "recording_keys.h"
#include "session.h"

namespace {

using keys::Char;
using keys::Extended;

// The field stands clear of the screen's edges, so the cells at column 19 and just behind the
// field can be checked for stray writes.
constexpr int kRow = 10;
constexpr int kColumn = 20;
// A control key's character is its letter's place in the alphabet: Y is 25, U is 21.
const Key kCtrlY = Char(25);
const Key kCtrlU = Char(21);
const Key kLeft = Extended(keys::kLeft);
const Key kRight = Extended(keys::kRight);
const Key kCtrlLeft = Extended(keys::kCtrlLeft);
const Key kCtrlRight = Extended(keys::kCtrlRight);
const Key kHome = Extended(keys::kHome);
const Key kEnd = Extended(keys::kEnd);
const Key kIns = Extended(keys::kInsert);
const Key kDel = Extended(keys::kDelete);

// Spells a script out for failure messages. A key with a character goes through Show, so control
// codes stay readable; a key whose character is 0 is named by its scan code, as in <0,75>.
std::string Describe(const std::vector<Key>& script) {
  std::string text;
  for (Key key : script)
    text += key.character ? "'" + Show(std::string(1, static_cast<char>(key.character))) + "' "
                          : "<0," + std::to_string(key.scan) + "> ";
  return text;
}

// One run of LineEdit. The length of start is the width of the field, because LineEdit is given no
// width of its own, so result must have the same length.
struct EditCase {
  std::string start;
  std::vector<Key> script;  // RETURN follows
  std::string result;
  // Counted from 0 at the field's first cell.
  int cursor;  // p before the RETURN
};

// Edits start with LineEdit at (kRow, kColumn) after the keys, RETURN ending it.
TEST(LineEdit, FollowsTheKeyTable) {
  const Key x = Char('x'), y = Char('y'), z = Char('z');
  // The cursor starts behind the last non-blank, or on the last cell if the field is full. For
  // "ABCDEF  " with Left and x it starts at 6, moves to 5, and x pushes F along: "ABCDExF ",
  // cursor 6. With End, x, y, z the x lands in cell 6 and y in cell 7; the cursor cannot go
  // further, so z replaces y and the result is "ABCDEFxz", cursor 7.
  const EditCase cases[] = {
      // The first-key rule: a character blanks the field first; any other key keeps it.
      {"ABCDEF  ", {}, "ABCDEF  ", 6},
      {"ABCDEF  ", {x}, "x       ", 1},
      {"ABCDEF  ", {x, y}, "xy      ", 2},
      {"ABCDEF  ", {kLeft, x}, "ABCDExF ", 6},
      {"ABCDEF  ", {Extended(keys::kF1), x}, "ABCDEFx ", 7},
      {"ABCDEF  ", {Extended(keys::kUp), Extended(keys::kPageDown), x}, "ABCDEFx ", 7},
      {"        ", {x}, "x       ", 1},
      {"        ", {}, "        ", 0},
      {"A", {Char('b')}, "b", 0},
      {"A", {Char('b'), Char('c')}, "c", 0},
      // Insert on and off; the last cell takes every further character.
      {"ABCDEF  ", {kHome, x}, "xABCDEF ", 1},
      {"ABCDEFGH", {kHome, x}, "xABCDEFG", 1},
      {"ABCDEF  ", {kHome, kIns, x, y}, "xyCDEF  ", 2},
      {"ABCDEF  ", {kHome, kIns, x, kIns, y}, "xyBCDEF ", 2},
      {"ABCDEF  ", {kEnd, x, y, z}, "ABCDEFxz", 7},
      {"ABCDEF  ", {kEnd, kIns, x, y, z}, "ABCDEFxz", 7},
      // Cursor moves.
      {"ABCDEFGH", {}, "ABCDEFGH", 7},
      {"ABCDEFGH", {kEnd}, "ABCDEFGH", 7},
      {"ABCDEF  ", {kHome, kEnd}, "ABCDEF  ", 6},
      {"AB", {kRight, kRight, kRight}, "AB", 1},
      {"AB", {kHome, kLeft}, "AB", 0},
      {"ONE TWO THREE   ", {kCtrlLeft}, "ONE TWO THREE   ", 8},
      {"ONE TWO THREE   ", {kCtrlLeft, kCtrlLeft}, "ONE TWO THREE   ", 4},
      {"ONE TWO THREE   ", {kCtrlLeft, kCtrlLeft, kCtrlLeft, kCtrlLeft}, "ONE TWO THREE   ", 0},
      {"ONE TWO THREE   ", {kLeft, kLeft, kCtrlLeft}, "ONE TWO THREE   ", 8},
      {"  ONE TWO       ", {kCtrlLeft, kCtrlLeft, kCtrlLeft}, "  ONE TWO       ", 0},
      {"ONE TWO THREE   ", {kHome, kCtrlRight}, "ONE TWO THREE   ", 4},
      {"ONE TWO THREE   ", {kHome, kCtrlRight, kCtrlRight, kCtrlRight}, "ONE TWO THREE   ", 13},
      {"ONE TWO THREE   ", {kHome, kRight, kCtrlRight}, "ONE TWO THREE   ", 4},
      {"AB CDEFG", {kHome, kCtrlRight, kCtrlRight}, "AB CDEFG", 7},
      // Deleting, clearing, restoring.
      {"ABCDEF  ", {kHome, kDel}, "BCDEF   ", 0},
      {"ABCDEFGH", {kHome, kRight, kDel}, "ACDEFGH ", 1},
      {"ABCDEF  ", {Char(8)}, "ABCDE   ", 5},
      {"ABCDEF  ", {kHome, Char(8)}, "ABCDEF  ", 0},
      {"ABCDEF  ", {kCtrlY}, "        ", 0},
      {"ABCDEF  ", {kCtrlY, x}, "x       ", 1},
      {"ABCDEF  ", {kLeft, x, y, kCtrlU}, "ABCDEF  ", 0},
      {"ABCDEF  ", {kCtrlY, kCtrlU}, "ABCDEF  ", 0},
      // Control characters and characters typed by their code are stored.
      {"ABCDEF  ", {keys::kTab}, "\t       ", 1},
      {"ABCDEF  ",
       {kLeft, Char(26)},
       "ABCDE\x1a"
       "F ",
       6},
      {"ABCDEF  ", {Char(255), Char(127)}, "\xff\x7f      ", 2},
  };
  for (const EditCase& c : cases) {
    Session s;
    RecordingKeys keys;
    for (Key key : c.script) keys.Press(key);
    keys.Press(keys::kEnter);
    std::string value = c.start;
    // The text is painted beforehand because the editor takes the field's colour from its first
    // cell.
    WriteTextAttr(kRow, kColumn, value, 0x7F);
    LineEdit(kRow, kColumn, value);
    std::string where = "start '" + c.start + "' keys " + Describe(c.script);
    EXPECT_EQ(Show(value), Show(c.result)) << where;
    // The recorder keeps one picture of the screen for each key read, so the last one shows the
    // cursor as RETURN was awaited. It can't be read after the call, when LineEdit has put the
    // cursor back where it was.
    EXPECT_EQ(keys.seen.back().cursorColumn, kColumn + c.cursor) << where;
    EXPECT_EQ(keys.seen.back().cursorRow, kRow) << where;
    // The last column is inclusive, hence the minus 1. Screen and returned string must agree, or
    // the user would see something other than what is stored.
    EXPECT_EQ(
        Show(RawCells(Video(), kRow, kColumn, kColumn + static_cast<int>(c.start.size()) - 1)),
        Show(c.result))
        << where;
    EXPECT_EQ(LastKey(), 13) << where;
  }
}

TEST(LineEdit, PaintsTheFieldInTheColourOfItsFirstCellWithAnUnderlineCursor) {
  Session s;
  RecordingKeys keys;
  keys.Text("ab").Press(keys::kEscape);
  SetCursorShape(CursorShape::kBlock);
  // The two neighbours get a colour and characters of their own, so that a write beyond either end
  // of the field would show.
  WriteTextAttr(kRow, kColumn - 1, "[", 0x1E);
  WriteTextAttr(kRow, kColumn, "WXYZ", 0x4E);
  // Repaints cells 2 to 4 in another colour. Only the first cell keeps 0x4E, so finding 0x4E in
  // all four afterwards proves which cell the colour came from.
  WriteTextAttr(kRow, kColumn + 1, "XYZ", 0x70);
  WriteTextAttr(kRow, kColumn + 4, "]", 0x1E);
  Locate(3, 7);
  std::string value = "WXYZ";
  LineEdit(kRow, kColumn, value);

  EXPECT_EQ(value, "ab  ");  // ESC keeps what was typed
  EXPECT_EQ(LastKey(), 27);
  for (const VideoMemory& seen : keys.seen) EXPECT_EQ(seen.cursorShape, CursorShape::kUnderline);
  EXPECT_EQ(Cells(Video(), kRow, kColumn - 1, kColumn + 4), "[ab  ]");
  for (int column = kColumn; column < kColumn + 4; ++column)
    EXPECT_EQ(s.Attribute(kRow, column), 0x4E) << "column " << column;
  EXPECT_EQ(s.Attribute(kRow, kColumn - 1), 0x1E);
  EXPECT_EQ(s.Attribute(kRow, kColumn + 4), 0x1E);
  // The cursor's shape and place are given back.
  EXPECT_EQ(GetCursorShape(), CursorShape::kBlock);
  EXPECT_EQ(s.CursorRow(), 3);
  EXPECT_EQ(s.CursorColumn(), 7);
}

// The script has no RETURN or ESC, so reading a third key throws ScriptEnded out of the editor.
// The shape must be restored on that way out too, not just on a normal return.
TEST(LineEdit, GivesBackTheCursorShapeWhenTheKeysRunOut) {
  Session s;
  s.Type("ab");
  // Any shape but the editor's own underline will do here; with underline the last check would
  // pass even if nothing were restored.
  SetCursorShape(CursorShape::kHidden);
  std::string value = "    ";
  EXPECT_THROW(LineEdit(kRow, kColumn, value), ScriptEnded);
  EXPECT_EQ(GetCursorShape(), CursorShape::kHidden);
}

// An empty string leaves no cell for a character or for the cursor. The letters and the Left key
// must be swallowed without touching the string, and RETURN still ends the edit.
TEST(LineEdit, AFieldOfNoWidthStillWaitsForReturnAndStoresNothing) {
  Session s;
  s.Type("abc").Press(Extended(keys::kLeft)).Press(keys::kEnter);
  std::string value;
  LineEdit(kRow, kColumn, value);
  EXPECT_EQ(value, "");
  EXPECT_EQ(LastKey(), 13);
}

TEST(ShowField, PadsOrCutsStoresBackAndLeavesYellowOnBrown) {
  struct Case {
    std::string value;
    int width;
    std::string shown;
  } cases[] = {{"AB", 5, "AB   "}, {"ABCDEFG", 4, "ABCD"}, {"", 3, "   "}, {"ABC", 0, ""}};
  // Taken by copy, since ShowField writes the padded or cut text back into the value it is given.
  for (Case c : cases) {
    Session s;
    // Starts from a colour other than yellow on brown, so the later check on 0x6E shows that
    // ShowField set it.
    SetColour(1, 2);
    ShowField(kRow, kColumn, c.width, c.value);
    EXPECT_EQ(c.value, c.shown) << "width " << c.width;
    // With width 0 the last column lies one before the first, and the expected text is empty.
    EXPECT_EQ(Cells(Video(), kRow, kColumn, kColumn + c.width - 1), c.shown) << "width " << c.width;
    for (int column = kColumn; column < kColumn + c.width; ++column)
      EXPECT_EQ(s.Attribute(kRow, column), 0x7F) << "width " << c.width << " column " << column;
    // The high digit is the background and the low one the foreground: 6 is brown, 14 (E) is
    // yellow.
    EXPECT_EQ(Video().colour, 0x6E);
    EXPECT_EQ(s.CursorRow(), kRow + 1);
    EXPECT_EQ(s.CursorColumn(), 1);
  }
}

// EditField on a width-8 field at (kRow, kColumn).
struct FieldRun {
  std::string value;
  int beeps;
  // Entry i is the screen just before key i of the script takes effect.
  std::vector<VideoMemory> seen;
};

// Runs one scripted EditField and hands back copies of what the checks need, because the session
// and the key recorder end with this function. The script must hold enough RETURN or ESC keys to
// finish, one more for an edit that is repeated.
FieldRun RunEditField(std::string value, const std::vector<Key>& script, int width = 8) {
  Session s;
  RecordingKeys keys;
  for (Key key : script) keys.Press(key);
  SetColour(14, 6);
  EditField(kRow, kColumn, width, value);
  return {value, s.Beeps(), keys.seen};
}

TEST(EditField, MarksTheFieldWithArrowsWhileEditingAndWithBracketsAfter) {
  Session s;
  RecordingKeys keys;
  keys.Text("x").Press(keys::kEnter);
  std::string value = "ABCDEF";
  EditField(kRow, kColumn, 8, value);

  // Stops the test here if the count is wrong, as the pictures are indexed below.
  ASSERT_EQ(keys.seen.size(), 2u);
  const VideoMemory& first = keys.seen[0];
  // Columns 19 to 28: a marker, the eight cells of the field, a marker. The markers lie outside
  // the field, so a caller has to leave a free cell on both sides.
  EXPECT_EQ(Cells(first, kRow, kColumn - 1, kColumn + 8), "►ABCDEF  ◄");
  EXPECT_EQ(first.At(kRow, kColumn - 1).attribute, 0x60);
  EXPECT_EQ(first.At(kRow, kColumn + 8).attribute, 0x60);
  EXPECT_EQ(first.At(kRow, kColumn).attribute, 0x7F);
  EXPECT_EQ(first.cursorColumn, kColumn + 6);  // behind the word
  EXPECT_EQ(Cells(keys.seen[1], kRow, kColumn, kColumn + 7), "x       ");

  // The value loses its trailing blanks, while the screen keeps the field at its full width.
  EXPECT_EQ(value, "x");
  EXPECT_EQ(Cells(Video(), kRow, kColumn - 1, kColumn + 8), ">x       <");
  EXPECT_EQ(s.Attribute(kRow, kColumn - 1), 0x6E);
  EXPECT_EQ(s.Attribute(kRow, kColumn + 8), 0x6E);
  EXPECT_EQ(s.Attribute(kRow, kColumn + 1), 0x7F);
  EXPECT_EQ(Video().colour, 0x6E);
  EXPECT_EQ(s.CursorRow(), kRow + 1);
  EXPECT_EQ(s.CursorColumn(), 1);
  EXPECT_EQ(s.Beeps(), 0);
}

TEST(EditField, ReturnsTheTextWithoutTrailingBlanks) {
  struct Case {
    std::string start;
    std::vector<Key> script;
    std::string result;
  } cases[] = {
      {"ABCDEF", {Char('x'), keys::kEnter}, "x"},
      {"ABCDEF", {kLeft, Char('x'), keys::kEnter}, "ABCDExF"},
      {"ABCDEF", {kCtrlY, keys::kEnter}, ""},
      {"ABCDEF", {Char('a'), Char('b'), keys::kEscape}, "ab"},
      {"ABCDEF", {Char('a'), Char('b'), keys::kEnter}, "ab"},
      {"  AB", {keys::kEnter}, "  AB"},
      {"ABCDEFGHIJK", {keys::kEnter}, "ABCDEFGH"},
      {"", {keys::kEnter}, ""},
  };
  // Leading blanks survive, as in "  AB", and text longer than the field is cut: eleven letters
  // come back as the first eight, without a beep.
  for (const auto& c : cases) {
    FieldRun run = RunEditField(c.start, c.script);
    EXPECT_EQ(run.value, c.result) << "start '" << c.start << "' keys " << Describe(c.script);
    EXPECT_EQ(run.beeps, 0) << "start '" << c.start << "' keys " << Describe(c.script);
  }
}

// A tab, character 26, the bar and character 255 are accepted while typing and dropped only when
// the edit ends. EditField then beeps once and opens the field again, so these scripts need a
// second RETURN. With "A|B" the first RETURN leads to "AB" being shown, and the second accepts it.
TEST(EditField, FilteredCharactersBeepAndTheCleanedTextIsEditedAgain) {
  struct Case {
    std::string start;
    std::vector<Key> script;
    std::string shownAgain;  // the field at the start of the second edit
    std::string result;
  } cases[] = {
      {"",
       {Char('a'), Char('b'), keys::kTab, Char('c'), keys::kEnter, keys::kEnter},
       "abc     ",
       "abc"},
      {"", {Char('a'), Char(26), keys::kEnter, keys::kEnter}, "a       ", "a"},
      {"A|B", {keys::kEnter, keys::kEnter}, "AB      ", "AB"},
      {"A\xff"
       "B",
       {keys::kEnter, keys::kEnter},
       "AB      ",
       "AB"},
      // The second edit has its own first-key rule.
      {"", {Char('a'), keys::kTab, keys::kEnter, Char('z'), keys::kEnter}, "a       ", "z"},
  };
  for (const auto& c : cases) {
    FieldRun run = RunEditField(c.start, c.script);
    std::string where = "start '" + Show(c.start) + "' keys " + Describe(c.script);
    EXPECT_EQ(run.value, c.result) << where;
    EXPECT_EQ(run.beeps, 1) << where;
    // The first key of the second edit sees the cleaned text.
    std::size_t secondEdit = 0;
    // Finds the key after the first RETURN. In the first case RETURN is key 4, so picture 5 is the
    // first one of the second edit.
    for (std::size_t i = 0; i < c.script.size(); ++i)
      if (c.script[i] == keys::kEnter) {
        secondEdit = i + 1;
        break;
      }
    ASSERT_LT(secondEdit, run.seen.size()) << where;
    EXPECT_EQ(Cells(run.seen[secondEdit], kRow, kColumn, kColumn + 7), c.shownAgain) << where;
    EXPECT_EQ(Cells(run.seen[secondEdit], kRow, kColumn - 1, kColumn - 1), "►") << where;
  }
}

// A comma counts as the decimal point, and a second one ends the number: "1,5,5" gives 1.50. Text
// without a number is a valid 0.00. Amounts outside 0 to 99.99 are clamped, with a beep and
// CostValid 0. The limit applies before rounding: 99.995 is flagged although 99.99 is stored,
// while 12.345 merely rounds to 12.35.
TEST(FormatCost, StoresFiveCharactersAndFlagsClampedAmounts) {
  struct Case {
    std::string typed;
    std::string stored;
    int valid;
    int beeps;
  } cases[] = {
      {"2,5", " 2.50", 1, 0},    {"123", "99.99", 0, 1},    {"-3", " 0.00", 0, 1},
      {"abc", " 0.00", 1, 0},    {"", " 0.00", 1, 0},       {"99.99", "99.99", 1, 0},
      {"99.995", "99.99", 0, 1}, {"12.345", "12.35", 1, 0}, {" 7", " 7.00", 1, 0},
      {"1,5,5", " 1.50", 1, 0},  {"0.004", " 0.00", 1, 0},  {"-0", " 0.00", 1, 0},
  };
  for (const Case& c : cases) {
    Session s;
    std::string value = c.typed;
    // Neither 0 nor 1, so a call that left CostValid alone would fail in both kinds of case.
    CostValid = 7;
    FormatCost(kRow, kColumn, value);
    EXPECT_EQ(value, c.stored) << "typed '" << c.typed << "'";
    EXPECT_EQ(CostValid, c.valid) << "typed '" << c.typed << "'";
    EXPECT_EQ(s.Beeps(), c.beeps) << "typed '" << c.typed << "'";
    EXPECT_EQ(Cells(Video(), kRow, kColumn, kColumn + 4), c.stored) << "typed '" << c.typed << "'";
    EXPECT_EQ(s.Attribute(kRow, kColumn), 0x7F);
    EXPECT_EQ(Video().colour, 0x6E);
  }
}

// A character code page 437 lacks, typed into a field, stands in it as its stand-in when the
// whole of that fits; else a beep, and nothing is stored.
TEST(LineEdit, ACharacterCodePage437LacksTakesItsStandInWhenTheWholeFits) {
  // The field of 18 cells shows the limit. The text ends at cell 14; after one blank the cursor is
  // at 15 and EUR just fills cells 15 to 17. After two blanks only two cells are left, so it is
  // refused whole. A refused first key does not blank the field either: "AB" stays.
  struct Case {
    std::string start;
    std::vector<Key> before;  // keys before the stand-in key
    std::string standIn;
    std::string result;
    int beeps;
  } cases[] = {
      {"Alle Preise in    ", {}, "EUR", "EUR               ", 0},  // the first key blanks it
      {"Alle Preise in    ", {kEnd}, "EUR", "Alle Preise inEUR ", 0},
      {"Alle Preise in    ", {kEnd, Char(' ')}, "EUR", "Alle Preise in EUR", 0},
      {"Alle Preise in    ", {kEnd, Char(' '), Char(' ')}, "EUR", "Alle Preise in    ", 1},
      {"Seite 1 2       ", {kEnd, kLeft}, "-", "Seite 1 -2      ", 0},
      // Inserting would push text out of the field's end; overwriting does not.
      {"ABCDEFGH", {kHome}, "EUR", "ABCDEFGH", 1},
      {"ABCDEFGH", {kHome, kIns}, "EUR", "EURDEFGH", 0},
      {"AB", {}, "EUR", "AB", 1},
  };
  for (const Case& c : cases) {
    Session s;
    RecordingKeys keys;
    for (Key key : c.before) keys.Press(key);
    keys.TypeStandIn(c.standIn);
    keys.Press(keys::kEnter);
    std::string value = c.start;
    WriteTextAttr(kRow, kColumn, value, 0x7F);
    LineEdit(kRow, kColumn, value);
    EXPECT_EQ(Show(value), Show(c.result)) << c.start << " + " << c.standIn;
    EXPECT_EQ(s.Beeps(), c.beeps) << c.start << " + " << c.standIn;
  }
}

TEST(WaitKey, APromptForOneKeyStillBeepsAtAStandInKey) {
  Session s;
  RecordingKeys keys;
  keys.TypeStandIn("EUR");
  keys.Press(Char('j'));
  WaitKey("JNjn");
  EXPECT_EQ(AnswerKey, "J");
  EXPECT_EQ(s.Beeps(), 1);
}

}  // namespace
