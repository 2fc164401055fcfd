#pragma once
// The search index of the web site, in parts of about WebSearchPartBytes, so that the search
// shows its first hits while the rest loads: each part is a script that hands an array of texts
// to the search and names the part after it (none after the last).
// A part is a head, one entry per text (its page, its title and its lines joined by line ends,
// from 0), and a foot. An entry is built a line at a time, so that a long text costs one line at
// a time.
#include <cstddef>
#include <string>
#include <string_view>

#include "web/web_pages.h"

// A part ends after the text that brings it to this size (tests make it small).
extern std::size_t WebSearchPartBytes;

// Part 1 is suchindex.js, the page's first; then suchindex-2.js, ...
std::string SearchIndexPartName(int part);
std::string SearchIndexHead();
std::string SearchIndexEntryHead(const WebText& text, bool first);
void AppendSearchIndexLine(std::string& out, std::string_view cp437Line, bool first);
std::string SearchIndexEntryFoot();
// `next` is the name of the part after this one, empty for the last.
std::string SearchIndexFoot(const std::string& next);
