#pragma once
// Opening the text of a menu entry: its KAT file on the catalogue's drive, asking for the
// diskette that holds it first when the catalogue is read from a diskette set.
#include "viewer/catalogue_model.h"

void OpenEntry(const MenuEntry& entry);

// How long the opening of a text scans it before the first page shows (the reader scans on while
// it waits for keys). Tests set it to 0: one piece of the file, then the page.
extern double OpeningScanMs;
