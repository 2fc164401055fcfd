#pragma once
// Opening the text of a menu entry: its KAT file on the catalogue's drive, asking for the
// diskette that holds it first when the catalogue is read from a diskette set.
#include <string>

#include "viewer/catalogue_model.h"

void OpenEntry(const MenuEntry& entry);

// Opens the KAT file `name` (on diskette `disk` of the set) under the title, at line `line`
// (from 0), and reads it; when the reader goes on to the hit of another text, that one follows.
void OpenTextAt(const std::string& title, const std::string& name, int disk, long long line);

// The program folder holds every KAT file of the set; a diskette drive holds one diskette's.
bool DriveHoldsWholeSet();
// Whether the text of diskette `disk` can be read without asking for a diskette.
bool DisketteAtHand(int disk);
// What diskette `disk` is, for a message: "Diskette 2 des Satzes (diskettes/a/disk02.img)".
std::string DisketteName(int disk);

// How long the opening of a text scans it before the first page shows (the reader scans on while
// it waits for keys). Tests set it to 0: one piece of the file, then the page.
extern double OpeningScanMs;
