#pragma once
// The search across all texts of the catalogue: the texts the control file links (each KAT file
// once, in the order of the menus), searched for the words as the reader searches one text, and
// the next and the previous hit across texts.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "viewer/catalogue_model.h"

struct LinkedText {
  std::string title;  // the menu entry's text
  std::string name;   // the KAT file, "003.KAT"
  int disk = 1;       // the diskette of the set that holds it
};
// The texts the rubric and file menus link, each KAT file once, in the order of the menus.
std::vector<LinkedText> LinkedTexts(const Catalogue& catalogue);
// The index of the KAT file among the texts; none when no menu links it.
std::optional<std::size_t> LinkedTextIndex(const std::vector<LinkedText>& texts,
                                           const std::string& name);

// The list holds this many hits at most; the count goes on beyond.
constexpr std::size_t kMostListedHits = 10000;

struct SearchHit {
  std::uint32_t text = 0;  // index into the texts searched
  std::uint32_t line = 0;  // from 0
  std::string shown;       // the line as the reader shows it
};

struct CatalogueSearch {
  std::vector<SearchHit> hits;  // in the order of the texts and their lines
  std::size_t hitCount = 0;     // all hits, those beyond the list too
  std::size_t textsWithHits = 0;
  std::size_t records = 0;      // records searched
  std::vector<int> disksNotSearched;     // diskettes of the set not in the drive, ascending
  std::vector<std::string> unreadable;   // KAT files that could not be opened
  bool stopped = false;                  // ESC stopped the search
};

// Where the search looks: the drive ("C:"), and which diskettes of the set can be read now.
struct SearchPlace {
  std::string driveName;
  std::function<bool(int disk)> atHand;
};

// Searches every text at hand for the words. ESC typed meanwhile stops the search (what was
// found so far stays); progress, when given, is told the text being searched.
CatalogueSearch SearchTexts(const std::vector<LinkedText>& texts,
                            const std::vector<std::string>& words, const SearchPlace& place,
                            const std::function<void(std::size_t text)>& progress = {});

// The first hit in the texts after text `from` (forward) or before it (backward), the text
// itself left out: the first line of the next text that holds a word, or the last line of the
// previous one. Texts not at hand are passed over and added to *passedOver.
struct HitPlace {
  std::size_t text = 0;
  long long line = 0;
};
std::optional<HitPlace> HitInOtherTexts(const std::vector<LinkedText>& texts,
                                        const std::vector<std::string>& words,
                                        const SearchPlace& place, std::size_t from, bool forward,
                                        std::vector<int>* passedOver);
