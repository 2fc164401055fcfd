#pragma once
// The viewer's one state: the catalogue in use, the drive it is read from, the diskette now in
// that drive, and whether the customer has ended the viewer.
#include "viewer/catalogue_model.h"

struct ViewerState {
  Catalogue catalogue;
  char drive = 'C';
  int insertedDisk = 1;
  bool ended = false;
};

extern ViewerState Viewer;

// Puts the viewer's state back to its state at start.
void ResetViewer();
