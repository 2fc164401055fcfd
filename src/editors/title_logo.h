#pragma once
// F5: the dealer's title logo.
void EditTitleLogo();
