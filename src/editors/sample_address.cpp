#include "editors/sample_address.h"

void EditSampleAddress() {}
