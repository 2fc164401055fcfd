#include "platform/drive_setup.h"

std::unique_ptr<Drive> CreateDisketteDrive(char, const DriveSettings&) { return nullptr; }
