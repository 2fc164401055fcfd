#pragma once
// The catalogue viewer velkora-view: the built catalogue as the customer sees it. It reads
// VELKORA.ASS from one drive (the program folder or the first diskette of a set), shows the
// title screen with the main menu bar, the rubric and file menus, and the KAT texts in the reader.
#include <string>

#include "viewer/catalogue_model.h"

// The catalogue in use, the drive it is read from and the diskette now in that drive.
extern Catalogue ViewerCatalogue;
extern char CatalogueDrive;
extern int InsertedDisk;
extern bool ViewerEnded;

// Runs the viewer on the catalogue of a drive until the customer ends it. Returns false when the
// control file could not be used (the message has been shown and acknowledged).
bool RunViewer(char drive);

// Opens the KAT file of a menu entry in the reader, asking for its diskette first when needed.
void OpenEntry(const MenuEntry& entry);

// Puts the viewer's globals back to their state at start.
void ResetViewer();
