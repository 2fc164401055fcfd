#include "platform/console/frame_painter.h"

#include <term.h>

#include "platform/console/terminal_io.h"
#include "platform/text/cp437.h"

namespace {

// tputs hands out one byte at a time, with the padding the terminal asks for.
std::string* tputsTarget = nullptr;
int AppendByte(int byte) {
  tputsTarget->push_back(static_cast<char>(byte));
  return byte;
}

bool HasFlag(const char* capability) {
  return tigetflag(capability) > 0;
}

}  // namespace

bool FramePainter::SetUp() {
  cup_ = TerminalString("cup");
  hpa_ = TerminalString("hpa");
  cuf_ = TerminalString("cuf");
  cuf1_ = TerminalString("cuf1");
  cub_ = TerminalString("cub");
  cub1_ = TerminalString("cub1");
  sgr0_ = TerminalString("sgr0");
  bold_ = TerminalString("bold");
  reverse_ = TerminalString("rev");
  setaf_ = TerminalString("setaf");
  setab_ = TerminalString("setab");
  colours_ = has_colors();
  // Without msgr a move with attributes on may smear them; with am and no xenl the bottom right
  // cell scrolls the screen. ncurses knows its ways around both: it draws every frame there.
  // Bold and reverse with colours where the terminal cannot show them together (ncv) are
  // ncurses' to leave out, as are attributes the terminal has only through sgr.
  constexpr int kNoColourBoldOrReverse = 32 | 4;
  const int noColourVideo = tigetnum("ncv");
  usable_ = !cup_.empty() && !sgr0_.empty() && !bold_.empty() && !reverse_.empty() &&
            HasFlag("msgr") && (!HasFlag("am") || HasFlag("xenl")) &&
            (!colours_ || (!setaf_.empty() && !setab_.empty() &&
                           (noColourVideo <= 0 || (noColourVideo & kNoColourBoldOrReverse) == 0)));
  pairColours_.assign(static_cast<std::size_t>(colours_ ? COLOR_PAIRS : 0), std::nullopt);
  return usable_;
}

void FramePainter::NcursesDrew(int row, int column) {
  shown_.reset();
  dirty_ = false;
  cursorRow_ = ncursesRow_ = row;
  cursorColumn_ = ncursesColumn_ = column;
}

// ncurses believes the terminal to be in normal attributes with colour pair 0 after each of its
// updates, and moves the cursor from where it left it (relative moves included). The rows the
// painter wrote are thrown away from ncurses' copy of the screen, so that it writes them whole.
void FramePainter::HandBack() {
  if (!dirty_) return;
  Emit(sgr0_.c_str());
  if (colours_) {
    auto [foreground, background] = ColoursOf(0);
    Emit(tiparm(setaf_.c_str(), foreground));
    Emit(tiparm(setab_.c_str(), background));
  }
  Emit(tiparm(cup_.c_str(), ncursesRow_, ncursesColumn_));
  Flush();
  for (std::size_t row = 0; row < painted_.size(); ++row)
    if (painted_[row]) wredrawln(stdscr, static_cast<int>(row), 1);
  painted_.assign(painted_.size(), false);
  NcursesDrew(ncursesRow_, ncursesColumn_);
}

// The colours ncurses gives a pair, the cell's colours exactly as ncurses would show them.
std::pair<short, short> FramePainter::ColoursOf(short pair) {
  auto& known = pairColours_[static_cast<std::size_t>(pair)];
  if (!known) {
    short foreground = COLOR_WHITE, background = COLOR_BLACK;
    pair_content(pair, &foreground, &background);
    known = std::pair{foreground, background};
  }
  return *known;
}

void FramePainter::Emit(const char* terminalString) {
  if (terminalString == nullptr) return;
  tputsTarget = &frame_;
  tputs(terminalString, 1, AppendByte);
  tputsTarget = nullptr;
}

// Attributes that go off take a reset of all (which may reset the colours too); the colours are
// set as they change.
void FramePainter::SetStyle(CellStyle style) {
  if (!shown_ || (shown_->attributes & ~style.attributes) != 0) {
    Emit(sgr0_.c_str());
    shown_ = Shown{};
  }
  if ((style.attributes & A_BOLD) && !(shown_->attributes & A_BOLD)) Emit(bold_.c_str());
  if ((style.attributes & A_REVERSE) && !(shown_->attributes & A_REVERSE))
    Emit(reverse_.c_str());
  shown_->attributes = style.attributes;
  if (!colours_) return;
  auto [foreground, background] = ColoursOf(style.pair);
  if (shown_->foreground != foreground) Emit(tiparm(setaf_.c_str(), foreground));
  if (shown_->background != background) Emit(tiparm(setab_.c_str(), background));
  shown_->foreground = foreground;
  shown_->background = background;
}

void FramePainter::Put(int row, int column, wchar_t glyph, CellStyle style) {
  MoveCursor(row, column);
  SetStyle(style);
  AppendUtf8(frame_, static_cast<char32_t>(glyph));
  dirty_ = true;
  const auto paintedRow = static_cast<std::size_t>(row);
  if (paintedRow >= painted_.size()) painted_.resize(paintedRow + 1, false);
  painted_[paintedRow] = true;
  // At the last column the cursor waits to wrap, where terminals differ: it is placed afresh.
  cursorColumn_ = column + 1 < COLS ? column + 1 : -1;
}

// The shortest of the terminal's moves: none, a step right or left, a column on the same row,
// an absolute place.
void FramePainter::MoveCursor(int row, int column) {
  if (row == cursorRow_ && column == cursorColumn_) return;
  const std::size_t before = frame_.size();
  std::string best;
  auto consider = [&best](const char* candidate) {
    if (candidate != nullptr && (best.empty() || std::string_view(candidate).size() < best.size()))
      best = candidate;
  };
  consider(tiparm(cup_.c_str(), row, column));
  if (row == cursorRow_ && cursorColumn_ >= 0) {
    if (!hpa_.empty()) consider(tiparm(hpa_.c_str(), column));
    if (column == cursorColumn_ + 1 && !cuf1_.empty()) consider(cuf1_.c_str());
    if (column == cursorColumn_ - 1 && !cub1_.empty()) consider(cub1_.c_str());
    if (column > cursorColumn_ && !cuf_.empty())
      consider(tiparm(cuf_.c_str(), column - cursorColumn_));
    if (column < cursorColumn_ && !cub_.empty())
      consider(tiparm(cub_.c_str(), cursorColumn_ - column));
  }
  Emit(best.c_str());
  if (frame_.size() != before) dirty_ = true;
  cursorRow_ = row;
  cursorColumn_ = column;
}

void FramePainter::Append(std::string_view bytes) {
  frame_ += bytes;
  dirty_ = true;
}

void FramePainter::Flush() {
  if (frame_.empty()) return;
  WriteToTerminal(frame_);
  frame_.clear();
}
