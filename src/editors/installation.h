#pragma once
// F4: the general installation values.
void EditInstallation();
