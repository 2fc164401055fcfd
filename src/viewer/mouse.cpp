/*
 * Interprets the last key read as a mouse event and finds the key label under a click. The answers
 * hold only until the next key is read.
 */
#include "viewer/mouse.h"

#include <vector>

#include "ui/screen.h"

bool MouseKeyResult() {
  return KeyResult == ExtendedKeyText(keys::kMouseScan);
}

bool MouseClicked() {
  return MouseKeyResult() && LastMouseEvent().kind == MouseEvent::Kind::kClick &&
         LastMouseEvent().row > 0;
}

int MouseWheel() {
  if (!MouseKeyResult()) return 0;
  switch (LastMouseEvent().kind) {
    case MouseEvent::Kind::kWheelUp:
      return -1;
    case MouseEvent::Kind::kWheelDown:
      return 1;
    case MouseEvent::Kind::kClick:
      break;
  }
  return 0;
}

std::optional<std::string> LabelAt(std::string_view markedLine, int column) {
  std::vector<std::string> labels;
  int current = -1;  // the label that the cells now written belong to
  bool inLabel = false;
  int cell = 0;
  int hit = -1;
  // In "[@F1@]INFO " the cells 2 and 3 are the label, and "]INFO" keeps it current, so columns 2
  // to 8 give "F1"; the bracket and the blank give nothing.
  for (char c : markedLine) {
    if (c == '@') {
      inLabel = !inLabel;
      if (inLabel) {
        labels.emplace_back();
        current = static_cast<int>(labels.size()) - 1;
      }
      continue;
    }
    ++cell;
    if (inLabel) {
      labels.back() += c;
    } else if (c == ' ' || c == '[' || c == '-') {
      current = -1;  // between keys: no key
    }
    if (cell == column) hit = current;
  }
  if (hit < 0) return std::nullopt;
  return labels[static_cast<std::size_t>(hit)];
}
