#pragma once
// Small changes (a typed character, a moved cursor, a new line of help) written straight to the
// terminal with its terminfo strings, through ncurses' own tputs and tiparm. ncurses ends every
// update with the attributes put back to normal, so that a character typed into a coloured field
// cost its colours twice (some 45 bytes); here the attributes and the cursor stay as the last
// frame left them, and a typed character costs about one byte. ncurses still draws new screens
// and large changes (it clears as the terminal wants and scrolls where it pays): before it writes
// again, the painter puts the attributes and the cursor back as ncurses left them, and has it
// redraw the rows it painted, whose contents ncurses no longer knows.
#include <curses.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/console/palette.h"

class FramePainter {
 public:
  // After ncurses has started its colours: whether this terminal has what the painter needs
  // (cursor addressing, a reset of the attributes, safe moves with attributes on, no lost
  // character at the right margin, and the ANSI colour strings where there are colours).
  bool SetUp();
  bool Usable() const { return usable_; }

  // ncurses has just drawn and left the cursor at (row, column), counted from 0, and the
  // attributes at normal.
  void NcursesDrew(int row, int column);
  // Before ncurses writes to the terminal again (a whole screen, a message, the end of curses
  // mode): the attributes and the cursor as ncurses last left them.
  void HandBack();

  // One cell of the terminal, counted from 0, in the style the palette gives its attribute.
  void Put(int row, int column, wchar_t glyph, CellStyle style);
  void MoveCursor(int row, int column);
  // A terminal string of the caller's (a cursor style request) in the frame's order.
  void Append(std::string_view bytes);
  // Writes what the frame holds.
  void Flush();

 private:
  struct Shown {
    attr_t attributes = A_NORMAL;
    short foreground = -1, background = -1;
  };
  void SetStyle(CellStyle style);
  std::pair<short, short> ColoursOf(short pair);
  void Emit(const char* terminalString);

  bool usable_ = false;
  bool colours_ = false;
  std::string cup_, hpa_, cuf_, cuf1_, cub_, cub1_, sgr0_, bold_, reverse_, setaf_, setab_;

  std::string frame_;
  bool dirty_ = false;  // something was written since ncurses last drew
  std::optional<Shown> shown_;  // the attributes on the terminal; unknown after ncurses drew
  int cursorRow_ = -1, cursorColumn_ = -1;  // -1: unknown
  int ncursesRow_ = 0, ncursesColumn_ = 0;  // where ncurses believes the cursor to be
  std::vector<std::optional<std::pair<short, short>>> pairColours_;
  std::vector<bool> painted_;  // the terminal's rows painted since ncurses last drew
};
