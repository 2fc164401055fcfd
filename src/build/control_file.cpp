/*
 * Holds the shared label prefix, empty at start, beside two functions whose results are constant.
 */
#include "build/control_file.h"

std::string LabelPrefix;

bool WriteControlFile() { return true; }
// The count constructor keeps both zero bytes; a "\0\0" literal would convert to an empty string.
std::string AmountBytes(std::string_view) { return std::string(2, '\0'); }
