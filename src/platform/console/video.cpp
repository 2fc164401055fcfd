/*
 * Keeps the one text screen of the program in memory and changes it in two ways. Line output moves
 * a cursor, wraps and scrolls; the direct cell operations take a position and leave the cursor
 * alone. Changes to the screen raise the change counter, from which a display can tell that it
 * must repaint.
 */
#include "platform/console/video.h"

#include <algorithm>

#include "platform/console/machine.h"

namespace {

VideoMemory video;

bool Inside(int row, int column) {
  return row >= 1 && row <= kScreenRows && column >= 1 && column <= kScreenColumns;
}

void ScrollUp() {
  auto& cells = video.cells;
  // The target lies before the source, so copying forwards is right although the ranges overlap.
  std::copy(cells.begin() + kScreenColumns, cells.end(), cells.begin());
  std::fill(cells.end() - kScreenColumns, cells.end(), Cell{' ', video.colour});
}

void NewLine() {
  video.cursorColumn = 1;
  if (video.cursorRow >= kScreenRows) {
    ScrollUp();
    video.cursorRow = kScreenRows;
  } else {
    ++video.cursorRow;
  }
}

}  // namespace

VideoMemory& Video() {
  return video;
}

void ResetVideo() {
  // The counter survives the reset and goes on rising; restarting at 0 could match a count a
  // display has already seen.
  std::uint64_t changes = video.changes;
  video = VideoMemory{};
  video.changes = changes + 1;
}

void SetColour(int foreground, int background) {
  // Foreground in the low four bits, background in the high four: 7 on 1 gives 0x17.
  video.colour = static_cast<std::uint8_t>(((background & 0x0F) << 4) | (foreground & 0x0F));
}

void Locate(int row, int column) {
  video.cursorRow = std::clamp(row, 1, kScreenRows);
  video.cursorColumn = std::clamp(column, 1, kScreenColumns);
  ++video.changes;
}

void WriteText(std::string_view text) {
  for (char c : text) {
    // The wrap waits for the next character, so a text ending in column 80 of row 25 does not
    // scroll yet, and an EndLine after it moves down one row, not two.
    if (video.cursorColumn > kScreenColumns) NewLine();
    video.At(video.cursorRow, video.cursorColumn) =
        Cell{static_cast<std::uint8_t>(c), video.colour};
    ++video.cursorColumn;
  }
  ++video.changes;
  PumpDisplay();
}

void EndLine() {
  NewLine();
  ++video.changes;
}

void WriteLine(std::string_view text) {
  WriteText(text);
  EndLine();
}

void NextZone() {
  int column = std::min(video.cursorColumn, kScreenColumns);
  // Column 20 goes to 29 with nine blanks. From column 57 on no zone is left, so 81 stands for a
  // new line.
  int next = column < 15 ? 15 : column < 29 ? 29 : column < 43 ? 43 : column < 57 ? 57 : 81;
  if (next > kScreenColumns) {
    EndLine();
    return;
  }
  WriteText(std::string(next - column, ' '));
}

void ClearScreen() {
  video.cells.fill(Cell{' ', video.colour});
  video.cursorRow = 1;
  video.cursorColumn = 1;
  ++video.changes;
}

int CursorRow() {
  return video.cursorRow;
}
int CursorColumn() {
  return std::min(video.cursorColumn, kScreenColumns);
}

void WriteTextAttr(int row, int column, std::string_view text, int attribute) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    int c = column + static_cast<int>(i);
    if (!Inside(row, c)) continue;
    video.At(row, c) =
        Cell{static_cast<std::uint8_t>(text[i]), static_cast<std::uint8_t>(attribute)};
  }
  ++video.changes;
}

void PutText(int row, int column, std::string_view text) {
  // Clipped once to the row's cells: the conversion writes several rows per record.
  if (row >= 1 && row <= kScreenRows) {
    // Column -1 with "ABCD" gives first 1 and last 2, so C and D are shown. Attributes stay as
    // they are.
    long long first = std::max<long long>(column, 1);
    long long last =
        std::min<long long>(column + static_cast<long long>(text.size()) - 1, kScreenColumns);
    Cell* cells = &video.At(row, 1);
    for (long long c = first; c <= last; ++c)
      cells[c - 1].character =
          static_cast<std::uint8_t>(text[static_cast<std::size_t>(c - column)]);
  }
  ++video.changes;
  PumpDisplay();
}

void PutTextTabs(int row, int column, std::string_view text) {
  int c = column;
  for (char ch : text) {
    if (ch == '\t') {
      // Tab stops count from the starting column, not from the screen's edge: "AB" and a tab from
      // column 5 blank 7 to 12 and go on at 13. A tab on a stop gives eight blanks.
      do {
        if (Inside(row, c)) video.At(row, c).character = ' ';
        ++c;
      } while ((c - column) % 8 != 0);
    } else {
      if (Inside(row, c)) video.At(row, c).character = static_cast<std::uint8_t>(ch);
      ++c;
    }
  }
  ++video.changes;
  PumpDisplay();
}

std::string ReadScreenText(int row, int column, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    int c = column + i;
    // Cells off the screen read as blanks, so the result is always count characters long, or empty
    // for a count below 1.
    text += Inside(row, c) ? static_cast<char>(video.At(row, c).character) : ' ';
  }
  return text;
}

void SetCursorShape(CursorShape shape) {
  video.cursorShape = shape;
  ++video.changes;
}

CursorShape GetCursorShape() {
  return video.cursorShape;
}
