#pragma once
// The two fixed files of the web site: the one style sheet (the PC's 16 colours, the 80-column
// screens that scale down or scroll on a phone, the print style of the order form) and the
// script of the offline search.
#include <string>

std::string StyleSheet();
std::string SearchScript();
// Marks the search words in a text page opened from the hit list.
std::string MarkScript();
