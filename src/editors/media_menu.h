#pragma once
// F9: the media menu with tiered prices.
void EditMediaMenu();
