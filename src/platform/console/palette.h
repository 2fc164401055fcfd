#pragma once
// The PC's 16 text colours on the terminal at hand: the VGA colours themselves where the terminal
// lets its palette be set, the nearest of the 256-colour cube where it has one, the ANSI colours of
// the same names otherwise, and reverse and bold on a terminal without colours.
#include <curses.h>

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

enum class ColourMode { kMonochrome, kEight, kSixteen, kXterm256 };

struct CellStyle {
  short pair = 0;
  attr_t attributes = A_NORMAL;
};

class Palette {
 public:
  // After ncurses has started: chooses the mode and defines the palette.
  void SetUp();
  // Sets the terminal's palette again (after a host program had the terminal).
  void Define();
  // Whether the terminal's own palette was changed, to be put back at the end.
  bool Redefines() const { return redefine_; }
  // The attribute byte is background * 16 + foreground; bit 7 is a bright background, not blink.
  CellStyle StyleOf(std::uint8_t attribute);

 private:
  short PairFor(short foreground, short background);

  ColourMode mode_ = ColourMode::kMonochrome;
  bool redefine_ = false;
  std::array<short, 16> colourIndex_{};
  std::array<std::optional<CellStyle>, 256> styles_{};
  std::vector<std::pair<int, short>> pairs_;  // (foreground * 256 + background, pair number)
};
