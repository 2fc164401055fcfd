#pragma once
// F10: the diskette colour names.
void EditDiskColours();
