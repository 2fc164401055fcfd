#pragma once
// F6: the dealer's editor on the menu source VELKORA.MEN.

// In a UTF-8 terminal the editor gets a UTF-8 copy and the result comes back in code page 437;
// elsewhere it works on the file itself. Whatever happens, the main menu follows.
void RunMenuEditor();
