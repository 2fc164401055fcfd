#pragma once
// Search in the text reader: up to three words of up to 30 characters, found as whole or partial
// words in any mix of small and capital letters.
#include <string>
#include <string_view>
#include <vector>

#include "viewer/kat_text.h"

constexpr int kSearchWords = 3;
constexpr int kSearchWordLength = 30;

// Asks for the words in a box (RETURN goes to the next word, after the third the search starts;
// ESC cancels). Returns false when cancelled; *words keeps the old words then.
bool AskSearchWords(std::vector<std::string>& words);
// The first line from index `from` on that holds one of the words; kNotFound when none does.
// Scans the text on as far as the search goes. In a text far longer than a catalogue's, ESC
// typed while it searches stops the search (kSearchStopped); other keys typed then are dropped.
constexpr long long kNotFound = -1;
constexpr long long kSearchStopped = -2;
long long FindLine(KatText& text, const std::vector<std::string>& words, long long from);
// The last line before index `before` that holds one of the words (before < 0: from the end of
// the text); kNotFound or kSearchStopped as FindLine. Scans the text to its end first.
long long FindLineBefore(KatText& text, const std::vector<std::string>& words, long long before);
// Where the words stand in one line: pairs of (start, length), in any order.
std::vector<std::pair<std::size_t, std::size_t>> WordPlaces(std::string_view line,
                                                            const std::vector<std::string>& words);
