#pragma once
// The search index of the web site, a script that fills one array: a head, one entry per text
// (its page, its title and its lines joined by line ends, from 0), and a foot. An entry is built
// a line at a time, so that a long text costs one line at a time.
#include <string>
#include <string_view>

#include "viewer/web_pages.h"

std::string SearchIndexHead();
std::string SearchIndexEntryHead(const WebText& text, bool first);
void AppendSearchIndexLine(std::string& out, std::string_view cp437Line, bool first);
std::string SearchIndexEntryFoot();
std::string SearchIndexFoot();
