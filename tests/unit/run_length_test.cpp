// The run-length rule of the KAT records and of the control file's own texts.
#include "catalogue_format/run_length.h"

#include <gtest/gtest.h>

#include <string>

#include "session.h"

namespace {

// The count n must not be negative, since the cast would turn it into a huge length.
std::string Repeat(char c, int n) {
  return std::string(static_cast<std::size_t>(n), c);
}

// A run of up to two stays as it is, so "aab" is unchanged. From 3 to 31 it becomes its count and
// the character, so 31 times c gives 31, 99. From 32 on a leading 2 marks the count, giving 2, 32,
// 99. Runs beyond the limit are split and the rest is coded by the same rule: 300 is 255 and 45,
// while 256 leaves a single plain x.
TEST(ShortenRecord, CodesMaximalRunsAndSplitsRunsLongerThanTheLongestCount) {
  struct Case {
    std::size_t longestRun;
    std::string text;
    std::string code;
  } cases[] = {
      {kLongestRun, "", ""},
      {kLongestRun, "ab", "ab"},
      {kLongestRun, "aab", "aab"},
      {kLongestRun, "aaab", Bytes({3, 97, 98})},
      {kLongestRun, Repeat('c', 31), Bytes({31, 99})},
      {kLongestRun, Repeat('c', 32), Bytes({2, 32, 99})},
      {kLongestRun, "Hallo-----", Bytes({72, 97, 108, 108, 111, 5, 45})},
      {kLongestRun, Repeat('x', 255), Bytes({2, 255, 120})},
      {kLongestRun, Repeat('x', 256), Bytes({2, 255, 120, 120})},
      {kLongestRun, Repeat('x', 258), Bytes({2, 255, 120, 3, 120})},
      {kLongestRun, Repeat('x', 300), Bytes({2, 255, 120, 2, 45, 120})},
      {kLongestRun, Bytes({1, 1, 1}), Bytes({3, 1})},
      // The control file: no count may be taken for its terminator 255.
      {kLongestControlRun, Repeat('-', 254), Bytes({2, 254, '-'})},
      {kLongestControlRun, Repeat('-', 255), Bytes({2, 254, '-', '-'})},
      {kLongestControlRun, "a" + Repeat(' ', 300) + "b",
       Bytes({'a', 2, 254, ' ', 2, 46, ' ', 'b'})},
      {kLongestControlRun, Repeat('x', 508) + "yyy", Bytes({2, 254, 'x', 2, 254, 'x', 3, 'y'})},
      {kLongestControlRun, Repeat('x', 510), Bytes({2, 254, 'x', 2, 254, 'x', 'x', 'x'})},
      {kLongestControlRun, "Hallo-----", Bytes({72, 97, 108, 108, 111, 5, 45})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.text.size()) + " characters, longest run " +
                 std::to_string(c.longestRun));
    // ShortenRecord works in place, so the copy keeps c.text for the comparison after expanding.
    std::string text = c.text;
    ShortenRecord(text, c.longestRun);
    EXPECT_EQ(Show(text), Show(c.code));
    // ExpandRuns is not told the limit, so codes made with either one must read back by the same
    // rule.
    EXPECT_EQ(ExpandRuns(text), c.text);
  }
}

// Texts without the bytes 0 to 31 (which a code's counts would stand for) read back exactly,
// in codes never longer than the texts.
TEST(ShortenRecord, RandomTextsReadBackExactly) {
  // The fixed start value gives the same sequence of states on each run.
  std::uint32_t state = 11;
  auto next = [&](std::uint32_t bound) {
    state = state * 1103515245u + 12345u;
    // The low bits of such a generator repeat after few steps, so they are shifted away. The
    // result lies between 0 and bound - 1, and bound must not be 0.
    return (state >> 8) % bound;
  };
  for (int i = 0; i < 2000; ++i) {
    std::string text;
    // The length is a lower bound: one append in four may add up to 400 equal characters, which
    // takes runs past both limits.
    std::uint32_t length = next(700);
    while (text.size() < length) text.append(next(4) == 0 ? next(400) + 1 : 1, "ab -="[next(5)]);
    for (std::size_t longestRun : {kLongestRun, kLongestControlRun}) {
      std::string code = text;
      ShortenRecord(code, longestRun);
      ASSERT_LE(code.size(), text.size());
      ASSERT_EQ(ExpandRuns(code), text) << text.size() << " characters";
    }
  }
}

}  // namespace
