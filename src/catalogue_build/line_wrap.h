#pragma once
// Long lines of a text written on Linux, where an editor writes a paragraph as one line: the line
// is not cut at 80 columns but goes on in further records. Its TABs are expanded over the whole
// line (stops 9, 17, 25, ...); it is broken at the last blank that fits in 80 columns, the
// blanks at the break dropped and no indentation carried over; a word wider than 80 columns is
// broken at column 80. And, for a text written the DOS way, whether the cut at 80 columns loses
// any of a line's text.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The cleaned line (no control bytes but TAB) with each TAB expanded to the next stop.
std::string ExpandTabsWhole(std::string_view cleaned);

// The rows of an expanded line, each at most 80 columns; an empty line is one empty row.
std::vector<std::string_view> WrapRows(std::string_view expanded);

// Follows a line piece by piece, as the DOS rules read it, and tells whether a character that
// is not a blank lies beyond column 80 once the line is cleaned and its TABs expanded.
class LineCutCheck {
 public:
  void Take(std::string_view piece);
  bool Cut() const { return cut_; }

 private:
  std::size_t column_ = 0;
  bool cut_ = false;
};
