/*
 * Checks the strict reading of UTF-8 and that its users agree on it. ReadUtf8 judges the one
 * sequence at the start of the bytes, IsValidUtf8 a whole text. The last test gives the same
 * overlong bytes to the text conversion and to the key decoder, and both must refuse them.
 */
#include "platform/text/utf8.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text/cp437.h"
#include "platform/console/key_decoder.h"

namespace {

using Kind = Utf8Sequence::Kind;

struct Case {
  std::string bytes;
  Kind kind;
  // How many bytes the sequence takes up, and so where reading goes on. For E2 95 "a" it is 2: the
  // "a" belongs to no sequence and must not be swallowed.
  std::size_t length;
  char32_t codePoint;
};

// Broken means that a byte already there rules the sequence out; incomplete means that the bytes
// ran out while it could still become valid, so more input may finish it.
TEST(Utf8, StrictReadingOfOneSequence) {
  const Case kCases[] = {
      {"$", Kind::kCharacter, 1, U'$'},
      {"\xC3\xBC", Kind::kCharacter, 2, U'\u00FC'},
      {"\xE2\x95\x90", Kind::kCharacter, 3, U'\u2550'},
      {"\xF0\x9F\x98\x80", Kind::kCharacter, 4, 0x1F600},
      {"\xF4\x8F\xBF\xBF", Kind::kCharacter, 4, 0x10FFFF},
      {"\xC0\xA4", Kind::kBroken, 1, 0},          // overlong "$"
      {"\xC1\xBF", Kind::kBroken, 1, 0},          // overlong DEL
      {"\xE0\x80\xA4", Kind::kBroken, 1, 0},      // overlong in three bytes
      {"\xF0\x80\x80\xA4", Kind::kBroken, 1, 0},  // overlong in four bytes
      {"\xED\xA0\x80", Kind::kBroken, 1, 0},      // a surrogate
      {"\xF4\x90\x80\x80", Kind::kBroken, 1, 0},  // past U+10FFFF
      {"\xF5\x80\x80\x80", Kind::kBroken, 1, 0},
      {"\x80", Kind::kBroken, 1, 0},
      {"\xE2\x95"
       "a",
       Kind::kBroken, 2, 0},  // the start that could have gone on
      {"\xE2\x95", Kind::kIncomplete, 2, 0},
      {"\xF0", Kind::kIncomplete, 1, 0},
  };
  for (const Case& test : kCases) {
    Utf8Sequence sequence = ReadUtf8(test.bytes);
    EXPECT_EQ(sequence.kind, test.kind) << testing::PrintToString(test.bytes);
    EXPECT_EQ(sequence.length, test.length) << testing::PrintToString(test.bytes);
    // The code point has a meaning only for a whole character.
    if (test.kind == Kind::kCharacter) {
      EXPECT_EQ(sequence.codePoint, test.codePoint) << testing::PrintToString(test.bytes);
    }
  }
}

TEST(Utf8, WholeTexts) {
  EXPECT_TRUE(IsValidUtf8(""));
  EXPECT_TRUE(
      IsValidUtf8("Rubriken- und Dateimen\xC3\xBC"
                  "s\r\n"));
  EXPECT_FALSE(IsValidUtf8("Men\x81"));  // code page 437 ü
  EXPECT_FALSE(IsValidUtf8("a\xC0\xA4"));
  EXPECT_FALSE(IsValidUtf8("cut \xE2\x95"));
}

TEST(Utf8, KeyDecoderAndTextConversionRefuseTheSameBytes) {
  // Each byte of the overlong form gives its own "?", while the cut-off E2 95 below gives one for
  // both bytes.
  EXPECT_EQ(Utf8ToCp437("\xC0\xA4"), "??");
  bool lossy = false;
  EXPECT_EQ(Utf8ToCp437("a\xC0\xA4"
                        "b\xE2\x95",
                        &lossy),
            "a??b?");
  EXPECT_TRUE(lossy);
  EXPECT_EQ(Utf8ToCp437("F\xC3\xBC\xE2\x95\x90"), "F\x81\xCD");
  for (const DecodedKey& key : DecodeKeys("\xC0\xA4")) EXPECT_TRUE(key.refused);
}

}  // namespace
