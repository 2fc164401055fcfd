#pragma once
// The text reader: one KAT text on the whole screen, the head line with its name, record count
// and current record, the key line at the bottom; the keys of the key table and a Linux
// reader's keys (Space, b, g, G, /, n, N, q, Ctrl-L, Ctrl-Z).
#include <optional>
#include <string>
#include <vector>

#include "viewer/kat_text.h"

struct ReaderState {
  std::string title;
  KatText* text = nullptr;
  long long top = 0;      // index of the first line shown
  long long current = 0;  // index of the current line
};

// Where the reader goes on when it leaves its text for a hit in another one.
struct TextJump {
  std::string title;
  std::string name;  // the KAT file
  int disk = 1;
  long long line = 0;  // from 0
};

// Shows the text from line `line` on until the customer leaves it. While the reader waits for a
// key, it goes on scanning a text that is not yet scanned to its end, and counts its records in
// the head line. Damage in the file (named by fileName) is told once, whenever the scan finds
// it: before the first page, or over the page when it is found later. Returns the text to read
// next when n or N found the next hit in another text.
std::optional<TextJump> ReadText(const std::string& title, KatText& text,
                                 const std::string& fileName, long long line = 0);

// The number of text rows the reader shows at a time.
constexpr int kReaderRows = 23;
