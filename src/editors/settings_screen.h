#pragma once
// F2: target drive and editor command.
void EditSettings();
