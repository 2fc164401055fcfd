#pragma once
// Field editing: fixed-width input fields edited in place on the screen.
#include <string>

// The characters no value edited with EditField may hold: codes 0 to 31, 124 and 255.
extern const std::string FilterSet;
// 1 after FormatCost when the amount was within 0 to 99.99, 0 when it had to be clamped.
extern int CostValid;
// CostValid and the key read last as at the program's start.
void ResetFieldRules();

// Edits value in place where it stands on the screen; the width is value's length (at least 1).
// Ends with RETURN or ESC, keeping the content in both cases.
void LineEdit(int row, int column, std::string& value);
// The code of the key read last: its character, or its scan code for an extended key.
int LastKey();
// Pads or cuts value to width, stores that back, writes it in 15 on 7; leaves colour 14 on 6.
void ShowField(int row, int column, int width, std::string& value);
// The full field edit with the arrows, the filter and the re-edit after a beep.
void EditField(int row, int column, int width, std::string& value);
// Turns an amount text into its five-character form "##.##" at (row, column); sets CostValid.
void FormatCost(int row, int column, std::string& value);
