#pragma once
// The PC's 16 text colours on the terminal at hand: the VGA colours themselves where the terminal
// lets its palette be set, the nearest of the 256-colour cube where it has one, the ANSI colours of
// the same names otherwise, and reverse and bold on a terminal without colours.
#include <curses.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

enum class ColourMode { kMonochrome, kEight, kSixteen, kXterm256 };

// A PC attribute on a terminal of 8 or 16 fixed ANSI colours (whose palette cannot be set): the
// ANSI numbers of text and ground, and bold for a bright text on 8 colours. Brown ground stays a
// dark colour (ANSI red; the ANSI "yellow" is light), and where text and ground would fall on
// the same colour or on two shades of it (white on light grey, yellow on brown), the text is black
// on a light ground and white on a dark one. A pair the PC shows in one colour stays so.
struct FixedColours {
  short foreground = 7;
  short background = 0;
  bool bold = false;
  bool operator==(const FixedColours&) const = default;
};
FixedColours FixedColoursOf(std::uint8_t attribute, int colours);

// On a terminal without colours: reverse video where the ground is lighter than the text (black
// on cyan, the reader's current line), bold for a bright text.
attr_t MonochromeAttributes(std::uint8_t attribute);

// A terminal type of the same family with 256 colours, for a TERM of the xterm, screen and tmux
// families whose terminfo promises fewer while the terminal says it draws more (COLORTERM,
// XTERM_VERSION, VTE_VERSION or KONSOLE_VERSION set, as xterm, GNOME's and KDE's terminals set
// them); none otherwise. getVariable reads the environment.
std::optional<std::string> RicherTerminalType(const std::string& term, int colours,
                                              const char* (*getVariable)(const char*));

struct CellStyle {
  short pair = 0;
  attr_t attributes = A_NORMAL;
};

class Palette {
 public:
  // After ncurses has started: chooses the mode and defines the palette. A terminal whose type
  // was raised to its 256-colour sibling (RicherTerminalType) gets the 256 colours as they are:
  // that it draws them is known, not that it lets its palette be set.
  void SetUp(bool raisedTo256 = false);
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
