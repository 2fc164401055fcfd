#pragma once
// The text reader: one KAT text on the whole screen, the head line with its name, record count
// and current record, the key line of the control file at the bottom; the keys of the key table.
#include <string>
#include <vector>

struct ReaderState {
  std::string title;
  std::vector<std::string> lines;
  int top = 0;                     // index of the first line shown
  int current = 0;                 // index of the current line
  std::vector<std::string> words;  // the search words, at most three
};

void ReadText(const std::string& title, std::vector<std::string> lines);

// The number of text rows the reader shows at a time.
constexpr int kReaderRows = 23;
