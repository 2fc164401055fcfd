#include "platform/console/terminal.h"

// ncursesw draws; keys are read as raw bytes from standard input and decoded by KeyDecoder, so
// that Esc arrives at once and every terminal's sequences are known. Size changes arrive through
// SIGWINCH and a self-pipe that wakes the key wait.

#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/text/cp437.h"
#include "platform/session/host_editor.h"
#include "platform/host/host_process.h"
#include "platform/console/key_decoder.h"
#include "platform/session/recovery.h"

namespace {

// The most rows and columns ncurses is told of. It keeps several copies of the whole window at
// some 80 bytes a cell: a window set to thousands of rows and columns (stty rows 3000 cols 3000)
// took 744 MB, ten thousand would take gigabytes, while every screen uses the top left 80x25.
constexpr unsigned short kMaxRows = 512, kMaxColumns = 1024;

// The window's size as ncurses is to keep it; nothing when the terminal does not say.
std::optional<winsize> TrackedSize() {
  struct winsize size {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0)
    return std::nullopt;
  size.ws_row = std::min(size.ws_row, kMaxRows);
  size.ws_col = std::min(size.ws_col, kMaxColumns);
  return size;
}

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

using Clock = std::chrono::steady_clock;

// A lone Esc is a key when nothing follows it within this time; terminals send a sequence at once.
constexpr int kEscapeDelayMs = 25;

// ---- State the signal handlers use: plain data, set up before the handlers are installed.

volatile std::sig_atomic_t terminalTaken = 0;
volatile std::sig_atomic_t windowChanged = 0;
volatile std::sig_atomic_t continued = 0;  // SIGCONT came: take the terminal again, repaint
volatile std::sig_atomic_t childHasTerminal = 0;
// An ending signal that came while a host program had the terminal (the dealer's editor under
// F6): that program is ended first and what it saved is taken over; the run ends as the signal
// would at the next key wait.
volatile std::sig_atomic_t deferredSignal = 0;
int wakePipe[2] = {-1, -1};
std::array<char, 512> resetSequence{};
std::size_t resetLength = 0;
struct termios savedTermios {};
bool haveSavedTermios = false;

// Every signal whose default is to end the process. These end a session from outside (a closed
// window, kill, a timer): the run's unsaved parameter set goes to the recovery file first.
constexpr std::array kSessionEndingSignals{
    SIGTERM, SIGHUP,    SIGINT,  SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2,
    SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,   SIGPWR,  SIGSTKFLT,
};
// These are faults of the program itself, whose memory can no longer be trusted: only the
// terminal is given back.
constexpr std::array kFaultSignals{SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGSYS, SIGTRAP};
// The real-time signals end the process too; their numbers are known at run time only.
std::vector<int> EndingSignals() {
  std::vector<int> signals(kSessionEndingSignals.begin(), kSessionEndingSignals.end());
  signals.insert(signals.end(), kFaultSignals.begin(), kFaultSignals.end());
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
  return signals;
}
bool EndsSession(int signal) {
  for (int fault : kFaultSignals)
    if (signal == fault) return false;
  return true;
}
std::array<struct sigaction, NSIG> previousActions{};
struct sigaction previousWindowAction {};
struct sigaction previousStopAction {};
struct sigaction previousContinueAction {};

// Async-signal-safe: only write(2) and tcsetattr(3).
void RestoreFromSignal() {
  if (!terminalTaken) return;
  terminalTaken = 0;
  std::size_t done = 0;
  while (done < resetLength) {
    ssize_t written = write(STDOUT_FILENO, resetSequence.data() + done, resetLength - done);
    if (written <= 0) break;
    done += static_cast<std::size_t>(written);
  }
  if (haveSavedTermios) tcsetattr(STDIN_FILENO, TCSANOW, &savedTermios);
}

// Ends the process as the signal would have, after the terminal is given back. The parameter file
// is not touched; what the run had not saved goes to the recovery file.
void EndAsSignal(int signal) {
  CleanUpHostFromSignal();  // a child may hold the terminal: it ends first
  RestoreFromSignal();
  if (EndsSession(signal)) WriteRecoveryFromSignal();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void OnEndingSignal(int signal) {
  if (EndsSession(signal) && (childHasTerminal || deferredSignal != 0)) {
    // A closed window sends SIGHUP twice (the kernel, then the shell): the end is under way.
    if (deferredSignal != 0) return;
    deferredSignal = signal;
    EndHostChildrenFromSignal();
    return;
  }
  EndAsSignal(signal);
}

void EndOnDeferredSignal() {
  if (deferredSignal != 0) EndAsSignal(deferredSignal);
}

void WakeUp() {
  char byte = 'w';
  if (wakePipe[1] >= 0 && write(wakePipe[1], &byte, 1) < 0) {
    // A full pipe already holds a wake-up.
  }
}

void OnWindowChange(int) {
  int saved = errno;
  windowChanged = 1;
  WakeUp();
  errno = saved;
}

// SIGTSTP (kill -TSTP, or an editor's Ctrl+Z that stops its whole process group): the terminal is
// given back before the process stops, unless a host command has it, and taken again on SIGCONT.
// Our own handler also keeps ncurses from installing its one, which repaints the program's screen
// over a stopped child's as soon as the job goes on.
void OnStop(int) {
  int saved = errno;
  if (!childHasTerminal) RestoreFromSignal();
  struct sigaction standard {};
  sigemptyset(&standard.sa_mask);
  standard.sa_handler = SIG_DFL;
  struct sigaction ours {};
  sigaction(SIGTSTP, &standard, &ours);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  raise(SIGTSTP);
  // Stopped here until SIGCONT; in an orphaned process group the stop is dropped and we go on at
  // once. Either way the terminal is taken again.
  sigaction(SIGTSTP, &ours, nullptr);
  continued = 1;
  WakeUp();
  errno = saved;
}

void OnContinue(int) {
  int saved = errno;
  continued = 1;
  WakeUp();
  errno = saved;
}

void InstallSignalHandlers() {
  struct sigaction action {};
  // A second signal waits until the first has given the terminal back and written its file.
  sigfillset(&action.sa_mask);
  action.sa_handler = OnEndingSignal;
  for (int signal : EndingSignals()) sigaction(signal, &action, &previousActions[signal]);
  struct sigaction window {};
  sigemptyset(&window.sa_mask);
  window.sa_handler = OnWindowChange;
  window.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &window, &previousWindowAction);
  struct sigaction stop {};
  sigemptyset(&stop.sa_mask);
  stop.sa_handler = OnStop;
  stop.sa_flags = SA_RESTART;
  sigaction(SIGTSTP, &stop, &previousStopAction);
  struct sigaction resume {};
  sigemptyset(&resume.sa_mask);
  resume.sa_handler = OnContinue;
  resume.sa_flags = SA_RESTART;
  sigaction(SIGCONT, &resume, &previousContinueAction);
}

// While a host command has the terminal, Ctrl+C and Ctrl+\ are meant for it, not for us: like
// system(3) we outlive them. A handler rather than SIG_IGN, so that the child gets the default.
void OnInterruptWhileAway(int) {}

void SetInterruptHandler(void (*handler)(int)) {
  struct sigaction action {};
  sigfillset(&action.sa_mask);
  action.sa_handler = handler;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGQUIT, &action, nullptr);
}

void RemoveSignalHandlers() {
  for (int signal : EndingSignals()) sigaction(signal, &previousActions[signal], nullptr);
  sigaction(SIGWINCH, &previousWindowAction, nullptr);
  sigaction(SIGTSTP, &previousStopAction, nullptr);
  sigaction(SIGCONT, &previousContinueAction, nullptr);
}

// ---- Colours

struct Rgb {
  int red, green, blue;
};

// The VGA text palette in PC order.
constexpr std::array<Rgb, 16> kVgaPalette{{
    {0, 0, 0},
    {0, 0, 170},
    {0, 170, 0},
    {0, 170, 170},
    {170, 0, 0},
    {170, 0, 170},
    {170, 85, 0},
    {170, 170, 170},
    {85, 85, 85},
    {85, 85, 255},
    {85, 255, 85},
    {85, 255, 255},
    {255, 85, 85},
    {255, 85, 255},
    {255, 255, 85},
    {255, 255, 255},
}};

// PC colour 0-7 to the ANSI colour of the same name (the PC counts blue first, ANSI red).
constexpr std::array<short, 8> kAnsiOfPc{0, 4, 2, 6, 1, 5, 3, 7};

Rgb Xterm256Colour(int index) {
  if (index < 232) {
    constexpr std::array<int, 6> kLevels{0, 95, 135, 175, 215, 255};
    int cube = index - 16;
    return {kLevels[static_cast<std::size_t>(cube / 36)],
            kLevels[static_cast<std::size_t>(cube / 6 % 6)],
            kLevels[static_cast<std::size_t>(cube % 6)]};
  }
  int grey = 8 + 10 * (index - 232);
  return {grey, grey, grey};
}

// The xterm-256 colour nearest to an RGB value, from the cube and the grey ramp (16-255: the
// first 16 are the user's own palette and may be anything).
short NearestXterm256(Rgb wanted) {
  short best = 16;
  int bestDistance = 1 << 30;
  for (int index = 16; index < 256; ++index) {
    Rgb c = Xterm256Colour(index);
    int distance = (c.red - wanted.red) * (c.red - wanted.red) +
                   (c.green - wanted.green) * (c.green - wanted.green) +
                   (c.blue - wanted.blue) * (c.blue - wanted.blue);
    if (distance < bestDistance) {
      bestDistance = distance;
      best = static_cast<short>(index);
    }
  }
  return best;
}

enum class ColourMode { kMonochrome, kEight, kSixteen, kXterm256 };

struct CellStyle {
  short pair = 0;
  attr_t attributes = A_NORMAL;
};

// ---- The terminal

std::string TerminalString(const char* capability) {
  char* value = tigetstr(capability);
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return "";
  return value;
}

// Straight to the terminal, past ncurses and stdio, which may hold output back while ncurses is
// out of curses mode.
void WriteToTerminal(const std::string& bytes) {
  std::fflush(stdout);
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t written = write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) break;
    done += static_cast<std::size_t>(written);
  }
}

class Terminal final : public TerminalDisplay {
 public:
  Terminal() = default;
  ~Terminal() override { Restore(); }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  bool Open();
  void Present(const VideoMemory& video) override;
  void Beep() override;
  void Suspend() override;
  void Resume() override;
  void HoldHostScreen(std::string_view cp437Notice) override;
  void Restore() override;
  Key WaitForKey() override;
  bool PollKey(Key& key) override;
  void WaitUntilScreenSeen() override;

 private:
  void SetUpColours();
  void DefinePalette();
  void PrepareResetSequence();
  CellStyle StyleOf(std::uint8_t attribute);
  short PairFor(short foreground, short background);
  void Paint(const VideoMemory& video);
  void ShowCursor(const VideoMemory& video);
  void ShowTooSmall();
  void UpdateSize();
  void TakeTerminalAgain();
  void HandleWakeUps();
  void ReadInput(int timeoutMs);
  std::optional<Key> TakeKey();

  SCREEN* screen_ = nullptr;
  bool open_ = false;
  bool suspended_ = false;
  bool tooSmall_ = false;
  bool repaintAll_ = true;
  const VideoMemory* video_ = nullptr;

  std::array<Cell, kScreenRows * kScreenColumns> shown_{};
  std::uint64_t shownChanges_ = 0;
  int shownCursorRow_ = 0;
  int shownCursorColumn_ = 0;
  std::optional<CursorShape> shownShape_;
  bool shapeRequested_ = false;  // a cursor style was sent: put the terminal's own back at the end

  std::array<wchar_t, 256> glyphs_{};
  ColourMode colourMode_ = ColourMode::kMonochrome;
  bool redefinePalette_ = false;
  std::array<short, 16> colourIndex_{};
  std::array<std::optional<CellStyle>, 256> styles_{};
  std::vector<std::pair<int, short>> pairs_;  // (foreground * 256 + background, pair number)
  std::string cursorStyle_;  // Ss, the cursor style request, when the terminal has it
  std::string enterScreen_;  // smcup, the alternate screen; empty on the Linux console

  KeyDecoder decoder_;
  Clock::time_point lastInput_{};
};

bool Terminal::Open() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return false;
  if (terminalTaken) return false;  // one terminal at a time
  const bool localeSet = std::setlocale(LC_ALL, "") != nullptr;
  // Numbers are the system's own texts ("12.50"): strtod and printf must not use a German comma.
  std::setlocale(LC_NUMERIC, "C");
  // The dealer's editor works in the locale's character set, not in the one forced below.
  ChooseEditorCharset(localeSet);
  // The glyphs need a UTF-8 character type; a terminal of today shows UTF-8 even when the locale
  // was left at "C".
  const bool localeUtf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  if (!localeUtf8) std::setlocale(LC_CTYPE, "C.UTF-8");

  if (tcgetattr(STDIN_FILENO, &savedTermios) != 0) return false;
  haveSavedTermios = true;
  if (pipe(wakePipe) != 0) return false;
  for (int fd : wakePipe) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  // Installed before ncurses starts, so that ncurses leaves SIGWINCH, SIGINT and SIGTERM to us.
  InstallSignalHandlers();

  auto giveUp = [this] {
    if (screen_) {
      endwin();
      delscreen(screen_);
      screen_ = nullptr;
      tcsetattr(STDIN_FILENO, TCSANOW, &savedTermios);
    }
    RemoveSignalHandlers();
    for (int& fd : wakePipe) {
      close(fd);
      fd = -1;
    }
    return false;
  };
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
    screen_ = newterm(nullptr, stdout, stdin);
  }
  if (screen_ == nullptr) return giveUp();
  // A terminal without cursor addressing (TERM=dumb) cannot show a full screen.
  if (TerminalString("cup").empty()) return giveUp();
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
  enterScreen_ = TerminalString("smcup");
  SetUpColours();
  PrepareResetSequence();
  terminalTaken = 1;
  lastInput_ = Clock::now();
  UpdateSize();
  return true;
}

void Terminal::SetUpColours() {
  if (!has_colors() || start_color() == ERR) return;
  int colours = COLORS;
  bool canChange = can_change_color();
  for (int pc = 0; pc < 16; ++pc) {
    auto ansi = static_cast<short>(kAnsiOfPc[static_cast<std::size_t>(pc & 7)] + (pc & 8));
    colourIndex_[static_cast<std::size_t>(pc)] = ansi;
  }
  if (colours >= 16 && canChange) {
    colourMode_ = ColourMode::kSixteen;
    redefinePalette_ = true;
  } else if (colours >= 256) {
    colourMode_ = ColourMode::kXterm256;
    for (std::size_t pc = 0; pc < 16; ++pc) colourIndex_[pc] = NearestXterm256(kVgaPalette[pc]);
  } else if (colours >= 16) {
    colourMode_ = ColourMode::kSixteen;
  } else if (colours >= 8) {
    colourMode_ = ColourMode::kEight;
    redefinePalette_ = canChange;
  }
  DefinePalette();
}

// On a terminal that lets us, the ANSI colours become the VGA ones (brown, not olive). ncurses
// puts the user's palette back when it ends.
void Terminal::DefinePalette() {
  if (!redefinePalette_) return;
  int count = colourMode_ == ColourMode::kEight ? 8 : 16;
  for (int pc = 0; pc < count; ++pc) {
    const Rgb& rgb = kVgaPalette[static_cast<std::size_t>(pc)];
    init_color(colourIndex_[static_cast<std::size_t>(pc)], static_cast<short>(rgb.red * 1000 / 255),
               static_cast<short>(rgb.green * 1000 / 255),
               static_cast<short>(rgb.blue * 1000 / 255));
  }
}

// What a dying process writes to give the terminal back, computed now because a signal handler
// may not ask terminfo. CAN first ends any sequence that was cut off half-way.
void Terminal::PrepareResetSequence() {
  std::string reset = "\x18";
  reset += TerminalString("sgr0");
  reset += TerminalString("op");
  if (redefinePalette_) reset += TerminalString("oc");
  reset += TerminalString("cnorm");
  if (!cursorStyle_.empty()) {
    const char* style = tiparm(cursorStyle_.c_str(), 0);
    if (style) reset += style;
  }
  reset += TerminalString("rmkx");
  reset += TerminalString("rmcup");
  resetLength = std::min(reset.size(), resetSequence.size());
  std::memcpy(resetSequence.data(), reset.data(), resetLength);
}

short Terminal::PairFor(short foreground, short background) {
  int key = foreground * 256 + background;
  for (const auto& [known, pair] : pairs_)
    if (known == key) return pair;
  auto pair = static_cast<short>(pairs_.size() + 1);
  if (pair < COLOR_PAIRS && init_pair(pair, foreground, background) != ERR) {
    pairs_.emplace_back(key, pair);
    return pair;
  }
  // Out of pairs (an 8-colour terminal has 63 for 64 combinations): the background matters most.
  for (const auto& [known, existing] : pairs_)
    if (known % 256 == background) return existing;
  return pairs_.empty() ? 0 : pairs_.front().second;
}

// The attribute byte is background * 16 + foreground; bit 7 is a bright background, not blink.
CellStyle Terminal::StyleOf(std::uint8_t attribute) {
  auto& cached = styles_[attribute];
  if (cached) return *cached;
  int foreground = attribute & 0x0F;
  int background = attribute >> 4;
  CellStyle style;
  switch (colourMode_) {
    case ColourMode::kMonochrome:
      if (background == 7 || background >= 8) style.attributes |= A_REVERSE;
      if (foreground >= 8) style.attributes |= A_BOLD;
      break;
    case ColourMode::kEight:
      style.pair = PairFor(colourIndex_[static_cast<std::size_t>(foreground & 7)],
                           colourIndex_[static_cast<std::size_t>(background & 7)]);
      if (foreground >= 8) style.attributes |= A_BOLD;
      break;
    case ColourMode::kSixteen:
    case ColourMode::kXterm256:
      style.pair = PairFor(colourIndex_[static_cast<std::size_t>(foreground)],
                           colourIndex_[static_cast<std::size_t>(background)]);
      break;
  }
  cached = style;
  return style;
}

void Terminal::Paint(const VideoMemory& video) {
  if (repaintAll_) {
    attrset(A_NORMAL);
    erase();
  }
  for (int row = 0; row < kScreenRows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      std::size_t index = static_cast<std::size_t>(row * kScreenColumns + column);
      const Cell& cell = video.cells[index];
      if (!repaintAll_ && cell == shown_[index]) continue;
      CellStyle style = StyleOf(cell.attribute);
      std::array<wchar_t, 2> text{glyphs_[cell.character], L'\0'};
      cchar_t wide{};
      setcchar(&wide, text.data(), style.attributes, style.pair, nullptr);
      // The bottom right cell reports an error, since the cursor cannot move on; it is set all
      // the same.
      mvadd_wch(row, column, &wide);
      shown_[index] = cell;
    }
  }
  ShowCursor(video);
  repaintAll_ = false;
  shownChanges_ = video.changes;
  wnoutrefresh(stdscr);
  doupdate();
}

// The system's cursor shapes: its line cursor is the terminal's own; the field editor's underline
// and a block are asked for with the cursor style request where the terminal has one.
void Terminal::ShowCursor(const VideoMemory& video) {
  shownCursorRow_ = video.cursorRow;
  shownCursorColumn_ = video.cursorColumn;
  int column = std::min(video.cursorColumn, kScreenColumns);
  move(video.cursorRow - 1, column - 1);
  if (shownShape_ == video.cursorShape) return;
  shownShape_ = video.cursorShape;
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
    putp(request);
    shapeRequested_ = style != 0;
  }
}

void Terminal::ShowTooSmall() {
  static constexpr const wchar_t* kMessage =
      L"Bitte das Terminal auf mindestens 80x25 Zeichen vergr\u00f6\u00dfern.";
  attrset(A_NORMAL);
  erase();
  curs_set(0);
  shownShape_.reset();
  std::wstring text = kMessage;
  text += L" (jetzt " + std::to_wstring(COLS) + L"x" + std::to_wstring(LINES) + L")";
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
}

void Terminal::UpdateSize() {
  if (std::optional<winsize> size = TrackedSize()) resizeterm(size->ws_row, size->ws_col);
  tooSmall_ = LINES < kScreenRows || COLS < kScreenColumns;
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
void Terminal::TakeTerminalAgain() {
  reset_prog_mode();
  WriteToTerminal(enterScreen_);
  terminalTaken = 1;
  DefinePalette();
  shownShape_.reset();
  UpdateSize();
}

// Called on every present: flags first, so that an unchanged screen costs no system call.
void Terminal::HandleWakeUps() {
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

void Terminal::Present(const VideoMemory& video) {
  video_ = &video;
  if (!open_ || suspended_) return;
  HandleWakeUps();
  if (tooSmall_) return;
  if (!repaintAll_ && video.changes == shownChanges_ && video.cursorRow == shownCursorRow_ &&
      video.cursorColumn == shownCursorColumn_ && shownShape_ == video.cursorShape)
    return;
  Paint(video);
}

void Terminal::Beep() {
  if (open_ && !suspended_) beep();
}

void Terminal::Suspend() {
  if (!open_ || suspended_) return;
  if (shapeRequested_) {
    if (const char* request = tiparm(cursorStyle_.c_str(), 0)) putp(request);
    shapeRequested_ = false;
  }
  shownShape_.reset();
  terminalTaken = 0;  // the child owns the terminal now; endwin has given it back
  childHasTerminal = 1;
  endwin();
  SetInterruptHandler(OnInterruptWhileAway);
  suspended_ = true;
}

void Terminal::Resume() {
  if (!open_ || !suspended_) return;
  suspended_ = false;
  childHasTerminal = 0;
  SetInterruptHandler(OnEndingSignal);
  // The child may have left the alternate screen, been stopped and continued: whatever it did,
  // everything is taken back and drawn again.
  windowChanged = 0;
  continued = 0;
  TakeTerminalAgain();
}

void Terminal::HoldHostScreen(std::string_view cp437Notice) {
  if (!open_ || !suspended_ || deferredSignal != 0) return;
  std::string text = "\r\n";
  for (char c : cp437Notice) {
    if (c == '\r' || c == '\n') {
      text += c;
    } else {
      AppendUtf8(text, Cp437ToUnicode(static_cast<std::uint8_t>(c)));
    }
  }
  WriteToTerminal(text);
  // One key, read without echo; what the child left unread does not count, and the rest of a
  // key's sequence goes with it.
  struct termios modes = savedTermios;
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &modes);
  pollfd input{STDIN_FILENO, POLLIN, 0};
  char buffer[64];
  for (;;) {
    int ready = poll(&input, 1, -1);
    if (ready < 0 && errno == EINTR && deferredSignal == 0) continue;
    if (ready <= 0 || (input.revents & POLLIN) == 0) break;
    if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0) break;
    while (poll(&input, 1, kEscapeDelayMs) > 0 && (input.revents & POLLIN) &&
           read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
    break;
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &savedTermios);
}

void Terminal::Restore() {
  if (!open_) return;
  open_ = false;
  if (!suspended_) {
    if (shapeRequested_) {
      if (const char* request = tiparm(cursorStyle_.c_str(), 0)) putp(request);
    }
    curs_set(1);
    endwin();
    // Without an alternate screen the program's rows would stay above what is printed next (the
    // farewell): a clear screen, as the alternate screen leaves one.
    if (enterScreen_.empty()) {
      WriteToTerminal(TerminalString("clear"));
    }
  }
  delscreen(screen_);
  screen_ = nullptr;
  terminalTaken = 0;
  if (haveSavedTermios) tcsetattr(STDIN_FILENO, TCSANOW, &savedTermios);
  RemoveSignalHandlers();
  for (int& fd : wakePipe) {
    close(fd);
    fd = -1;
  }
}

// Waits at most timeoutMs (-1: without end) for bytes or a wake-up, and takes what came.
void Terminal::ReadInput(int timeoutMs) {
  std::array<pollfd, 2> watched{{{STDIN_FILENO, POLLIN, 0}, {wakePipe[0], POLLIN, 0}}};
  int ready = poll(watched.data(), watched.size(), timeoutMs);
  if (ready < 0) {
    if (errno == EINTR) {
      HandleWakeUps();
      return;
    }
    throw std::runtime_error("auf das Terminal kann nicht gewartet werden");
  }
  if (watched[1].revents & POLLIN) {
    windowChanged = 1;  // drained below in any case, so that poll never spins on a full pipe
    HandleWakeUps();
  }
  if (watched[0].revents & POLLIN) {
    char buffer[256];
    ssize_t count = read(STDIN_FILENO, buffer, sizeof buffer);
    if (count > 0) {
      decoder_.Feed(std::string_view(buffer, static_cast<std::size_t>(count)));
      lastInput_ = Clock::now();
      return;
    }
    if (count < 0 && (errno == EINTR || errno == EAGAIN)) return;
    throw std::runtime_error("das Terminal ist nicht mehr da");
  }
  if (watched[0].revents & (POLLHUP | POLLERR | POLLNVAL))
    throw std::runtime_error("das Terminal ist nicht mehr da");
}

// The next decoded key; characters code page 437 lacks are refused with a beep here.
std::optional<Key> Terminal::TakeKey() {
  bool paused = Clock::now() - lastInput_ >= std::chrono::milliseconds(kEscapeDelayMs);
  while (auto decoded = decoder_.Next(paused)) {
    if (!decoded->refused) return decoded->key;
    Beep();
  }
  return std::nullopt;
}

Key Terminal::WaitForKey() {
  EndOnDeferredSignal();
  for (;;) {
    if (!tooSmall_) {
      if (auto key = TakeKey()) return *key;
    }
    int timeoutMs = -1;
    if (!tooSmall_ && decoder_.HoldsIncomplete()) {
      auto waited =
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - lastInput_);
      timeoutMs = std::max(0, kEscapeDelayMs - static_cast<int>(waited.count())) + 1;
    }
    ReadInput(timeoutMs);
  }
}

void Terminal::WaitUntilScreenSeen() {
  EndOnDeferredSignal();
  while (open_ && !suspended_ && tooSmall_) ReadInput(-1);
}

bool Terminal::PollKey(Key& key) {
  EndOnDeferredSignal();
  if (!open_ || suspended_) return false;
  ReadInput(0);
  if (tooSmall_) return false;
  auto taken = TakeKey();
  if (!taken) return false;
  key = *taken;
  return true;
}

}  // namespace

std::unique_ptr<TerminalDisplay> OpenTerminal() {
  auto terminal = std::make_unique<Terminal>();
  if (!terminal->Open()) return nullptr;
  return terminal;
}

std::string WhyNoTerminal() {
  const std::string general =
      "Standardeingabe und -ausgabe m\u00fcssen ein Terminal sein, dessen Art TERM nennt.";
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return general;
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0')
    return "TERM ist nicht gesetzt, die Art des Terminals ist unbekannt (etwa TERM=xterm-256color).";
  // The name comes from outside: only its printable characters are shown, and not too many.
  std::string name;
  for (const char* c = term; *c != '\0' && name.size() < 40; ++c)
    name += (*c > ' ' && *c < 0x7f) ? *c : '?';
  int error = 0;
  if (setupterm(term, STDOUT_FILENO, &error) != OK)
    return "Die Terminalart TERM=" + name +
           " ist auf diesem Rechner unbekannt (keine terminfo-Beschreibung).\nAbhilfe: die "
           "Beschreibung installieren (Debian-Paket ncurses-term, f\u00fcr xterm-kitty "
           "kitty-terminfo)\noder mit TERM=xterm-256color starten.";
  const bool addressable = tigetstr(const_cast<char*>("cup")) != nullptr &&
                           tigetstr(const_cast<char*>("cup")) != reinterpret_cast<char*>(-1);
  del_curterm(cur_term);
  if (!addressable)
    return "Die Terminalart TERM=" + name +
           " kann den Cursor nicht setzen und so keinen ganzen Bildschirm zeigen.";
  return general;
}
