#pragma once
// Video memory of the 80x25 text screen: the truth of everything the system shows. Displays only
// show it. Rows and columns are counted from 1, as the system's screens count them.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

constexpr int kScreenRows = 25;
constexpr int kScreenColumns = 80;

struct Cell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = 0x07;
  bool operator==(const Cell&) const = default;
};

enum class CursorShape { kLine, kUnderline, kBlock, kHidden };

struct VideoMemory {
  std::array<Cell, kScreenRows * kScreenColumns> cells{};
  int cursorRow = 1;
  int cursorColumn = 1;  // 81 means a wrap is pending: the next character goes to the next row
  std::uint8_t colour = 0x07;
  CursorShape cursorShape = CursorShape::kLine;
  std::uint64_t changes = 0;  // bumped by every change, so displays can tell when to repaint

  Cell& At(int row, int column) { return cells[(row - 1) * kScreenColumns + (column - 1)]; }
  const Cell& At(int row, int column) const {
    return cells[(row - 1) * kScreenColumns + (column - 1)];
  }
};

VideoMemory& Video();
void ResetVideo();

// Line output in the current colour at the cursor (teletype: wraps at column 80, a line end on
// row 25 scrolls the screen up).
void SetColour(int foreground, int background);
void Locate(int row, int column);
void WriteText(std::string_view text);
void EndLine();
void WriteLine(std::string_view text);  // WriteText then EndLine
void NextZone();                        // blanks up to the next print zone (1, 15, 29, 43, 57)
void ClearScreen();
int CursorRow();
int CursorColumn();

// Direct cell operations of the toolkit: the cursor and the current colour stay as they are,
// nothing scrolls, and cells beyond column 80 are dropped.
void WriteTextAttr(int row, int column, std::string_view text, int attribute);
void PutText(int row, int column, std::string_view text);
void PutTextTabs(int row, int column, std::string_view text);
std::string ReadScreenText(int row, int column, int count);

void SetCursorShape(CursorShape shape);
CursorShape GetCursorShape();
