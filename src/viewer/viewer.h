#pragma once
// The catalogue viewer velkora-view: the built catalogue as the customer sees it. It reads
// VELKORA.ASS from one drive (the program folder or the first diskette of a set), shows the
// title screen with the main menu bar, the rubric and file menus, and the KAT texts in the reader.

// Runs the viewer on the catalogue of a drive until the customer ends it. Returns false when the
// control file could not be used (the message has been shown and acknowledged).
bool RunViewer(char drive);
