#pragma once
// F8: the sample customer address.
void EditSampleAddress();
