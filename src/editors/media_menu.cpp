#include "editors/media_menu.h"

void EditMediaMenu() {}
