#pragma once
// Small steps that several editor screens share: a text row and a block of them, the clean-ups
// after a field is left, the attribute number rule and the amount field with its re-edit.
#include <span>
#include <string>
#include <string_view>

// Writes text from column 1 of row in the current colour and ends the line.
void WriteRow(int row, std::string_view text);
// Writes the texts on the rows from firstRow down, one text a row.
void WriteRows(int firstRow, std::span<const std::string> texts);

void RemoveLeadingBlanks(std::string& value);
void RemoveCharacters(std::string& value, std::string_view characters);

// The decimal text of the number a text holds, without its sign position: "007" gives "7",
// "12x" gives "12", "-5" gives "5", text without a number gives "0".
std::string NumberWithoutSign(std::string_view text);

// An amount field: EditField, then FormatCost at the same place, again while it had to be clamped.
void EditCostField(int row, int column, std::string& value);
