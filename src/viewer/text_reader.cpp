#include "viewer/text_reader.h"

#include <algorithm>
#include <array>

#include "platform/text/cp437.h"
#include "platform/console/keyboard.h"
#include "platform/console/machine.h"
#include "platform/text/runtime.h"
#include "platform/console/video.h"
#include "ui/screen.h"
#include "viewer/help.h"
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
};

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
  for (const auto& [known, action] : kDefaultKeys)
    if (known == key) return action;
  return Action::kNone;
}

class Reader {
 public:
  Reader(const std::string& title, KatText& text, const std::string& fileName)
      : fileName_(fileName) {
    state_.title = title;
    state_.text = &text;
  }

  void Run() {
    TellDamage();  // what the opening scan found, before the first page
    for (;;) {
      Draw();
      ScanWhileIdle();
      if (TellDamage()) continue;  // over the page; then the page again
      Key key = ReadKey();
      KeyResult = KeyText(key);
      AnswerKey = ToUpper(KeyResult);
      Action action = ActionOfKey(key);
      // ESC always leads out, whatever a damaged key table says.
      if (action == Action::kEnd || key == keys::kEscape || Viewer.ended) return;
      Do(action);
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

  bool DamageUntold() const { return state_.text->Damaged() && !damageTold_; }

  // Says once that the file breaks the KAT rules, whichever scan found it (the opening, the
  // scan while idle, a search, the last page).
  bool TellDamage() {
    if (!DamageUntold()) return false;
    damageTold_ = true;
    ShowMessage({"Die Datei "_cp + fileName_ + " ist beschädigt;"_cp,
                 "lesbare Teile werden angezeigt."_cp});
    return true;
  }

  void Show(long long line) {
    state_.current = std::clamp(line, 0LL, std::max(0LL, Count() - 1));
    if (state_.current < state_.top) state_.top = state_.current;
    if (state_.current >= state_.top + kReaderRows) state_.top = state_.current - kReaderRows + 1;
  }

  void Do(Action action) {
    long long& top = state_.top;
    long long& current = state_.current;
    switch (action) {
      case Action::kLineUp:
        Show(current - 1);
        break;
      case Action::kLineDown:
        Show(current + 1);
        break;
      case Action::kPageUp:
        top = std::max(0LL, top - kReaderRows);
        Show(current - kReaderRows);
        break;
      case Action::kPageDown:
        top = std::min(LastTop(), top + kReaderRows);
        Show(current + kReaderRows);
        break;
      case Action::kFirstLine:
        Show(top);
        break;
      case Action::kLastLine:
        Show(std::min(top + kReaderRows, Count()) - 1);
        break;
      case Action::kFirstPage:
        top = 0;
        Show(0);
        break;
      case Action::kLastPage:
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
        if (AskSearchWords(state_.words)) Search(current);
        break;
      case Action::kSearch:
        if (state_.words.empty()) {
          if (AskSearchWords(state_.words)) Search(current);
        } else {
          Search(current + 1);
        }
        break;
      case Action::kNone:
      case Action::kEnd:
        Beep();
        break;
    }
  }

  void Search(long long from) {
    long long found = FindLine(Text(), state_.words, from);
    if (found == kSearchStopped) {
      Draw();
      ShowMessage({"Die Suche ist abgebrochen."_cp});
      return;
    }
    if (found < 0) {
      Beep();
      Draw();
      ShowMessage({"Die Suchworte kommen ab hier nicht mehr vor."_cp});
      return;
    }
    // A line found off the page comes to the top of the page.
    if (found < state_.top || found >= state_.top + kReaderRows)
      state_.top = std::min(found, LastTop());
    Show(found);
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
      for (auto [start, length] : WordPlaces(line, state_.words))
        for (std::size_t c = start; c < start + length && c < kScreenColumns; ++c)
          Video().At(row, static_cast<int>(c) + 1).attribute = kReaderFoundAttribute;
    }

    FillBox(kKeyLineRow, 1, 1, kScreenColumns, ' ', kReaderHeadAttribute);
    WriteMarked(kKeyLineRow, 1, Viewer.catalogue.keyLine, kReaderHeadAttribute,
                kReaderKeyAttribute);
    ++Video().changes;
  }

  ReaderState state_;
  std::string fileName_;
  bool damageTold_ = false;
};

}  // namespace

void ReadText(const std::string& title, KatText& text, const std::string& fileName) {
  Reader reader(title, text, fileName);
  reader.Run();
}
