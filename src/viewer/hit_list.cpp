/*
 * Runs the search over the linked texts, from the question for the words to the list of hits.
 * SearchAllTexts asks for the words, has SearchTexts fill a CatalogueSearch and hands it with the
 * text list to a HitList, or shows a message when there are no hits. HitList loops over drawing,
 * waiting for a key and acting on it; a click on the key line is turned into a key first. The
 * words and the drive come from the shared Viewer, and keys arrive through the global KeyResult.
 */
#include "viewer/hit_list.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "platform/console/keyboard.h"
#include "platform/console/machine.h"
#include "platform/console/video.h"
#include "platform/text/cp437.h"
#include "platform/text/runtime.h"
#include "ui/screen.h"
#include "viewer/mouse.h"
#include "viewer/open_entry.h"
#include "viewer/search.h"
#include "viewer/view_screen.h"
#include "viewer/viewer_state.h"

namespace {

constexpr int kHeadRow = 1;
constexpr int kFirstListRow = 2;
constexpr int kListRows = 22;
constexpr int kNoteRow = 24;
constexpr int kKeyLineRow = 25;
constexpr int kTitleWidth = 24;
// The title takes columns 2 to 24 at most and the line number ends at column 30, so up to six
// digits fit without touching the title.
constexpr int kLineColumn = kTitleWidth + 9;  // after the title and the line number

std::string JoinedWords(const std::vector<std::string>& words) {
  std::string joined;
  for (const std::string& word : words) joined += (joined.empty() ? "" : ", ") + word;
  return joined;
}

std::string DiskList(const std::vector<int>& disks) {
  std::string list;
  for (int disk : disks) list += (list.empty() ? "" : ", ") + std::to_string(disk);
  return list;
}

// What the list leaves out, in one line: diskettes not in the drive, files not readable, the
// hits beyond the list, a search broken off.
std::string NoteOf(const CatalogueSearch& search) {
  std::string note;
  auto add = [&](const std::string& part) { note += (note.empty() ? " " : "; ") + part; };
  if (search.stopped) add("Suche abgebrochen"_cp);
  if (!search.disksNotSearched.empty())
    add((search.disksNotSearched.size() == 1 ? "Nicht durchsucht: Diskette "_cp
                                             : "Nicht durchsucht: Disketten "_cp) +
        DiskList(search.disksNotSearched) + " (nicht im Laufwerk "_cp + std::string(1, Viewer.drive) +
        ":)");
  if (!search.unreadable.empty())
    add("nicht lesbar: "_cp + search.unreadable.front() +
        (search.unreadable.size() > 1 ? " und weitere"_cp : ""));
  if (search.hitCount > search.hits.size())
    add("gezeigt: die ersten"_cp + NumberText(static_cast<long long>(search.hits.size())));
  return note;
}

constexpr std::size_t kShownWidth = kScreenColumns - kLineColumn + 1;

// The part of a hit's line that the list has room for: from its first character, or, where the
// first word found stands further right, from a little before that word.
std::string ShownPart(const std::string& line, const std::vector<std::string>& words) {
  std::size_t first = line.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  std::string shown = line.substr(first);
  auto places = WordPlaces(shown, words);
  // An end of 0 stands for no place yet; the leftmost place wins, whatever order the words were
  // given in.
  std::size_t end = 0, start = 0;
  for (auto [at, length] : places)
    if (end == 0 || at < start) start = at, end = at + length;
  // With 48 columns, a word from 60 to 66 gives min(60, 30) = 30: after the two dots it ends at
  // 38, ten before the edge. A long word from 5 to 50 gives 5, so it starts right after the dots.
  // As end is above kShownWidth here, the unsigned subtraction cannot wrap.
  if (end > kShownWidth) {
    // The word ends about ten columns before the right edge, or starts the part shown.
    std::size_t offset = std::min(start, end + 2 + 10 - kShownWidth);
    shown = ".." + shown.substr(offset);
  }
  return shown.substr(0, kShownWidth);
}

// Keeps the selected hit in view: after Select, top_ <= selected_ < top_ + kListRows. The search
// must hold at least one hit, as Open indexes the hits unchecked, and the texts must be the list
// that was searched, since SearchHit::text points into it.
class HitList {
 public:
  HitList(std::vector<LinkedText> texts, CatalogueSearch search)
      : texts_(std::move(texts)), search_(std::move(search)) {}

  void Run() {
    for (;;) {
      Draw();
      WaitKey("");
      std::string key = KeyResult;
      // A click on a key label goes on as if that key had been typed; other mouse input is dealt
      // with in Mouse() and leads straight to a new drawing.
      if (MouseKeyResult()) {
        std::optional<std::string> clicked = Mouse();
        if (!clicked) continue;
        key = *clicked;
      }
      if (!Do(key)) return;
    }
  }

 private:
  // Does what a key (as KeyResult names it) does in the list; false when it leaves the list.
  bool Do(const std::string& key) {
    long long count = static_cast<long long>(search_.hits.size());
    if (key == "\x1b" || key == "q" || key == "Q") return false;
    if (key == ExtendedKeyText(keys::kUp)) {
      Select(selected_ - 1);
    } else if (key == ExtendedKeyText(keys::kDown)) {
      Select(selected_ + 1);
    } else if (key == ExtendedKeyText(keys::kPageUp) || key == "b") {
      // Window and selection move by the same 22 rows, so the selection keeps its place on the
      // screen: top 30 and selected 35 become 8 and 13.
      top_ = std::max(0LL, top_ - kListRows);
      Select(selected_ - kListRows);
    } else if (key == ExtendedKeyText(keys::kPageDown) || key == " ") {
      // The window stops at the last full page: with 50 hits, top 20 and selected 25 become 28 and
      // 47.
      top_ = std::min(std::max(0LL, count - kListRows), top_ + kListRows);
      Select(selected_ + kListRows);
    } else if (key == ExtendedKeyText(keys::kHome) || key == "g") {
      Select(0);
    } else if (key == ExtendedKeyText(keys::kEnd) || key == "G") {
      Select(count - 1);
    } else if (key == "\r") {
      Open();
    } else if (!DoTerminalKey()) {
      Beep();
    }
    return true;
  }

  void Select(long long index) {
    long long count = static_cast<long long>(search_.hits.size());
    // The inner max keeps the upper bound from falling below 0, as std::clamp needs low <= high.
    // The window then shifts just as far as needed: with top 0, selecting 22 gives top 1.
    selected_ = std::clamp(index, 0LL, std::max(0LL, count - 1));
    if (selected_ < top_) top_ = selected_;
    if (selected_ >= top_ + kListRows) top_ = selected_ - kListRows + 1;
  }

  // The wheel moves over the hits; a click on a hit opens it. A click on a key of the key line
  // gives that key (as KeyResult names it).
  std::optional<std::string> Mouse() {
    if (int wheel = MouseWheel()) {
      Select(selected_ + 3 * wheel);
      return std::nullopt;
    }
    if (!MouseClicked()) return std::nullopt;
    const MouseEvent& mouse = LastMouseEvent();
    if (mouse.row == kKeyLineRow) return KeyOfLabel(LabelAt(KeyLine(), mouse.column));
    long long index = top_ + (mouse.row - kFirstListRow);
    // Rows outside the list would give an index too, the head row top_ - 1, so the row is tested
    // as well.
    if (mouse.row >= kFirstListRow && mouse.row < kFirstListRow + kListRows &&
        index < static_cast<long long>(search_.hits.size())) {
      Select(index);
      Open();
    }
    return std::nullopt;
  }

  static std::optional<std::string> KeyOfLabel(const std::optional<std::string>& label) {
    if (!label) return std::nullopt;
    // The names are the labels of KeyLine in code page 437, where \xae and \xaf are « and »; a
    // label added there needs a row here, or a click on it does nothing.
    const std::pair<std::string, std::string> keysOfLabels[] = {
        {"RETURN", "\r"},
        {"ESC", "\x1b"},
        {"\x18", ExtendedKeyText(keys::kUp)},
        {"\x19", ExtendedKeyText(keys::kDown)},
        {"\x1e", ExtendedKeyText(keys::kPageUp)},
        {"\x1f", ExtendedKeyText(keys::kPageDown)},
        {"\xae", ExtendedKeyText(keys::kHome)},
        {"\xaf", ExtendedKeyText(keys::kEnd)},
    };
    for (const auto& [name, key] : keysOfLabels)
      if (*label == name) return key;
    return std::nullopt;
  }

  // Serves both the drawing and the mouse, so the column clicked is looked up in the very line on
  // the screen.
  static std::string KeyLine() {
    return "  [@RETURN@]TEXT AN DER STELLE  [@\x18@][@\x19@][@\x1e@][@\x1f@][@«@][@»@]  "
           "[@ESC@]ZURÜCK"_cp;
  }

  void Open() {
    const SearchHit& hit = search_.hits[static_cast<std::size_t>(selected_)];
    const LinkedText& text = texts_[hit.text];
    OpenTextAt(text.title, text.name, text.disk, hit.line);
  }

  void Draw() {
    FillBox(kHeadRow, 1, 1, kScreenColumns, ' ', kReaderHeadAttribute);
    // Built before the head, which is cut to leave room for it and one blank column: on 80
    // columns, a count of 30 characters leaves 49 for the head.
    std::string count = NumberText(static_cast<long long>(search_.hitCount)) + " Treffer in"_cp +
                        NumberText(static_cast<long long>(search_.textsWithHits)) +
                        (search_.textsWithHits == 1 ? " Text "_cp : " Texten "_cp);
    std::string head = " Suche: "_cp + JoinedWords(Viewer.words);
    head = head.substr(0, kScreenColumns - count.size() - 1);
    WriteTextAttr(kHeadRow, 1, head, kReaderHeadAttribute);
    WriteTextAttr(kHeadRow, kScreenColumns - static_cast<int>(count.size()) + 1, count,
                  kReaderHeadAttribute);

    FillBox(kFirstListRow, 1, kListRows, kScreenColumns, ' ', kReaderTextAttribute);
    for (int i = 0; i < kListRows; ++i) {
      long long index = top_ + i;
      if (index >= static_cast<long long>(search_.hits.size())) break;
      const SearchHit& hit = search_.hits[static_cast<std::size_t>(index)];
      int row = kFirstListRow + i;
      int attribute = index == selected_ ? kReaderCurrentAttribute : kReaderTextAttribute;
      FillBox(row, 1, 1, kScreenColumns, ' ', attribute);
      std::string title = texts_[hit.text].title.substr(0, kTitleWidth - 1);
      WriteTextAttr(row, 2, title, attribute);
      std::string number = std::to_string(hit.line + 1);
      WriteTextAttr(row, kLineColumn - 2 - static_cast<int>(number.size()), number, attribute);
      std::string shown = ShownPart(hit.shown, Viewer.words);
      WriteTextAttr(row, kLineColumn, shown, attribute);
      // The words are looked for again in the part shown, because ShownPart may have shifted the
      // line and places in the whole line would no longer fit.
      for (auto [start, length] : WordPlaces(shown, Viewer.words))
        for (std::size_t c = start; c < start + length && c < shown.size(); ++c)
          Video().At(row, kLineColumn + static_cast<int>(c)).attribute = kReaderFoundAttribute;
    }
    FillBox(kNoteRow, 1, 1, kScreenColumns, ' ', kReaderTextAttribute);
    WriteTextAttr(kNoteRow, 1, NoteOf(search_).substr(0, kScreenColumns), kReaderTextAttribute);
    FillBox(kKeyLineRow, 1, 1, kScreenColumns, ' ', kReaderHeadAttribute);
    WriteMarked(kKeyLineRow, 1, KeyLine(), kReaderHeadAttribute, kReaderKeyAttribute);
    ++Video().changes;
  }

  std::vector<LinkedText> texts_;
  CatalogueSearch search_;
  long long top_ = 0;
  long long selected_ = 0;
};

void ShowProgress(std::size_t text, std::size_t count) {
  DrawBox(10, 18, 5, 46, 2, kMessageAttribute, kMessageAttribute);
  WriteTextAttr(11, 21,
                "Suche in allen Texten: Text"_cp + NumberText(static_cast<long long>(text + 1)) +
                    " von"_cp + NumberText(static_cast<long long>(count)),
                kMessageAttribute);
  WriteTextAttr(13, 21, "ESC = Suche abbrechen"_cp, kMessageAttribute);
  PumpDisplay();
}

}  // namespace

// The drive letter is copied now, while the diskette is asked about anew at each call of atHand.
SearchPlace ViewerSearchPlace() {
  return {std::string(1, Viewer.drive) + ":", [](int disk) { return DisketteAtHand(disk); }};
}

void SearchAllTexts() {
  // The screen behind the words box and the progress, shown again under a message.
  const auto behind = Video().cells;
  if (!AskSearchWords(Viewer.words)) return;
  std::vector<LinkedText> texts = LinkedTexts(Viewer.catalogue);
  CatalogueSearch search = SearchTexts(texts, Viewer.words, ViewerSearchPlace(),
                                       [&](std::size_t t) { ShowProgress(t, texts.size()); });
  if (search.hits.empty()) {
    std::vector<std::string> lines{search.stopped ? "Die Suche ist abgebrochen."_cp
                                                  : "Die Suchworte kommen in keinem Text vor."_cp};
    std::string note = NoteOf(search);
    // After ESC the first line already says that the search was broken off, so the note, which
    // would repeat it, is left out.
    if (!note.empty() && !search.stopped) lines.push_back(Trim(note));
    Video().cells = behind;
    ++Video().changes;
    ShowMessage(lines);
    return;
  }
  // Both are moved into the list and must not be used here afterwards; the progress function,
  // which refers to texts, has done its work by now.
  HitList list(std::move(texts), std::move(search));
  list.Run();
}
