#include <gtest/gtest.h>

#include <string>

#include "catalogue_build/line_wrap.h"

namespace {

std::string Repeat(char c, std::size_t n) {
  return std::string(n, c);
}

// Whether a DOS line loses text at the cut: a character that is no blank beyond column 80 once
// the bytes a record drops are gone and the TABs are expanded. The line is fed whole, in every
// pair of pieces and in three, as a long line comes from the reader.
TEST(LineCutCheck, TellsALossBeyondColumn80HoweverTheLineIsCut) {
  const std::string x80 = Repeat('x', 80);
  struct Case {
    const char* what;
    std::string line;
    bool cut;
  } cases[] = {
      {"empty", "", false},
      {"80 columns", x80, false},
      {"81 columns", x80 + "y", true},
      {"blanks beyond 80", x80 + "    ", false},
      {"a letter after blanks beyond 80", x80 + "   y", true},
      {"TABs beyond 80", x80 + "\t\t  ", false},
      {"ten TABs, then a letter at column 81", Repeat('\t', 10) + "y", true},
      {"nine TABs and 8 letters", Repeat('\t', 9) + Repeat('y', 8), false},
      {"nine TABs and 9 letters", Repeat('\t', 9) + Repeat('y', 9), true},
      {"a TAB from column 77 to 81", Repeat('x', 76) + "\ty", true},
      {"a TAB from column 72 to 73", Repeat('x', 71) + "\ty", false},
      {"dropped bytes take no column", Repeat('x', 79) + "\x01\x1F" + "y", false},
      {"byte 255 takes no column", Repeat('x', 79) + "\xFF" + "yz", true},
      {"a dropped byte before a TAB", Repeat('x', 78) + "\x1F\ty", true},
      {"only dropped bytes", Repeat('\x01', 120) + "y", false},
      {"dropped bytes in a long line", Repeat('\x02', 30) + Repeat('x', 60) + "\xFF" + "   ",
       false},
      {"umlauts count as columns", Repeat('\x84', 80) + "\x94", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LineCutCheck whole;
    whole.Take(c.line);
    EXPECT_EQ(whole.Cut(), c.cut);
    const std::string_view line(c.line);
    for (std::size_t at = 0; at <= line.size(); ++at) {
      LineCutCheck two;
      two.Take(line.substr(0, at));
      two.Take(line.substr(at));
      EXPECT_EQ(two.Cut(), c.cut) << "pieces at " << at;
      const std::size_t next = std::min(line.size(), at + 7);
      LineCutCheck three;
      three.Take(line.substr(0, at));
      three.Take(line.substr(at, next - at));
      three.Take(line.substr(next));
      EXPECT_EQ(three.Cut(), c.cut) << "pieces at " << at << " and " << next;
    }
  }
}

}  // namespace
