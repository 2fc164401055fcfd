#pragma once
// The catalogue's run-length rule, shared by the KAT records and the control file's own texts:
// maximal runs of equal characters from left to right; 3 to 31 of them as the count byte and the
// character, 32 and more as the byte 2, the count byte and the character; runs of one or two
// stay as they are.
#include <cstddef>
#include <string>
#include <string_view>

constexpr char kLongRunMarker = 2;
// The longest run one code holds: a count is one byte.
constexpr std::size_t kLongestRun = 255;
// The control file's counts stay below its record terminator 255.
constexpr std::size_t kLongestControlRun = 254;

// Appends the code of text to out. A run longer than longestRun (at least 3) is coded as
// consecutive runs of longestRun and a last piece of what is left, which stays literal when it
// is one or two characters. The code is never longer than the text.
void AppendShortened(std::string& out, std::string_view text, std::size_t longestRun);
// Replaces text by its code.
void ShortenRecord(std::string& text, std::size_t longestRun = kLongestRun);
// The text a code stands for, decoded strictly from left to right.
std::string ExpandRuns(std::string_view code);
