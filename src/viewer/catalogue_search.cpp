/*
 * Builds one ordered list of the KAT files the menus link and looks for words in them, either
 * through the whole list or up to the nearest hit in a neighbouring text. LinkedTexts fixes the
 * order; the text numbers in the hits and the `from` of HitInOtherTexts are indexes into that
 * vector, so it must stay unchanged between the calls. SearchTexts reads a text while it is still
 * being scanned, so hits come up before its length is known.
 */
#include "viewer/catalogue_search.h"

#include <algorithm>
#include <set>

#include "platform/console/keyboard.h"
#include "platform/console/machine.h"
#include "viewer/kat_text.h"
#include "viewer/search.h"

namespace {

constexpr double kScanPieceMs = 50;
// Typed keys are looked at this often while the search goes through records.
constexpr std::size_t kKeyCheckRecords = 1 << 14;

// The first entry that links a file gives its title and diskette; a later link to the same file
// name is dropped.
void AddLink(std::vector<LinkedText>& texts, std::set<std::string>& seen,
             const Catalogue& catalogue, const MenuEntry& entry) {
  if (entry.kind != MenuEntry::Kind::kChoice || entry.link.empty()) return;
  std::string name = KatFileName(entry.link);
  if (name.empty() || !seen.insert(name).second) return;
  texts.push_back({entry.text, name, DiskOfLink(catalogue, entry.link)});
}

// Reads away the waiting keys up to an ESC, so other keys typed during the search are lost.
bool StopTyped() {
  while (KeyWaiting())
    if (ReadKey() == keys::kEscape) return true;
  return false;
}

void AddDisk(std::vector<int>& disks, int disk) {
  if (std::find(disks.begin(), disks.end(), disk) == disks.end()) {
    disks.push_back(disk);
    std::sort(disks.begin(), disks.end());
  }
}

bool OpenText(KatText& text, const SearchPlace& place, const LinkedText& linked) {
  return text.Open(place.driveName + "\\" + linked.name);
}

}  // namespace

std::vector<LinkedText> LinkedTexts(const Catalogue& catalogue) {
  std::vector<LinkedText> texts;
  std::set<std::string> seen;
  for (std::size_t i = 0; i < catalogue.menus.size(); ++i) {
    const FileMenu& menu = catalogue.menus[i];
    // The first rubrics.size() menus count as rubrics here; one without entries may link a text
    // through its own title.
    if (menu.entries.empty() && i < catalogue.rubrics.size())
      AddLink(texts, seen, catalogue, menu.title);
    for (const MenuEntry& entry : menu.entries) AddLink(texts, seen, catalogue, entry);
  }
  return texts;
}

std::optional<std::size_t> LinkedTextIndex(const std::vector<LinkedText>& texts,
                                           const std::string& name) {
  for (std::size_t i = 0; i < texts.size(); ++i)
    if (texts[i].name == name) return i;
  return std::nullopt;
}

CatalogueSearch SearchTexts(const std::vector<LinkedText>& texts,
                            const std::vector<std::string>& words, const SearchPlace& place,
                            const std::function<void(std::size_t text)>& progress) {
  CatalogueSearch result;
  for (std::size_t t = 0; t < texts.size() && !result.stopped; ++t) {
    const LinkedText& linked = texts[t];
    // Without an atHand function no diskette is passed over.
    if (place.atHand && !place.atHand(linked.disk)) {
      AddDisk(result.disksNotSearched, linked.disk);
      continue;
    }
    if (progress) progress(t);
    KatText text;
    if (!OpenText(text, place, linked)) {
      result.unreadable.push_back(linked.name);
      continue;
    }
    bool found = false;
    // The loop has no end test of its own because Count() grows during the scan: if i still lies
    // beyond it after the inner loop, the text is at its end.
    for (std::size_t i = 0;; ++i) {
      while (i >= text.Count() && !text.Complete()) text.Scan(kScanPieceMs);
      if (i >= text.Count() || i >= kKatMostRecords) break;
      const std::string& line = text.Line(i);
      if (!WordPlaces(line, words).empty()) {
        found = true;
        if (result.hits.size() < kMostListedHits)
          result.hits.push_back(
              {static_cast<std::uint32_t>(t), static_cast<std::uint32_t>(i), line});
        ++result.hitCount;
      }
      // The counter runs on across texts, so the keyboard is looked at after records 16384, 32768
      // and so on, wherever a text ends.
      if (++result.records % kKeyCheckRecords == 0 && StopTyped()) {
        result.stopped = true;
        break;
      }
    }
    // Also reached after ESC, so a text broken off after a hit still counts.
    if (found) ++result.textsWithHits;
    PumpDisplay();
  }
  return result;
}

std::optional<HitPlace> HitInOtherTexts(const std::vector<LinkedText>& texts,
                                        const std::vector<std::string>& words,
                                        const SearchPlace& place, std::size_t from, bool forward,
                                        std::vector<int>* passedOver) {
  std::vector<std::size_t> order;
  if (forward) {
    for (std::size_t t = from + 1; t < texts.size(); ++t) order.push_back(t);
  } else {
    // Counts down without going below 0: from 3 gives 2, 1, 0, and a `from` beyond the list starts
    // at the last text.
    for (std::size_t t = std::min(from, texts.size()); t-- > 0;) order.push_back(t);
  }
  for (std::size_t index : order) {
    const LinkedText& linked = texts[index];
    if (place.atHand && !place.atHand(linked.disk)) {
      if (passedOver) AddDisk(*passedOver, linked.disk);
      continue;
    }
    KatText text;
    if (!OpenText(text, place, linked)) continue;
    long long line = forward ? FindLine(text, words, 0) : FindLineBefore(text, words, -1);
    // A stopped search ends the walk here; the caller gets the same empty result as for no hit.
    if (line == kSearchStopped) return std::nullopt;
    if (line >= 0) return HitPlace{index, line};
  }
  return std::nullopt;
}
