/*
 * Asks for the search words and looks for them in a KAT text. A record is a hit when it holds at
 * least one of the words, in small or capital letters; WordPlaces decides this for both
 * directions. FindLine scans the file only as far as it has to, while FindLineBefore needs the
 * whole of it first. Both return a record index, kNotFound, or kSearchStopped after ESC.
 */
#include "viewer/search.h"

#include <algorithm>

#include "platform/text/cp437.h"
#include "platform/console/keyboard.h"
#include "platform/text/runtime.h"
#include "platform/console/video.h"
#include "ui/fields.h"
#include "ui/screen.h"
#include "viewer/view_screen.h"

namespace {

// The box holds its widest line, the key hint, with three blanks inside the frame on each side;
// the fields with their marks are narrower.
constexpr int kBoxRow = 8;
constexpr int kBoxWidth = 52;
constexpr int kBoxColumn = (80 - kBoxWidth) / 2 + 1;
constexpr int kFieldColumn = kBoxColumn + 12;
constexpr int kFieldAttribute = 0x70;
constexpr double kSearchScanMs = 50;
constexpr std::size_t kSearchKeyCheckRecords = 1 << 16;

}  // namespace

bool AskSearchWords(std::vector<std::string>& words) {
  DrawBox(kBoxRow, kBoxColumn, 9, kBoxWidth, 2, kMessageAttribute, kMessageAttribute);
  WriteTextAttr(kBoxRow + 1, kBoxColumn + 3, "Suchworte (bis zu drei, je bis 30 Zeichen)"_cp,
                kMessageAttribute);
  std::vector<std::string> fields(kSearchWords);
  for (int i = 0; i < kSearchWords; ++i) {
    fields[static_cast<std::size_t>(i)] =
        i < static_cast<int>(words.size()) ? words[static_cast<std::size_t>(i)] : "";
    // Each field has its full length from the start, filled with blanks; a longer word from an
    // earlier search is cut.
    fields[static_cast<std::size_t>(i)].resize(kSearchWordLength, ' ');
    int row = kBoxRow + 3 + i;
    WriteTextAttr(row, kBoxColumn + 3, "Wort"_cp + std::to_string(i + 1) + "  >"_cp,
                  kMessageAttribute);
    WriteTextAttr(row, kFieldColumn, fields[static_cast<std::size_t>(i)], kFieldAttribute);
    WriteTextAttr(row, kFieldColumn + kSearchWordLength, "<", kMessageAttribute);
  }
  WriteTextAttr(kBoxRow + 7, kBoxColumn + 3, "RETURN = nächstes Wort / suchen   ESC = zurück"_cp,
                kMessageAttribute);
  SetCursorShape(CursorShape::kUnderline);
  for (int i = 0; i < kSearchWords; ++i) {
    LineEdit(kBoxRow + 3 + i, kFieldColumn, fields[static_cast<std::size_t>(i)]);
    // ESC in any field leaves the caller's words as they were, since they are replaced only after
    // the last field.
    if (LastKey() == 27) {
      SetCursorShape(CursorShape::kHidden);
      return false;
    }
  }
  SetCursorShape(CursorShape::kHidden);
  words.clear();
  for (std::string& field : fields) {
    std::string word;
    for (char c : field)
      if (static_cast<unsigned char>(c) >= 32 && static_cast<unsigned char>(c) != 255) word += c;
    word = Trim(word);
    if (!word.empty()) words.push_back(word);
  }
  return !words.empty();
}

std::vector<std::pair<std::size_t, std::size_t>> WordPlaces(std::string_view line,
                                                            const std::vector<std::string>& words) {
  std::vector<std::pair<std::size_t, std::size_t>> places;
  std::string upper = ToUpper(line);
  for (const std::string& word : words) {
    if (word.empty()) continue;
    std::string wanted = ToUpper(word);
    // Going on at at + 1 finds overlapping places too: "ana" in "Banana" gives 1 and 3. The places
    // come word by word, not sorted along the line.
    for (std::size_t at = upper.find(wanted); at != std::string::npos;
         at = upper.find(wanted, at + 1))
      places.emplace_back(at, wanted.size());
  }
  return places;
}

long long FindLine(KatText& text, const std::vector<std::string>& words, long long from) {
  auto start = static_cast<std::size_t>(std::max(0LL, from));
  for (std::size_t i = start;; ++i) {
    while (i >= text.Count() && !text.Complete()) text.Scan(kSearchScanMs);
    if (i >= text.Count()) return kNotFound;
    if (!WordPlaces(text.Line(i), words).empty()) return static_cast<long long>(i);
    // A catalogue's text is searched in a moment; a far longer file takes seconds.
    if ((i - start) % kSearchKeyCheckRecords == kSearchKeyCheckRecords - 1) {
      while (KeyWaiting())
        if (ReadKey() == keys::kEscape) return kSearchStopped;
    }
  }
}

long long FindLineBefore(KatText& text, const std::vector<std::string>& words, long long before) {
  text.ScanAll();
  auto count = static_cast<long long>(text.Count());
  // A negative or too large `before` means from the end. The search begins one record earlier: 10
  // tries record 9 first, and 0 finds nothing.
  long long start = before < 0 || before > count ? count : before;
  for (long long i = start - 1; i >= 0; --i) {
    if (!WordPlaces(text.Line(static_cast<std::size_t>(i)), words).empty()) return i;
    if ((start - i) % static_cast<long long>(kSearchKeyCheckRecords) == 0) {
      while (KeyWaiting())
        if (ReadKey() == keys::kEscape) return kSearchStopped;
    }
  }
  return kNotFound;
}
