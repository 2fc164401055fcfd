#include "catalogue_build/line_wrap.h"

#include "catalogue_build/kat_record.h"

namespace {

constexpr std::size_t kTabWidth = 8;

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
  for (char c : piece) {
    auto byte = static_cast<unsigned char>(c);
    if (!IsKeptByte(byte)) continue;
    if (byte == '\t') {
      column_ = (column_ / kTabWidth + 1) * kTabWidth;
      continue;
    }
    if (column_ >= kKatColumns && byte != ' ') {
      cut_ = true;
      return;
    }
    ++column_;
  }
}
