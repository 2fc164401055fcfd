#pragma once
// UTF-8 text turned into code page 437 for storing, as the conversion does with a text written on
// Linux. A character code page 437 lacks, or holds only among the control bytes 1 to 31 (§, ¶,
// the arrows, the bullet), which a stored text cannot keep, becomes its usual stand-in (“ ” „ to
// ", – — to -, € to EUR, a non-breaking space to a blank, č to c ...) or '?'.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// Appends the code page 437 form of utf8 to out, read by ReadUtf8, until out has grown by
// maxBytes bytes (a stand-in that would reach beyond is cut there). A broken sequence becomes '?'.
// Every character gives at least one byte, but for a combining mark that makes one letter of
// code page 437 with the ASCII letter before it ("u" and U+0308 give "ü"). Returns how many
// characters were not taken as themselves (stand-ins and '?') in what was appended. Control
// characters 0 to 31 stay as they are.
std::size_t AppendUtf8AsCp437(std::string& out, std::string_view utf8,
                              std::size_t maxBytes = std::string::npos);

// The one character that an ASCII letter followed by a combining mark (U+0300 to U+036F) stands
// for, as far as Latin-1 has it: "u" and U+0308 are "ü", as a text in decomposed form (copied
// from a PDF or a Mac) writes it. Nothing for any other pair.
std::optional<char32_t> ComposedLetter(char base, char32_t mark);
bool IsCombiningMark(char32_t codePoint);
// The stand-in of one character code page 437 lacks ("EUR" for €, "-" for –, '"' for „ and “),
// in ASCII; nothing when it has none.
std::optional<std::string> StandInText(char32_t codePoint);
