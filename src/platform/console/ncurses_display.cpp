#include "platform/console/ncurses_display.h"

// ncursesw draws; keys are read as raw bytes from standard input and decoded by KeyDecoder (see
// terminal_input.cpp). Size changes arrive through SIGWINCH and a self-pipe that wakes the key
// wait.

#include <fcntl.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <csignal>
#include <cwchar>

#include "platform/console/terminal.h"
#include "platform/console/terminal_io.h"
#include "platform/console/terminal_state.h"
#include "platform/text/cp437.h"

using namespace terminal_state;

namespace {

// SGR mouse reports of clicks (1000) in the SGR form (1006), on and off.
constexpr const char* kMouseOn = "\x1b[?1000h\x1b[?1006h";
constexpr const char* kMouseOff = "\x1b[?1006l\x1b[?1000l";

// Sets an environment variable for a while; the old value comes back with the object.
class EnvironmentFor {
 public:
  EnvironmentFor(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~EnvironmentFor() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }
  EnvironmentFor(const EnvironmentFor&) = delete;
  EnvironmentFor& operator=(const EnvironmentFor&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

const char* Variable(const char* name) {
  return std::getenv(name);
}

// The type of the same family with 256 colours where TERM promises fewer than the terminal draws
// (see RicherTerminalType), when this machine has its description.
std::optional<std::string> RicherType() {
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') return std::nullopt;
  int error = 0;
  if (setupterm(term, STDOUT_FILENO, &error) != OK) return std::nullopt;
  int colours = tigetnum(const_cast<char*>("colors"));
  del_curterm(cur_term);
  cur_term = nullptr;
  std::optional<std::string> richer = RicherTerminalType(term, colours, Variable);
  if (!richer || setupterm(richer->c_str(), STDOUT_FILENO, &error) != OK) return std::nullopt;
  del_curterm(cur_term);
  cur_term = nullptr;
  return richer;
}

}  // namespace

bool NcursesDisplay::Open() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return false;
  if (taken) return false;  // one terminal at a time
  const bool localeSet = std::setlocale(LC_ALL, "") != nullptr;
  // Numbers are the system's own texts ("12.50"): strtod and printf must not use a German comma.
  std::setlocale(LC_NUMERIC, "C");
  // The run may want the locale's own character set (the dealer's editor works in it).
  Call(hooks.localeTaken, localeSet);
  // The glyphs need a UTF-8 character type; a terminal of today shows UTF-8 even when the locale
  // was left at "C".
  const bool localeUtf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  if (!localeUtf8) std::setlocale(LC_CTYPE, "C.UTF-8");

  if (tcgetattr(STDIN_FILENO, &savedTermios) != 0) return false;
  haveSavedTermios = true;
  if (pipe(wakePipe) != 0) {
    NoteTerminalSetupFailure("pipe()", errno);
    return false;
  }
  for (int fd : wakePipe) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  // Before ncurses starts, so that ncurses leaves SIGWINCH, SIGINT and SIGTERM to the run.
  Call(hooks.opening);
  std::optional<std::string> richer;
  {
    // ncurses takes the size of a window larger than it is to keep from LINES and COLUMNS.
    std::optional<EnvironmentFor> rowsVariable, columnsVariable;
    struct winsize size {};
    if (std::optional<winsize> tracked = TrackedSize();
        tracked && ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 &&
        (size.ws_row != tracked->ws_row || size.ws_col != tracked->ws_col)) {
      rowsVariable.emplace("LINES", std::to_string(tracked->ws_row));
      columnsVariable.emplace("COLUMNS", std::to_string(tracked->ws_col));
    }
    richer = RicherType();
    screen_ = newterm(richer ? richer->c_str() : nullptr, stdout, stdin);
  }
  if (screen_ == nullptr) return GiveUpOpening();
  // A terminal without cursor addressing (TERM=dumb) cannot show a full screen.
  if (TerminalString("cup").empty()) return GiveUpOpening();
  open_ = true;
  raw();
  noecho();
  nonl();
  typeahead(-1);  // never cut a repaint short because keys are waiting
  // Eight clean bits in, no CR/LF translation, no flow control: every key reaches the decoder.
  struct termios modes {};
  if (tcgetattr(STDIN_FILENO, &modes) == 0) {
    modes.c_iflag &= ~static_cast<tcflag_t>(ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    modes.c_cflag |= CS8;
    tcsetattr(STDIN_FILENO, TCSANOW, &modes);
    def_prog_mode();
  }

  for (int byte = 0; byte < 256; ++byte) {
    char32_t glyph = Cp437ToUnicode(static_cast<std::uint8_t>(byte));
    auto wide = static_cast<wchar_t>(glyph);
    if (byte == 0 || byte == 255 || wcwidth(wide) != 1) wide = L' ';
    glyphs_[static_cast<std::size_t>(byte)] = wide;
  }
  cursorStyle_ = TerminalString("Ss");
  enterScreen_ = RawTerminalString("smcup");
  palette_.SetUp(richer.has_value());
  painter_.SetUp();
  PrepareResetSequence();
  taken = 1;
  lastInput_ = Clock::now();
  UpdateSize();
  return true;
}

bool NcursesDisplay::GiveUpOpening() {
  if (screen_) {
    endwin();
    delscreen(screen_);
    screen_ = nullptr;
    tcsetattr(STDIN_FILENO, TCSANOW, &savedTermios);
  }
  Call(hooks.closed);
  for (int& fd : wakePipe) {
    close(fd);
    fd = -1;
  }
  return false;
}

// What a dying process writes to give the terminal back, computed now because a signal handler
// may not ask terminfo. CAN first ends any sequence that was cut off half-way.
void NcursesDisplay::PrepareResetSequence() {
  std::string reset = "\x18";
  reset += RawTerminalString("sgr0");
  reset += RawTerminalString("op");
  if (palette_.Redefines()) reset += RawTerminalString("oc");
  reset += RawTerminalString("cnorm");
  if (!cursorStyle_.empty()) {
    const char* style = tiparm(cursorStyle_.c_str(), 0);
    if (style) reset += WithoutPadding(style);
  }
  reset += RawTerminalString("rmkx");
  if (mouseOn_) reset += kMouseOff;
  // Without an alternate screen the program's picture is cleared, as at a normal end.
  reset += enterScreen_.empty() ? RawTerminalString("clear") : RawTerminalString("rmcup");
  SetResetSequence(reset);
}

// The cells around the picture in a larger window, black as the PC's border.
void NcursesDisplay::PaintMargins() {
  CellStyle style = palette_.StyleOf(0x07);
  std::array<wchar_t, 2> blank{L' ', L'\0'};
  cchar_t wide{};
  setcchar(&wide, blank.data(), style.attributes, style.pair, nullptr);
  for (int row = 0; row < LINES; ++row) {
    bool inside = row >= rowOffset_ && row < rowOffset_ + kScreenRows;
    for (int column = 0; column < COLS; ++column) {
      if (inside && column == columnOffset_) column += kScreenColumns;
      if (column < COLS) mvadd_wch(row, column, &wide);
    }
  }
}

namespace {

// Changes in at most this many rows go through the painter; more (a new screen, a scrolled text)
// through ncurses, which can scroll.
constexpr int kPaintedRows = 4;

int ChangedRows(const VideoMemory& video,
                const std::array<Cell, kScreenRows * kScreenColumns>& shown) {
  int changed = 0;
  for (int row = 0; row < kScreenRows; ++row) {
    auto begin = static_cast<std::size_t>(row * kScreenColumns);
    if (!std::equal(video.cells.begin() + begin, video.cells.begin() + begin + kScreenColumns,
                    shown.begin() + begin))
      ++changed;
  }
  return changed;
}

}  // namespace

// A new screen and large changes go through ncurses, which clears the window as the terminal
// wants it and scrolls where that pays; small changes through the painter, where the terminal
// has what it needs. ncurses' window always holds every cell, so that it can take over.
void NcursesDisplay::Paint(const VideoMemory& video) {
  const bool painted =
      !repaintAll_ && painter_.Usable() && ChangedRows(video, shown_) <= kPaintedRows;
  if (!painted) {
    painter_.HandBack();
    if (repaintAll_) {
      attrset(A_NORMAL);
      erase();
      if (rowOffset_ > 0 || columnOffset_ > 0) PaintMargins();
    }
  }
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      std::size_t index = static_cast<std::size_t>(row * kScreenColumns + column);
      const Cell& cell = video.cells[index];
      if (!repaintAll_ && cell == shown_[index]) continue;
      CellStyle style = palette_.StyleOf(cell.attribute);
      std::array<wchar_t, 2> text{glyphs_[cell.character], L'\0'};
      cchar_t wide{};
      setcchar(&wide, text.data(), style.attributes, style.pair, nullptr);
      // The bottom right cell reports an error, since the cursor cannot move on; it is set all
      // the same.
      mvadd_wch(row + rowOffset_, column + columnOffset_, &wide);
      if (painted) painter_.Put(row + rowOffset_, column + columnOffset_, text[0], style);
      shown_[index] = cell;
    }
  }
  ShowCursor(video, painted);
  shownChanges_ = video.changes;
  if (painted) {
    painter_.Flush();
    return;
  }
  repaintAll_ = false;
  wnoutrefresh(stdscr);
  doupdate();
  int row = 0, column = 0;
  getyx(stdscr, row, column);
  painter_.NcursesDrew(row, column);
}

// The system's cursor shapes: its line cursor is the terminal's own; the field editor's underline
// and a block are asked for with the cursor style request where the terminal has one.
void NcursesDisplay::ShowCursor(const VideoMemory& video, bool painted) {
  shownCursorRow_ = video.cursorRow;
  shownCursorColumn_ = video.cursorColumn;
  int column = std::min(video.cursorColumn, kScreenColumns);
  if (painted) {
    painter_.MoveCursor(video.cursorRow - 1 + rowOffset_, column - 1 + columnOffset_);
  } else {
    move(video.cursorRow - 1 + rowOffset_, column - 1 + columnOffset_);
  }
  if (shownShape_ == video.cursorShape) return;
  shownShape_ = video.cursorShape;
  if (painted) painter_.Flush();  // curs_set writes at once
  int style = 0;
  switch (video.cursorShape) {
    case CursorShape::kHidden:
      curs_set(0);
      return;
    case CursorShape::kLine:
      curs_set(1);
      style = 0;
      break;
    case CursorShape::kUnderline:
      curs_set(1);
      style = 3;
      break;
    case CursorShape::kBlock:
      curs_set(cursorStyle_.empty() ? 2 : 1);
      style = 1;
      break;
  }
  if (cursorStyle_.empty() || (style == 0 && !shapeRequested_)) return;
  if (const char* request = tiparm(cursorStyle_.c_str(), style)) {
    if (painted) {
      painter_.Append(request);
    } else {
      putp(request);
    }
    shapeRequested_ = style != 0;
  }
}

void NcursesDisplay::ShowTooSmall() {
  static constexpr const wchar_t* kMessage =
      L"Bitte das Terminal auf mindestens 80x25 Zeichen vergr\u00f6\u00dfern.";
  painter_.HandBack();
  attrset(A_NORMAL);
  erase();
  curs_set(0);
  shownShape_.reset();
  std::wstring text = kMessage;
  text += L" (jetzt " + std::to_wstring(COLS) + L"x" + std::to_wstring(LINES) + L")";
  // Where keys typed now are dropped, the keys that still act are named.
  noticeNamesKeys_ = HiddenKeysRule() == HiddenKeys::kDropped;
  if (noticeNamesKeys_) text += L" ESC, q oder Strg+C beendet das Programm.";
  // Broken between words; only a word wider than the window is cut.
  const auto width = static_cast<std::size_t>(std::max(COLS, 1));
  int row = 0;
  std::size_t at = 0;
  while (at < text.size() && row < LINES) {
    std::size_t length = std::min(width, text.size() - at);
    if (at + length < text.size()) {
      std::size_t blank = text.rfind(L' ', at + length);
      if (blank != std::wstring::npos && blank > at) length = blank - at;
    }
    mvaddnwstr(row++, 0, text.c_str() + at, static_cast<int>(length));
    at += length;
    while (at < text.size() && text[at] == L' ') ++at;
  }
  wnoutrefresh(stdscr);
  doupdate();
  int cursorRow = 0, cursorColumn = 0;
  getyx(stdscr, cursorRow, cursorColumn);
  painter_.NcursesDrew(cursorRow, cursorColumn);
}

void NcursesDisplay::UpdateSize() {
  if (std::optional<winsize> size = TrackedSize()) resizeterm(size->ws_row, size->ws_col);
  tooSmall_ = LINES < kScreenRows || COLS < kScreenColumns;
  // A size beyond what ncurses is told of is no window anyone sees whole (stty rows 3000): its
  // middle is unknown, so the picture keeps the top left corner there.
  bool centred = !tooSmall_ && LINES < kMaxTerminalRows && COLS < kMaxTerminalColumns;
  rowOffset_ = centred ? (LINES - kScreenRows) / 2 : 0;
  columnOffset_ = centred ? (COLS - kScreenColumns) / 2 : 0;
  repaintAll_ = true;
  clearok(curscr, TRUE);
  if (tooSmall_) {
    ShowTooSmall();
  } else if (video_) {
    Paint(*video_);
  }
}

// After the process was stopped or a host command had the terminal: the program's modes, the
// alternate screen and the palette again, and every cell repainted, whatever was drawn meanwhile.
// A second smcup while the alternate screen is on changes nothing.
void NcursesDisplay::TakeTerminalAgain() {
  reset_prog_mode();
  WriteToTerminal(enterScreen_);
  taken = 1;
  palette_.Define();
  shownShape_.reset();
  // Whoever had the terminal meanwhile may have turned the reports off (the way out of a stop
  // does): on again, whatever the flag says.
  mouseOn_ = false;
  if (mouseWanted_) SendMouseMode(true);
  UpdateSize();
}

// Called on every present: flags first, so that an unchanged screen costs no system call.
void NcursesDisplay::HandleWakeUps() {
  if ((!windowChanged && !continued) || wakePipe[0] < 0) return;
  char buffer[64];
  while (read(wakePipe[0], buffer, sizeof buffer) > 0) {
  }
  if (suspended_) return;  // the flags stay for Resume
  bool wasStopped = continued;
  windowChanged = 0;
  continued = 0;
  if (wasStopped) {
    TakeTerminalAgain();
  } else {
    UpdateSize();
  }
}

void NcursesDisplay::Present(const VideoMemory& video) {
  video_ = &video;
  if (!open_ || suspended_) return;
  HandleWakeUps();
  if (tooSmall_) return;
  if (!repaintAll_ && video.changes == shownChanges_ && video.cursorRow == shownCursorRow_ &&
      video.cursorColumn == shownCursorColumn_ && shownShape_ == video.cursorShape)
    return;
  Paint(video);
}

void NcursesDisplay::Beep() {
  if (open_ && !suspended_) beep();
}

void NcursesDisplay::Suspend() {
  if (!open_ || suspended_) return;
  painter_.HandBack();
  if (shapeRequested_) {
    if (const char* request = tiparm(cursorStyle_.c_str(), 0)) putp(request);
    shapeRequested_ = false;
  }
  shownShape_.reset();
  if (mouseOn_) SendMouseMode(false);  // the host program gets a terminal without mouse reports
  taken = 0;  // the child owns the terminal now; endwin has given it back
  Call(hooks.lending);
  endwin();
  Call(hooks.lent);
  suspended_ = true;
}

void NcursesDisplay::Resume() {
  if (!open_ || !suspended_) return;
  suspended_ = false;
  Call(hooks.reclaimed);
  // The child may have left the alternate screen, been stopped and continued: whatever it did,
  // everything is taken back and drawn again.
  windowChanged = 0;
  continued = 0;
  TakeTerminalAgain();
}

void NcursesDisplay::Restore() {
  if (!open_) return;
  open_ = false;
  if (!suspended_) {
    painter_.HandBack();
    if (shapeRequested_) {
      if (const char* request = tiparm(cursorStyle_.c_str(), 0)) putp(request);
    }
    curs_set(1);
    if (mouseOn_) SendMouseMode(false);
    // The alternate screen is cleared before it is left: a terminal whose window grew meanwhile
    // (tmux, xterm) pulls rows of it back onto the normal screen, where they would stand above
    // the farewell.
    if (!enterScreen_.empty()) {
      WriteToTerminal(RawTerminalString("sgr0") + RawTerminalString("clear"));
    }
    endwin();
    // Without an alternate screen the program's rows would stay above what is printed next (the
    // farewell): a clear screen, as the alternate screen leaves one.
    if (enterScreen_.empty()) {
      WriteToTerminal(RawTerminalString("clear"));
    }
  }
  delscreen(screen_);
  screen_ = nullptr;
  taken = 0;
  if (haveSavedTermios) tcsetattr(STDIN_FILENO, TCSANOW, &savedTermios);
  Call(hooks.closed);
  for (int& fd : wakePipe) {
    close(fd);
    fd = -1;
  }
}

// Mouse reports where the terminal has them (its terminfo names the mouse's key sequence, as
// xterm's, tmux's and screen's do); the sequence for a dying process follows.
void NcursesDisplay::SendMouseMode(bool on) {
  if (on && TerminalString("kmous").empty()) return;
  if (on == mouseOn_) return;
  WriteToTerminal(on ? kMouseOn : kMouseOff);
  mouseOn_ = on;
  PrepareResetSequence();
}

void NcursesDisplay::WantMouse(bool wanted) {
  mouseWanted_ = wanted;
  if (open_ && !suspended_) SendMouseMode(wanted);
}

void NcursesDisplay::RepaintAll() {
  repaintAll_ = true;
  clearok(curscr, TRUE);
}

// As the terminal's Ctrl-Z would: the whole process group stops; the run's handler gives the
// terminal back first and takes it again when the job goes on.
void NcursesDisplay::StopAsJob() {
  if (!open_ || suspended_) return;
  kill(0, SIGTSTP);
}

std::unique_ptr<TerminalDisplay> OpenTerminal() {
  auto terminal = std::make_unique<NcursesDisplay>();
  if (!terminal->Open()) return nullptr;
  return terminal;
}
