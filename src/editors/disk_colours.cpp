#include "editors/disk_colours.h"

void EditDiskColours() {}
