#include "viewer/text_reader.h"

#include <algorithm>
#include <array>
#include <optional>

#include "platform/text/cp437.h"
#include "platform/text/error_texts.h"
#include "platform/console/keyboard.h"
#include "platform/console/machine.h"
#include "platform/text/runtime.h"
#include "platform/console/video.h"
#include "ui/screen.h"
#include "viewer/catalogue_search.h"
#include "viewer/help.h"
#include "viewer/hit_list.h"
#include "viewer/mouse.h"
#include "viewer/print.h"
#include "viewer/search.h"
#include "viewer/view_screen.h"
#include "viewer/viewer_state.h"

namespace {

constexpr int kHeadRow = 1;
constexpr int kFirstTextRow = 2;
constexpr int kKeyLineRow = 25;
constexpr double kScanPieceMs = 20;

enum class Action {
  kNone,
  kEnd,
  kLineUp,
  kLineDown,
  kPageUp,
  kPageDown,
  kFirstLine,
  kLastLine,
  kFirstPage,
  kLastPage,
  kHelp,
  kPrint,
  kWords,
  kSearch,
  kStart,      // g: the first page
  kFinish,     // G: the last page
  kAllTexts,   // /: the search across all texts
  kNextHit,    // n
  kPreviousHit,  // N
  kRedraw,     // Ctrl-L
  kStop,       // Ctrl-Z
  kDone,       // the mouse did what it meant already
};

// A Linux reader's keys, as less has them, beside the key table's.
constexpr std::array<std::pair<std::uint8_t, Action>, 10> kReaderLetters{{
    {' ', Action::kPageDown},
    {'b', Action::kPageUp},
    {'g', Action::kStart},
    {'G', Action::kFinish},
    {'/', Action::kAllTexts},
    {'n', Action::kNextHit},
    {'N', Action::kPreviousHit},
    {'q', Action::kEnd},
    {12, Action::kRedraw},
    {26, Action::kStop},
}};

// The key line of the control file as every build writes it; the reader shows its own line
// instead, which names the reader's Linux keys too.
constexpr const char* kBuiltKeyLine =
    "  [F1]INFO [F4]DRUCK [F5]WORTE [F6]SUCHE [\x11][\x1e][\xae][\x18] - [\x19][\xaf][\x1f][\x10] "
    "[ESC]ENDE";
constexpr const char* kReaderKeyLine =
    "  [@F1@]INFO [@F4@]DRUCK [@F5@]WORTE [@F6@]SUCHE [@/@]ALLE [@n@][@N@] "
    "[@\x11@@\x1e@@\xae@@\x18@]-[@\x19@@\xaf@@\x1f@@\x10@] [@ESC@]ENDE";

// The reader's functions by the labels of the key table.
struct LabelAction {
  const char* label;  // UTF-8
  Action action;
};

constexpr std::array<LabelAction, 14> kLabelActions{{
    {"RETURN", Action::kLineDown},
    {"ESC", Action::kEnd},
    {"«", Action::kFirstLine},
    {"»", Action::kLastLine},
    {"▲", Action::kPageUp},
    {"▼", Action::kPageDown},
    {"↑", Action::kLineUp},
    {"↓", Action::kLineDown},
    {"◄", Action::kFirstPage},
    {"►", Action::kLastPage},
    {"F1", Action::kHelp},
    {"F4", Action::kPrint},
    {"F5", Action::kWords},
    {"F6", Action::kSearch},
}};

// The key table of the catalogue, for a control file whose table lacks keys.
constexpr std::array<std::pair<Key, Action>, 14> kDefaultKeys{{
    {keys::kEnter, Action::kLineDown},
    {keys::kEscape, Action::kEnd},
    {keys::Extended(keys::kHome), Action::kFirstLine},
    {keys::Extended(keys::kEnd), Action::kLastLine},
    {keys::Extended(keys::kPageUp), Action::kPageUp},
    {keys::Extended(keys::kPageDown), Action::kPageDown},
    {keys::Extended(keys::kUp), Action::kLineUp},
    {keys::Extended(keys::kDown), Action::kLineDown},
    {keys::Extended(keys::kCtrlPageUp), Action::kFirstPage},
    {keys::Extended(keys::kCtrlPageDown), Action::kLastPage},
    {keys::F(1), Action::kHelp},
    {keys::F(4), Action::kPrint},
    {keys::F(5), Action::kWords},
    {keys::F(6), Action::kSearch},
}};

Action ActionOfLabel(const std::string& label) {
  for (const LabelAction& entry : kLabelActions)
    if (label == Utf8ToCp437(entry.label)) return entry.action;
  return Action::kNone;
}

// The control file's key table first; keys it does not name keep their usual functions.
Action ActionOfKey(Key key) {
  for (const ReaderKey& entry : Viewer.catalogue.keys) {
    bool same = key.character != 0 ? entry.character == key.character && entry.scan == 0
                                   : entry.character == 0 && entry.scan == key.scan;
    if (same) {
      Action action = ActionOfLabel(entry.label);
      if (action != Action::kNone) return action;
    }
  }
  if (key.character != 0)
    for (const auto& [letter, action] : kReaderLetters)
      if (letter == key.character) return action;
  for (const auto& [known, action] : kDefaultKeys)
    if (known == key) return action;
  return Action::kNone;
}

// The reader's own labels of its key line that the key table does not have.
Action ActionOfReaderLabel(const std::string& label) {
  Action action = ActionOfLabel(label);
  if (action != Action::kNone || label.size() != 1) return action;
  for (const auto& [letter, letterAction] : kReaderLetters)
    if (letter == static_cast<std::uint8_t>(label[0])) return letterAction;
  return Action::kNone;
}

// The key line the reader shows: its own where the control file holds the built one.
std::string ReaderKeyLine() {
  const std::string& fromFile = Viewer.catalogue.keyLine;
  return WithoutMarks(fromFile) == kBuiltKeyLine ? std::string(kReaderKeyLine) : fromFile;
}

class Reader {
 public:
  Reader(const std::string& title, KatText& text, const std::string& fileName)
      : fileName_(fileName),
        texts_(LinkedTexts(Viewer.catalogue)),
        textIndex_(LinkedTextIndex(texts_, fileName)) {
    state_.title = title;
    state_.text = &text;
  }

  std::optional<TextJump> Run(long long line) {
    TellDamage();  // what the opening scan found, before the first page
    if (line > 0) {
      while (!Text().Complete() && Count() <= line) Text().Scan(kScanPieceMs);
      ShowAtTop(line);
    }
    for (;;) {
      Draw();
      ScanWhileIdle();
      if (TellDamage()) continue;  // over the page; then the page again
      Key key = ReadKey();
      KeyResult = KeyText(key);
      AnswerKey = ToUpper(KeyResult);
      Action action = key == keys::kMouseKey ? MouseAction() : ActionOfKey(key);
      // ESC always leads out, whatever a damaged key table says.
      if (action == Action::kEnd || key == keys::kEscape || Viewer.ended) return std::nullopt;
      Do(action);
      if (jump_ || Viewer.ended) return jump_;
    }
  }

 private:
  KatText& Text() { return *state_.text; }
  long long Count() const { return static_cast<long long>(state_.text->Count()); }
  long long LastTop() const { return std::max(0LL, Count() - kReaderRows); }

  // Scans on in pieces until a key is typed or damage is found, the head line counting what is
  // found.
  void ScanWhileIdle() {
    if (!Text().Complete() && !KeyWaiting()) PresentNow();
    while (!Text().Complete() && !KeyWaiting() && !DamageUntold()) {
      Text().Scan(kScanPieceMs);
      DrawHead();
      PumpDisplay();
    }
    DrawHead();
  }

  bool DamageUntold() const {
    return (state_.text->Damaged() || state_.text->ReadFailed()) && !damageTold_;
  }

  // Says once that the file breaks the KAT rules, whichever scan found it (the opening, the
  // scan while idle, a search, the last page).
  bool TellDamage() {
    if (!DamageUntold()) return false;
    damageTold_ = true;
    // A read error is no damage of the file, and is told in its own words.
    if (state_.text->ReadFailed()) {
      ShowMessage({"Die Datei "_cp + fileName_ + " kann nicht ganz gelesen werden:"_cp,
                   DosErrorText(state_.text->ReadError()) + ";"_cp,
                   "gelesene Teile werden angezeigt."_cp});
      return true;
    }
    ShowMessage({"Die Datei "_cp + fileName_ + " ist beschädigt;"_cp,
                 "lesbare Teile werden angezeigt."_cp});
    return true;
  }

  void Show(long long line) {
    state_.current = std::clamp(line, 0LL, std::max(0LL, Count() - 1));
    if (state_.current < state_.top) state_.top = state_.current;
    if (state_.current >= state_.top + kReaderRows) state_.top = state_.current - kReaderRows + 1;
  }

  // The wheel scrolls three lines; a click on a text line makes it the current one, a click on
  // a key of the key line does what the key does.
  Action MouseAction() {
    if (int wheel = MouseWheel()) {
      for (int i = 0; i < 3; ++i) Scroll(wheel);
      return Action::kDone;
    }
    if (!MouseClicked()) return Action::kDone;
    const MouseEvent& mouse = LastMouseEvent();
    if (mouse.row == kKeyLineRow) {
      std::optional<std::string> label = LabelAt(ReaderKeyLine(), mouse.column);
      return label ? ActionOfReaderLabel(*label) : Action::kDone;
    }
    long long line = state_.top + (mouse.row - kFirstTextRow);
    if (mouse.row >= kFirstTextRow && mouse.row < kFirstTextRow + kReaderRows && line < Count())
      Show(line);
    return Action::kDone;
  }

  // A line found or opened off the page comes to the top of the page.
  void ShowAtTop(long long line) {
    if (line < state_.top || line >= state_.top + kReaderRows)
      state_.top = std::min(line, LastTop());
    Show(line);
  }

  // Up and Down scroll the page by a line, the line cursor moving with its text; where the page
  // cannot scroll further, the cursor moves, so that every key shows a move.
  void Scroll(long long step) {
    long long& top = state_.top;
    long long scrolled = std::clamp(top + step, 0LL, LastTop());
    if (scrolled != top) {
      top = scrolled;
      state_.current = std::clamp(state_.current + step, top, top + kReaderRows - 1);
      Show(state_.current);
    } else {
      Show(state_.current + step);
    }
  }

  void Do(Action action) {
    long long& top = state_.top;
    long long& current = state_.current;
    switch (action) {
      case Action::kLineUp:
        Scroll(-1);
        break;
      case Action::kLineDown:
        Scroll(1);
        break;
      case Action::kPageUp:
        top = std::max(0LL, top - kReaderRows);
        Show(current - kReaderRows);
        break;
      case Action::kPageDown:
        top = std::min(LastTop(), top + kReaderRows);
        Show(current + kReaderRows);
        break;
      // Home and End, like g and G, lead to the start and the end of the text.
      case Action::kFirstLine:
      case Action::kFirstPage:
      case Action::kStart:
        top = 0;
        Show(0);
        break;
      case Action::kLastLine:
      case Action::kLastPage:
      case Action::kFinish:
        Text().ScanAll();
        top = LastTop();
        Show(Count() - 1);
        break;
      case Action::kHelp:
        ShowReaderHelp(Viewer.catalogue.helpLines);
        break;
      case Action::kPrint:
        PrintText(state_.title, Text());
        break;
      case Action::kWords:
        if (AskSearchWords(Viewer.words)) Search(current);
        break;
      case Action::kSearch:
        if (Viewer.words.empty()) {
          if (AskSearchWords(Viewer.words)) Search(current);
        } else {
          Search(current + 1);
        }
        break;
      case Action::kAllTexts:
        SearchAllTexts();
        break;
      case Action::kNextHit:
      case Action::kPreviousHit:
        if (Viewer.words.empty() && !AskSearchWords(Viewer.words)) break;
        NextHit(action == Action::kNextHit);
        break;
      case Action::kRedraw:
        RepaintAll();
        break;
      case Action::kStop:
        StopAsJob();
        break;
      case Action::kDone:
        break;
      case Action::kNone:
      case Action::kEnd:
        Beep();
        break;
    }
  }

  // The next or the previous hit of the words: in this text, then in the texts that follow it
  // (or go before it) in the menus.
  void NextHit(bool forward) {
    long long found = forward ? FindLine(Text(), Viewer.words, state_.current + 1)
                              : FindLineBefore(Text(), Viewer.words, state_.current);
    std::vector<int> passedOver;
    if (found == kNotFound && textIndex_) {
      std::optional<HitPlace> other = HitInOtherTexts(texts_, Viewer.words, ViewerSearchPlace(),
                                                      *textIndex_, forward, &passedOver);
      if (other) {
        const LinkedText& text = texts_[other->text];
        jump_ = TextJump{text.title, text.name, text.disk, other->line};
        return;
      }
    }
    std::vector<std::string> notFound{forward ? "Die Suchworte kommen ab hier nicht mehr vor."_cp
                                              : "Die Suchworte kommen davor nicht vor."_cp};
    if (!passedOver.empty()) {
      std::string disks;
      for (int disk : passedOver) disks += (disks.empty() ? "" : ", ") + std::to_string(disk);
      notFound.push_back("Nicht durchsucht: Diskette "_cp + disks + " (nicht im Laufwerk "_cp +
                         std::string(1, Viewer.drive) + ":)");
    }
    ShowSearchResult(found, notFound);
  }

  void Search(long long from) {
    ShowSearchResult(FindLine(Text(), Viewer.words, from),
                     {"Die Suchworte kommen ab hier nicht mehr vor."_cp});
  }

  // The line found shown at the top; a search broken off or without a hit says so.
  void ShowSearchResult(long long found, const std::vector<std::string>& notFound) {
    if (found == kSearchStopped) {
      Draw();
      ShowMessage({"Die Suche ist abgebrochen."_cp});
      return;
    }
    if (found < 0) {
      Beep();
      Draw();
      ShowMessage(notFound);
      return;
    }
    ShowAtTop(found);
  }

  // The record count carries a "+" while the text is not yet scanned to its end.
  void DrawHead() {
    FillBox(kHeadRow, 1, 1, kScreenColumns, ' ', kReaderHeadAttribute);
    std::string position = "Sätze:"_cp + NumberText(Count()) + (Text().Complete() ? "" : "+") +
                           "  Satz:"_cp + NumberText(Count() == 0 ? 0 : state_.current + 1) + " ";
    std::string title = " " + state_.title.substr(0, kScreenColumns - position.size() - 2);
    WriteTextAttr(kHeadRow, 1, title, kReaderHeadAttribute);
    WriteTextAttr(kHeadRow, kScreenColumns - static_cast<int>(position.size()) + 1, position,
                  kReaderHeadAttribute);
  }

  void Draw() {
    DrawHead();

    FillBox(kFirstTextRow, 1, kReaderRows, kScreenColumns, ' ', kReaderTextAttribute);
    if (Count() == 0)
      WriteTextAttr(kFirstTextRow, 2, "(Dieser Text ist leer.)"_cp, kReaderTextAttribute);
    for (int i = 0; i < kReaderRows && state_.top + i < Count(); ++i) {
      long long index = state_.top + i;
      int row = kFirstTextRow + i;
      std::string line = Text().Line(static_cast<std::size_t>(index));
      int attribute = index == state_.current ? kReaderCurrentAttribute : kReaderTextAttribute;
      if (index == state_.current) FillBox(row, 1, 1, kScreenColumns, ' ', attribute);
      WriteTextAttr(row, 1, line, attribute);
      for (auto [start, length] : WordPlaces(line, Viewer.words))
        for (std::size_t c = start; c < start + length && c < kScreenColumns; ++c)
          Video().At(row, static_cast<int>(c) + 1).attribute = kReaderFoundAttribute;
    }

    FillBox(kKeyLineRow, 1, 1, kScreenColumns, ' ', kReaderHeadAttribute);
    WriteMarked(kKeyLineRow, 1, ReaderKeyLine(), kReaderHeadAttribute, kReaderKeyAttribute);
    ++Video().changes;
  }

  ReaderState state_;
  std::string fileName_;
  std::vector<LinkedText> texts_;
  std::optional<std::size_t> textIndex_;  // the text among those the menus link
  std::optional<TextJump> jump_;          // the text that n or N goes on in
  bool damageTold_ = false;
};

}  // namespace

std::optional<TextJump> ReadText(const std::string& title, KatText& text,
                                 const std::string& fileName, long long line) {
  Reader reader(title, text, fileName);
  return reader.Run(line);
}
