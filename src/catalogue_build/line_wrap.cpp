#include "catalogue_build/line_wrap.h"

#include <cstdint>
#include <cstring>

#include "catalogue_build/kat_record.h"

namespace {

constexpr std::size_t kTabWidth = 8;

// Whether [at, end), which holds no TAB, has a byte that a record drops (0 to 31, 255): eight
// bytes at a time, each word's bytes below 32 and of 255 found from its bits.
bool HasDroppedByte(const char* at, const char* end) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kTops = 0x8080808080808080ull;
  for (; end - at >= 8; at += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, at, sizeof word);
    const std::uint64_t below32 = (word - 32 * kOnes) & ~word & kTops;
    const std::uint64_t all = (~word - kOnes) & word & kTops;  // a byte of 255
    if ((below32 | all) != 0) return true;
  }
  for (; at < end; ++at)
    if (!IsKeptByte(static_cast<unsigned char>(*at))) return true;
  return false;
}

}  // namespace

std::string ExpandTabsWhole(std::string_view cleaned) {
  std::string expanded;
  expanded.reserve(cleaned.size() + 16);
  for (char c : cleaned) {
    if (c == '\t') {
      expanded.append(kTabWidth - expanded.size() % kTabWidth, ' ');
    } else {
      expanded += c;
    }
  }
  return expanded;
}

std::vector<std::string_view> WrapRows(std::string_view expanded) {
  std::vector<std::string_view> rows;
  std::string_view rest = expanded;
  do {
    if (rest.size() <= kKatColumns) {
      rows.push_back(rest);
      break;
    }
    // The break: the last blank within the row's 80 columns or just after them, unless only the
    // line's own indentation lies before it.
    std::size_t blank = rest.substr(0, kKatColumns + 1).rfind(' ');
    std::size_t text = rest.find_first_not_of(' ');
    std::size_t take = blank != std::string_view::npos && text < blank ? blank : kKatColumns;
    rows.push_back(rest.substr(0, take));
    rest.remove_prefix(take);
    std::size_t next = rest.find_first_not_of(' ');
    rest.remove_prefix(next == std::string_view::npos ? rest.size() : next);
  } while (!rest.empty());
  return rows;
}

void LineCutCheck::Take(std::string_view piece) {
  if (cut_) return;
  const char* at = piece.data();
  const char* const end = at + piece.size();
  while (at < end) {
    const auto* tab =
        static_cast<const char*>(std::memchr(at, '\t', static_cast<std::size_t>(end - at)));
    const char* stretchEnd = tab ? tab : end;
    if (!HasDroppedByte(at, stretchEnd)) {
      // Every byte of the stretch takes a column: those from column 80 on must be blanks.
      const auto length = static_cast<std::size_t>(stretchEnd - at);
      if (column_ + length > kKatColumns) {
        const char* from = at + (column_ >= kKatColumns ? 0 : kKatColumns - column_);
        for (; from < stretchEnd; ++from)
          if (*from != ' ') {
            cut_ = true;
            return;
          }
      }
      column_ += length;
    } else {
      for (const char* c = at; c < stretchEnd; ++c) {
        auto byte = static_cast<unsigned char>(*c);
        if (!IsKeptByte(byte)) continue;
        if (column_ >= kKatColumns && byte != ' ') {
          cut_ = true;
          return;
        }
        ++column_;
      }
    }
    if (!tab) break;
    column_ = (column_ / kTabWidth + 1) * kTabWidth;
    at = tab + 1;
  }
}
