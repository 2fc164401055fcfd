#include "editors/title_logo.h"

void EditTitleLogo() {}
