#pragma once
// The end of a set on a medium that is more than diskettes: a folder or CD drive with web = yes
// gets the web catalogue of the set in its folder WEB, and a CD drive writes its image.

// After the disk map is written: true when the medium is complete. On false the lines on the
// screen say why (the image could not be written; the previous image is whole).
bool CloseMedium(char drive);
