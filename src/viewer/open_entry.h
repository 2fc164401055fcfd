#pragma once
// Opening the text of a menu entry: its KAT file on the catalogue's drive, asking for the
// diskette that holds it first when the catalogue is read from a diskette set.
#include "viewer/catalogue_model.h"

void OpenEntry(const MenuEntry& entry);
