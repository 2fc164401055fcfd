#pragma once
// The one UTF-8 reader of the system (RFC 3629, strictly): overlong forms (C0 A4 for "$"),
// surrogates and code points past U+10FFFF are broken sequences, never characters. The key decoder,
// Utf8ToCp437 and the reading of UTF-8 texts all use it, so they agree on every byte.
#include <cstddef>
#include <string_view>

struct Utf8Sequence {
  enum class Kind {
    kCharacter,   // codePoint holds the character
    kBroken,      // the first `length` bytes are no character: skip them as one
    kIncomplete,  // all bytes so far begin a character, but it is cut off after `length` bytes
  };
  Kind kind = Kind::kBroken;
  char32_t codePoint = 0;
  std::size_t length = 1;
};

// Reads the sequence at the start of bytes, which must not be empty. A broken sequence is its
// longest start that could still have become a character (at least one byte), as the Unicode
// standard counts them for replacement characters.
Utf8Sequence ReadUtf8(std::string_view bytes);

// True when the whole text is UTF-8 (an empty or plain ASCII text is).
bool IsValidUtf8(std::string_view text);
