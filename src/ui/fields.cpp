#include "ui/fields.h"

#include <algorithm>

#include "platform/console/keyboard.h"
#include "platform/console/machine.h"
#include "platform/text/runtime.h"
#include "platform/console/video.h"

const std::string FilterSet = [] {
  std::string set;
  for (int c = 0; c < 32; ++c) set += static_cast<char>(c);
  set += '|';
  set += static_cast<char>(255);
  return set;
}();
int CostValid = 1;

namespace {

int lastKey = 0;

}  // namespace

void ResetFieldRules() {
  CostValid = 1;
  lastKey = 0;
}

namespace {

constexpr char kBlank = ' ';
constexpr std::uint8_t kCtrlU = 21;
constexpr std::uint8_t kCtrlY = 25;

// Keys the line editor stores as a character: every ordinary key except the five it acts on.
bool StoresCharacter(Key key) {
  switch (key.character) {
    case 0:
    case keys::kBackspace.character:
    case keys::kEnter.character:
    case keys::kEscape.character:
    case kCtrlU:
    case kCtrlY:
      return false;
    default:
      return true;
  }
}

// The cell behind the last non-blank character, but never beyond the last cell.
int EndPosition(const std::string& value) {
  auto last = value.find_last_not_of(kBlank);
  int behind = last == std::string::npos ? 0 : static_cast<int>(last) + 1;
  return std::min(behind, static_cast<int>(value.size()) - 1);
}

int WordLeft(const std::string& value, int p) {
  int q = p - 1;
  while (q >= 0 && value[q] == kBlank) --q;
  while (q > 0 && value[q - 1] != kBlank) --q;
  return std::max(q, 0);
}

int WordRight(const std::string& value, int p) {
  int w = static_cast<int>(value.size());
  int q = p;
  while (q < w && value[q] != kBlank) ++q;
  while (q < w && value[q] == kBlank) ++q;
  // A cursor already standing in the trailing blanks is not pulled back.
  return std::max(p, std::min(q, EndPosition(value)));
}

void DeleteAt(std::string& value, int p) {
  std::move(value.begin() + p + 1, value.end(), value.begin() + p);
  value.back() = kBlank;
}

// Stores c at p and moves on; on the last cell the cursor stays and c replaces that cell.
void StoreCharacter(std::string& value, int& p, bool insert, char c) {
  int w = static_cast<int>(value.size());
  if (insert) std::move_backward(value.begin() + p, value.end() - 1, value.end());
  value[p] = c;
  p = std::min(p + 1, w - 1);
}

// Restores the cursor shape and position on every way out, also when the key script ends.
class CursorKeeper {
 public:
  CursorKeeper() : shape_(GetCursorShape()), row_(CursorRow()), column_(Video().cursorColumn) {}
  ~CursorKeeper() {
    SetCursorShape(shape_);
    Video().cursorRow = row_;
    Video().cursorColumn = column_;
    ++Video().changes;
  }
  CursorKeeper(const CursorKeeper&) = delete;
  CursorKeeper& operator=(const CursorKeeper&) = delete;

 private:
  CursorShape shape_;
  int row_;
  int column_;
};

}  // namespace

void LineEdit(int row, int column, std::string& value) {
  CursorKeeper keeper;
  const std::string original = value;
  const int w = static_cast<int>(value.size());
  SetCursorShape(CursorShape::kUnderline);
  // The field keeps the colour its first cell has now: the caller has just written it.
  const int attribute = row >= 1 && row <= kScreenRows && column >= 1 && column <= kScreenColumns
                            ? Video().At(row, column).attribute
                            : Video().colour;
  bool insert = true;
  bool firstKey = true;
  int p = w > 0 ? EndPosition(value) : 0;

  for (;;) {
    WriteTextAttr(row, column, value, attribute);
    Locate(row, column + p);
    Key key = ReadKey();
    lastKey = key.character != 0 ? key.character : key.scan;
    if (key.character == keys::kEnter.character || key.character == keys::kEscape.character) return;
    // A field of no width has nothing to edit; it still ends only with RETURN or ESC.
    if (w == 0) continue;

    if (StoresCharacter(key)) {
      if (firstKey) {
        value.assign(value.size(), kBlank);
        p = 0;
      }
      StoreCharacter(value, p, insert, static_cast<char>(key.character));
      firstKey = false;
      continue;
    }
    // A character code page 437 lacks, typed: its stand-in ("EUR" for €) when the whole of it
    // fits from the cursor on, else a beep and nothing.
    if (key == keys::kStandInKey) {
      const std::string& standIn = LastStandIn();
      const int length = static_cast<int>(standIn.size());
      const int from = firstKey ? 0 : p;
      // In insert mode nothing may be pushed out of the field's end either.
      const bool pushesOut = insert && !firstKey &&
                             value.find_first_not_of(kBlank, static_cast<std::size_t>(
                                                                 std::max(0, w - length))) !=
                                 std::string::npos;
      if (standIn.empty() || from + length > w || pushesOut) {
        Beep();
        continue;
      }
      if (firstKey) {
        value.assign(value.size(), kBlank);
        p = 0;
      }
      for (char c : standIn) StoreCharacter(value, p, insert, c);
      firstKey = false;
      continue;
    }
    firstKey = false;

    if (key.character == keys::kBackspace.character) {
      if (p > 0) DeleteAt(value, --p);
    } else if (key.character == kCtrlY) {
      value.assign(value.size(), kBlank);
      p = 0;
    } else if (key.character == kCtrlU) {
      value = original;
      p = 0;
    } else {
      switch (key.scan) {
        case keys::kLeft:
          p = std::max(p - 1, 0);
          break;
        case keys::kRight:
          p = std::min(p + 1, w - 1);
          break;
        case keys::kCtrlLeft:
          p = WordLeft(value, p);
          break;
        case keys::kCtrlRight:
          p = WordRight(value, p);
          break;
        case keys::kHome:
          p = 0;
          break;
        case keys::kEnd:
          p = EndPosition(value);
          break;
        case keys::kInsert:
          insert = !insert;
          break;
        case keys::kDelete:
          DeleteAt(value, p);
          break;
        default:
          break;  // other extended keys are ignored
      }
    }
  }
}

int LastKey() {
  return lastKey;
}

void ShowField(int row, int column, int width, std::string& value) {
  value.resize(static_cast<std::size_t>(std::max(width, 0)), kBlank);
  SetColour(15, 7);
  Locate(row, column);
  WriteText(value);
  EndLine();
  SetColour(14, 6);
}

void EditField(int row, int column, int width, std::string& value) {
  SetColour(0, 6);
  Locate(row, column - 1);
  WriteText(std::string(1, '\x10'));
  EndLine();
  Locate(row, column + width);
  WriteText(std::string(1, '\x11'));
  EndLine();
  for (;;) {
    ShowField(row, column, width, value);
    LineEdit(row, column, value);
    auto filtered = std::remove_if(value.begin(), value.end(),
                                   [](char c) { return FilterSet.find(c) != std::string::npos; });
    if (filtered == value.end()) break;
    value.erase(filtered, value.end());
    Beep();
  }
  value.erase(value.find_last_not_of(kBlank) + 1);
  Locate(row, column - 1);
  WriteText(">");
  EndLine();
  Locate(row, column + width);
  WriteText("<");
  EndLine();
}

void FormatCost(int row, int column, std::string& value) {
  CostValid = 1;
  if (auto comma = value.find(','); comma != std::string::npos) value[comma] = '.';
  double x = ValueOfText(value);
  if (x > 99.99) {
    x = 99.99;
    Beep();
    CostValid = 0;
  }
  if (x < 0) {
    x = 0;
    Beep();
    CostValid = 0;
  }
  SetColour(15, 7);
  Locate(row, column);
  WriteText(FormatNumber("##.##", x));
  EndLine();
  SetColour(14, 6);
  value = ReadScreenText(row, column, 5);
}
