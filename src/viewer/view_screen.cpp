/*
 * Draws boxes and marked text into the cells of the video screen and builds the viewer's message
 * boxes from them. FillBox, DrawBox and WriteMarked all go through PutCell, which clips at the
 * screen's edges and counts each change. The dialogs draw their box first, then wait in WaitKey
 * and read the outcome from the shared KeyResult and AnswerKey, so these hold the last key after a
 * dialog returns.
 */
#include "viewer/view_screen.h"

#include <algorithm>
#include <array>

#include "platform/console/machine.h"
#include "platform/text/cp437.h"
#include "platform/console/video.h"
#include "ui/screen.h"

namespace {

// Corners, top, bottom and sides of the frame shapes 1 to 9, as the title-logo editor shows them.
struct FrameShape {
  const char* topLeft;
  const char* top;
  const char* topRight;
  const char* left;
  const char* right;
  const char* bottomLeft;
  const char* bottom;
  const char* bottomRight;
};

// The index is the shape number, with blanks at 0 for no frame; a new shape also needs the clamp
// in DrawBox raised.
constexpr std::array<FrameShape, 10> kFrameShapes{{
    {" ", " ", " ", " ", " ", " ", " ", " "},
    {"┌", "─", "┐", "│", "│", "└", "─", "┘"},
    {"╔", "═", "╗", "║", "║", "╚", "═", "╝"},
    {"╓", "─", "╖", "║", "║", "╙", "─", "╜"},
    {"╒", "═", "╕", "│", "│", "╘", "═", "╛"},
    {"█", "▀", "█", "█", "█", "█", "▄", "█"},
    {"░", "░", "░", "░", "░", "░", "░", "░"},
    {"_", "_", "_", " ", " ", "_", "_", "_"},
    {"╓", "─", "┐", "║", "│", "╚", "═", "╛"},
    {"┌", "─", "╖", "│", "║", "╘", "═", "╝"},
}};

// Rows and columns count from 1. A cell off the screen is dropped without raising the change
// count.
void PutCell(int row, int column, char character, int attribute) {
  if (row < 1 || row > kScreenRows || column < 1 || column > kScreenColumns) return;
  Cell& cell = Video().At(row, column);
  cell.character = static_cast<std::uint8_t>(character);
  cell.attribute = static_cast<std::uint8_t>(attribute);
  ++Video().changes;
}

// Keeps only the first byte, which suffices because each table entry is a single character.
char Glyph(const char* utf8) {
  return Utf8ToCp437(utf8)[0];
}

}  // namespace

void FillBox(int row, int column, int height, int width, char character, int attribute) {
  for (int r = row; r < row + height; ++r)
    for (int c = column; c < column + width; ++c) PutCell(r, c, character, attribute);
}

void DrawBox(int row, int column, int height, int width, int shape, int frameAttribute,
             int insideAttribute) {
  // Clamping keeps the table index valid: -1 becomes 0 and 12 becomes 9.
  const FrameShape& frame = kFrameShapes[static_cast<std::size_t>(std::clamp(shape, 0, 9))];
  // Both are the last cells inside the box: row 3 with height 8 ends at row 10.
  int bottom = row + height - 1, right = column + width - 1;
  // Clears the whole rectangle first; the frame is then drawn over its border.
  FillBox(row, column, height, width, ' ', insideAttribute);
  for (int c = column + 1; c < right; ++c) {
    PutCell(row, c, Glyph(frame.top), frameAttribute);
    PutCell(bottom, c, Glyph(frame.bottom), frameAttribute);
  }
  for (int r = row + 1; r < bottom; ++r) {
    PutCell(r, column, Glyph(frame.left), frameAttribute);
    PutCell(r, right, Glyph(frame.right), frameAttribute);
  }
  PutCell(row, column, Glyph(frame.topLeft), frameAttribute);
  PutCell(row, right, Glyph(frame.topRight), frameAttribute);
  PutCell(bottom, column, Glyph(frame.bottomLeft), frameAttribute);
  PutCell(bottom, right, Glyph(frame.bottomRight), frameAttribute);
}

// Each "@" switches the colour and takes no cell: "@A@NG" writes three cells, only the A in
// hotkeyAttribute. A mark left open colours the rest, and a literal "@" cannot be written.
// Characters clipped at the edge still count in the result.
int WriteMarked(int row, int column, std::string_view text, int attribute, int hotkeyAttribute) {
  bool marked = false;
  int written = 0;
  for (char c : text) {
    if (c == '@') {
      marked = !marked;
      continue;
    }
    PutCell(row, column + written, c, marked ? hotkeyAttribute : attribute);
    ++written;
  }
  return written;
}

std::string WithoutMarks(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != '@') out += c;
  return out;
}

namespace {

// The box of ShowMessage and AskYesNo: the lines centred in a double frame.
void DrawMessageBox(std::vector<std::string> shown) {
  std::size_t widest = 0;
  for (std::string& line : shown) {
    // The cut keeps the box at 78 columns or less; shown is a copy, so the caller's lines stay
    // whole.
    if (line.size() > 72) line.resize(72);
    widest = std::max(widest, line.size());
  }
  // Frame and two blanks on either side, hence the text offset of 3 below.
  int width = static_cast<int>(widest) + 6;
  int height = static_cast<int>(shown.size()) + 2;
  // On 25 rows, three lines give height 5 and start at row 11; the lower limit keeps the top of a
  // very tall box visible.
  int row = std::max(1, (kScreenRows - height) / 2 + 1);
  int column = (kScreenColumns - width) / 2 + 1;
  DrawBox(row, column, height, width, 2, kMessageAttribute, kMessageAttribute);
  for (std::size_t i = 0; i < shown.size(); ++i)
    WriteTextAttr(row + 1 + static_cast<int>(i), column + 3, shown[i], kMessageAttribute);
}

}  // namespace

bool AskYesNo(const std::string& question) {
  DrawMessageBox({question, "", "J = ja      N = nein"});
  WaitKey("JjNn\x1b");
  // Both cases of the letters are passed to WaitKey, but the answer is compared as a capital; N
  // and ESC alike give false.
  return AnswerKey == "J";
}

bool AskToEndViewer() {
  return AskYesNo("Den Katalog verlassen? (J/N)");
}

// Judges the key already in KeyResult and reads none itself; on false the key is still the
// caller's to handle.
bool DoTerminalKey() {
  if (KeyResult == "\x0c") {
    RepaintAll();
  } else if (KeyResult == "\x1a") {
    StopAsJob();
  } else {
    return false;
  }
  return true;
}

void ShowMessage(const std::vector<std::string>& lines) {
  // At most 19 lines of text, so that the box with its frame and the key hint fits the screen.
  std::vector<std::string> shown(
      lines.begin(),
      lines.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(lines.size(), 19)));
  // With the blank line and the hint, 19 lines become 21, and the frame makes 23 rows.
  shown.push_back("");
  shown.push_back("Weiter mit beliebiger Taste"_cp);
  DrawMessageBox(shown);
  // Any key or a click goes on; a turn of the wheel does not.
  do WaitKey("");
  // The mouse event matters only when the key was a mouse report; otherwise an old wheel turn
  // would hold back an ordinary key.
  while (KeyResult == ExtendedKeyText(keys::kMouseScan) &&
         LastMouseEvent().kind != MouseEvent::Kind::kClick);
}
