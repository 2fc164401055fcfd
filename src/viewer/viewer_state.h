#pragma once
// The viewer's one state: the catalogue in use, the drive it is read from, the diskette now in
// that drive, the words of the last search (they stay until the customer changes them), and
// whether the customer has ended the viewer.
#include <string>
#include <vector>

#include "platform/dos/dos.h"
#include "viewer/catalogue_model.h"

struct ViewerState {
  Catalogue catalogue;
  char drive = kProgramDrive;
  int insertedDisk = 1;
  std::vector<std::string> words;
  bool ended = false;
};

extern ViewerState Viewer;

// Puts the viewer's state back to its state at start.
void ResetViewer();
