// The terminal's frames in tmux: small changes go straight to the terminal, large ones through
// ncurses. A run of small changes (a typed field, a changed row, a row changed and changed back)
// with large changes between them must leave the screen exactly as one frame of the end screen
// leaves it, in characters and colours, the rows the small changes wrote and a large one put back
// included. The test binary is its own program in the pane: with VELKORA_PAINT_PROBE set it draws
// instead of testing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/console/video.h"
#include "platform/session/terminal_run.h"
#include "tmux_harness.h"

namespace {

constexpr const char* kProbe = "VELKORA_PAINT_PROBE";

// A row of 80 characters and no blanks at the end, so that every cell is written.
std::string RowText(char letter, int row) {
  std::string text = "Zeile " + std::to_string(row) + " ";
  while (text.size() < 80) text += letter;
  return text;
}

int Attribute(int screen, int row) {
  return (row * 7 + screen * 29 + 3) & 0xFF;
}

// Screen 0 is the first, 1 the end; the end screen keeps rows 5 and 12 of the first.
void DrawScreen(int screen) {
  for (int row = 1; row <= kScreenRows; ++row) {
    int from = (row == 5 || row == 12) ? 0 : screen;
    WriteTextAttr(row, 1, RowText(static_cast<char>('a' + from * 2 + row % 2), row),
                  Attribute(from, row));
  }
  Locate(12, 30);
}

void Probe(const std::string& mode) {
  auto terminal = OpenRunTerminal();
  ASSERT_TRUE(terminal);
  SetCursorShape(CursorShape::kUnderline);
  if (mode == "steps") {
    DrawScreen(0);
    terminal->Present(Video());
    WriteTextAttr(5, 10, "GEAENDERT", 0x4E);
    terminal->Present(Video());
    for (int i = 0; i < 20; ++i) {
      WriteTextAttr(12, 30 + i, std::string(1, static_cast<char>('A' + i)), 0x5E);
      Locate(12, 31 + i);
      terminal->Present(Video());
    }
    WriteTextAttr(25, 70, "\xCD\xCD\xCD", 0x8F);  // box characters, a bright background
    terminal->Present(Video());
    // The large change: the changed rows 5 and 12 are put back as they were first.
    DrawScreen(1);
    terminal->Present(Video());
    // Small changes after it, one row changed and changed back, one left.
    WriteTextAttr(3, 1, "X", 0x70);
    terminal->Present(Video());
    WriteTextAttr(3, 1, RowText('c', 3).substr(0, 1), Attribute(1, 3));
    terminal->Present(Video());
  } else {
    DrawScreen(1);
  }
  WriteTextAttr(25, 1, "FERTIG", 0x1F);
  Locate(12, 30);
  terminal->Present(Video());
  terminal->WaitForKey();
  terminal->Restore();
}

struct Shown {
  std::vector<std::string> rows;
  TmuxTerminal::ColourGrid colours;
  std::pair<int, int> cursor;
};

Shown RunProbe(const std::string& mode, const std::string& term) {
  TmuxTerminal terminal;
  terminal.RunBefore(std::string("export ") + kProbe + "=" + mode);
  terminal.Start({PaneProgram{"velkora-terminal-tests",
                              {"--gtest_filter=FramePainter.*"}, "STATUS"}},
                 term);
  Shown shown;
  EXPECT_TRUE(terminal.WaitForText("FERTIG25")) << terminal.Screen();
  shown.rows = terminal.Rows();
  shown.colours = terminal.Colours();
  shown.cursor = terminal.Cursor();
  terminal.Keys("q");
  EXPECT_TRUE(terminal.WaitForEnd()) << terminal.Screen();
  EXPECT_EQ(terminal.ExitStatus(), 0) << mode << " " << term;
  return shown;
}

TEST(FramePainter, SmallAndLargeChangesLeaveTheScreenAsOneFrameOfItDoes) {
  if (const char* mode = std::getenv(kProbe)) {
    Probe(mode);
    return;
  }
  SKIP_WITHOUT_TMUX();
  for (const char* term : {"tmux-256color", "xterm-256color", "linux", "xterm"}) {
    Shown steps = RunProbe("steps", term);
    Shown direct = RunProbe("direct", term);
    ASSERT_EQ(steps.rows.size(), 25u) << term;
    EXPECT_EQ(steps.rows[4], RowText('a' + 1, 5)) << term;
    EXPECT_EQ(steps.rows[11], RowText('a', 12)) << term;
    EXPECT_EQ(steps.rows, direct.rows) << term;
    for (int row = 0; row < kScreenRows; ++row)
      for (int column = 0; column < kScreenColumns; ++column)
        EXPECT_EQ(steps.colours[row][column], direct.colours[row][column])
            << term << " row " << row + 1 << " column " << column + 1;
    EXPECT_EQ(steps.cursor, direct.cursor) << term;
    EXPECT_EQ(steps.cursor, std::make_pair(12, 30)) << term;
  }
}

}  // namespace
