#pragma once
// Puts every global of the system back to its state at program start.
void ResetSystemForTests();
