// The terminal's frames in tmux: small changes go straight to the terminal, large ones through
// ncurses. A run of small changes (a typed field, a changed row, a row changed and changed back)
// with large changes between them must leave the screen exactly as one frame of the end screen
// leaves it, in characters and colours, the rows the small changes wrote and a large one put back
// included; in a window of 80x25 and in a larger one, where the picture stands in the middle. The
// test binary is its own program in the pane: with VELKORA_PAINT_PROBE set it draws instead of
// testing.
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
  // The test may change the window's size first.
  WriteTextAttr(1, 1, "BEREIT", 0x07);
  terminal->Present(Video());
  terminal->WaitForKey();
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
  std::vector<std::string> rows;  // of the whole window
  TmuxTerminal::ColourGrid colours;
  std::pair<int, int> cursor;
};

// rowOffset: 0 in a window of 80x25; 2 in one of 100x30, where the picture starts in row 3 and
// column 11.
Shown RunProbe(const std::string& mode, const std::string& term, int rowOffset) {
  TmuxTerminal terminal;
  terminal.RunBefore(std::string("export ") + kProbe + "=" + mode);
  terminal.Start({PaneProgram{"velkora-terminal-tests",
                              {"--gtest_filter=FramePainter.*"}, "STATUS"}},
                 term);
  Shown shown;
  EXPECT_TRUE(terminal.WaitForText("BEREIT")) << terminal.Screen();
  if (rowOffset > 0) {
    terminal.Resize(100, 30);
    EXPECT_TRUE(terminal.WaitFor([&] {
      return terminal.AllRows().size() >= 3 && terminal.AllRows()[2].find("BEREIT") == 10;
    })) << terminal.Screen();
  }
  terminal.Keys("g");
  EXPECT_TRUE(terminal.WaitFor([&] {
    auto rows = terminal.AllRows();
    return rows.size() >= static_cast<std::size_t>(25 + rowOffset) &&
           rows[static_cast<std::size_t>(24 + rowOffset)].find("FERTIG25") != std::string::npos;
  })) << terminal.Screen();
  shown.rows = terminal.AllRows();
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
  for (int rowOffset : {0, 2}) {
    const int columnOffset = rowOffset == 0 ? 0 : 10;
    for (const char* term :
         {"tmux-256color", "xterm-256color", "linux", "xterm", "screen", "vt100"}) {
      const std::string where = std::string(term) + (rowOffset ? " centred" : "");
      Shown steps = RunProbe("steps", term, rowOffset);
      Shown direct = RunProbe("direct", term, rowOffset);
      ASSERT_GE(steps.rows.size(), static_cast<std::size_t>(25 + rowOffset)) << where;
      const std::string margin(static_cast<std::size_t>(columnOffset), ' ');
      EXPECT_EQ(steps.rows[4 + rowOffset], margin + RowText('a' + 1, 5)) << where;
      EXPECT_EQ(steps.rows[11 + rowOffset], margin + RowText('a', 12)) << where;
      EXPECT_EQ(steps.rows, direct.rows) << where;
      // The colours of the window's top left 80x25, which holds the rows put back; of a blank
      // only its ground shows (ncurses writes some blanks and clears others).
      for (int row = 0; row < kScreenRows; ++row)
        for (int column = 0; column < kScreenColumns; ++column) {
          auto shownColour = [&](const Shown& shown) {
            const std::string& text = shown.rows[static_cast<std::size_t>(row)];
            auto colour = shown.colours[row][column];
            auto at = static_cast<std::size_t>(column);
            if (at >= text.size() || text[at] == ' ') colour.first = -3;
            return colour;
          };
          EXPECT_EQ(shownColour(steps), shownColour(direct))
              << where << " row " << row + 1 << " column " << column + 1;
        }
      EXPECT_EQ(steps.cursor, direct.cursor) << where;
      EXPECT_EQ(steps.cursor, std::make_pair(12 + rowOffset, 30 + columnOffset)) << where;
    }
  }
}

}  // namespace
