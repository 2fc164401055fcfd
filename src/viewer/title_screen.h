#pragma once
// The title screen of the catalogue: background, the dealer's logo and the two address windows,
// placed by the window layout of the control file, and the edition line on the last row.
#include "viewer/catalogue_model.h"

void DrawTitleScreen(const Catalogue& catalogue);
