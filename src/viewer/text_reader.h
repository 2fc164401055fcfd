#pragma once
// The text reader: one KAT text on the whole screen, the head line with its name, record count
// and current record, the key line of the control file at the bottom; the keys of the key table.
#include <string>
#include <vector>

#include "viewer/kat_text.h"

struct ReaderState {
  std::string title;
  KatText* text = nullptr;
  long long top = 0;               // index of the first line shown
  long long current = 0;           // index of the current line
  std::vector<std::string> words;  // the search words, at most three
};

// Shows the text until the customer leaves it. While the reader waits for a key, it goes on
// scanning a text that is not yet scanned to its end, and counts its records in the head line.
// Damage in the file (named by fileName) is told once, whenever the scan finds it: before the
// first page, or over the page when it is found later.
void ReadText(const std::string& title, KatText& text, const std::string& fileName);

// The number of text rows the reader shows at a time.
constexpr int kReaderRows = 23;
