#pragma once
// The search across all texts as the customer uses it: the words asked for (the last ones
// offered again), the search with its progress, and the list of hits (text, line, the line
// itself); RETURN opens a hit's text at its line.
#include "viewer/catalogue_search.h"

// Asks for the words, searches every text at hand and shows the hits until the customer leaves
// the list.
void SearchAllTexts();

// Where the viewer searches: its drive, and the diskettes of a set that can be read now.
SearchPlace ViewerSearchPlace();
