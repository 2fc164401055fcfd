#include "editors/installation.h"

void EditInstallation() {}
