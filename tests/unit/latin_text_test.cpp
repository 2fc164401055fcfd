#include "catalogue_build/latin_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// What a Windows-1252 text gives in code page 437, and how many characters were replaced in
// what was kept: a byte the set leaves unused is a "?" counted like any other character replaced,
// and only where it is kept.
TEST(LatinText, ReplacedCharactersAreCountedWhereTheyAreKept) {
  struct Case {
    std::string text;
    std::size_t maxBytes;
    std::string expected;
    std::size_t replaced;
  };
  const std::string unused(100, '\x81');
  const Case cases[] = {
      {"Gr\xF6\xDF" "e", 80, "Gr\x94\xE1" "e", 0},
      {"\x80 5", 80, "EUR 5", 1},
      {"a" + unused, 80, "a" + std::string(79, '?'), 79},
      {"a" + unused, 1000, "a" + std::string(100, '?'), 100},
      {"\x84" "Preis\x93 \x96 9", 80, "\"Preis\" - 9", 3},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(AppendLatinAsCp437(out, c.text, LatinKind::kWindows1252, c.maxBytes), c.replaced)
        << c.text;
    EXPECT_EQ(out, c.expected) << c.text;
  }
}

}  // namespace
