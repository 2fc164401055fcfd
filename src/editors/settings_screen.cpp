#include "editors/settings_screen.h"

void EditSettings() {}
