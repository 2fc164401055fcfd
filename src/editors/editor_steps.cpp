/*
 * Supplies the row output and field clean-ups that the editor screens build on.
 */
#include "editors/editor_steps.h"

#include "platform/text/runtime.h"
#include "platform/console/video.h"
#include "ui/fields.h"

void WriteRow(int row, std::string_view text) {
  Locate(row, 1);
  WriteLine(text);
}

void WriteRows(int firstRow, std::span<const std::string> texts) {
  int row = firstRow;
  for (const std::string& text : texts) WriteRow(row++, text);
}

void RemoveLeadingBlanks(std::string& value) {
  // A value of blanks only becomes empty: the search then gives npos, which erases everything.
  value.erase(0, value.find_first_not_of(' '));
}

void RemoveCharacters(std::string& value, std::string_view characters) {
  std::erase_if(value, [&](char c) { return characters.find(c) != std::string_view::npos; });
}

std::string NumberWithoutSign(std::string_view text) {
  // substr(1) relies on NumberText putting a sign or a blank before the digits.
  return NumberText(ValueOfText(text)).substr(1);
}

void EditCostField(int row, int column, std::string& value) {
  do {
    // CostValid is a shared flag, so it is tested right after FormatCost.
    EditField(row, column, 5, value);
    FormatCost(row, column, value);
  } while (CostValid == 0);
}
