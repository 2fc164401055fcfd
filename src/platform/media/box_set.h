#pragma once
// A box's new set replaces the old one whole: its images are made and filled under names that no
// image pattern takes (".disk01.img.neu"), and put in place together once the set is complete. A
// mark written before the renames says how many images the new set has, so that a build ended
// among the renames is finished by the next one, and one ended before them leaves the old set.
#include <string>
#include <vector>

#include "platform/dos/root_folder.h"
#include "platform/media/diskette.h"

// "disk01.img", and the name its new image has until the set is complete.
std::string BoxImageName(int number);
std::string FreshImageName(int number);

// Before a new set is begun: a complete set that an ended build left under its new names is put
// in place; every other image left under a new name (a build ended before its set was whole) is
// removed.
void TidyBox(RootFolder& box);

// Puts the new images 1..count in place (they must all be there under their new names), then
// removes the images of the old set above count. When the mark cannot be written or the first
// rename fails, the new set is given up and removed, and the old one stays whole.
SetInPlace PutSetInPlace(RootFolder& box, int count);
