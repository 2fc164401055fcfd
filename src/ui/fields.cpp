#include "ui/fields.h"

const std::string FilterSet = [] {
  std::string set;
  for (int c = 0; c < 32; ++c) set += static_cast<char>(c);
  set += '|';
  set += static_cast<char>(255);
  return set;
}();
int CostValid = 1;

void LineEdit(int, int, std::string&) {}
int LastKey() { return 13; }
void ShowField(int, int, int, std::string&) {}
void EditField(int, int, int, std::string&) {}
void FormatCost(int, int, std::string&) {}
