/*
 * Drives the viewer's top level: a bar of items over the title screen and the boxes that drop from
 * it. MenuBar::Run draws, waits for a key and acts on it; Activate turns the selected item into a
 * menu, a message or the end. RunMenuBox is the loop of one open box and gives its caller an index
 * or -1. The key just read stays in the globals KeyResult and AnswerKey, so when a click on the
 * bar closes a box, the loops above still see that click and open the item under it. Viewer.ended
 * stops Run.
 */
#include "viewer/menus.h"

#include <algorithm>
#include <optional>
#include <string>

#include "platform/text/cp437.h"
#include "platform/text/runtime.h"
#include "platform/console/video.h"
#include "ui/screen.h"
#include "version.h"
#include "viewer/hit_list.h"
#include "viewer/mouse.h"
#include "viewer/open_entry.h"
#include "viewer/title_screen.h"
#include "viewer/view_screen.h"
#include "viewer/viewer_state.h"

namespace {

constexpr int kBarRow = 1;
constexpr int kMenuTopRow = 2;
constexpr int kLowestMenuRow = 24;

struct BarItem {
  char hotkey = 0;
  int column = 0;  // first cell, from 1
  int width = 0;
};

// Each item begins at its hotkey and ends before two blanks (or the end of the bar).
std::vector<BarItem> BarItems(const std::string& bar) {
  std::vector<BarItem> items;
  std::string plain = WithoutMarks(bar);
  int cell = 0;
  // cell counts the screen cells before bar[i]; marks take none. "@K@atalog  @E@nde" gives K at
  // column 1 with width 7 and E at column 10 with width 4.
  for (std::size_t i = 0; i < bar.size(); ++i) {
    if (bar[i] != '@') {
      ++cell;
      continue;
    }
    // Only a mark around a single character makes an item; the characters of a longer one just
    // count as cells.
    if (i + 2 < bar.size() && bar[i + 2] == '@') {
      BarItem item;
      item.hotkey = bar[i + 1];
      item.column = cell + 1;
      std::size_t end = plain.find("  ", static_cast<std::size_t>(cell));
      // The last item has no two blanks behind it and ends at the last character that is not
      // blank.
      if (end == std::string::npos) end = plain.find_last_not_of(' ') + 1;
      item.width = std::max(1, static_cast<int>(end) - cell);
      items.push_back(item);
      i += 2;
      ++cell;
    }
  }
  return items;
}

// The keys of every menu, at the right end of the bar where it leaves room.
constexpr const char* kMenuKeys = "[@/@]SUCHE [@F1@]INFO ";

void DrawBar(const std::string& bar, const std::vector<BarItem>& items, int selected) {
  FillBox(kBarRow, 1, 1, kScreenColumns, ' ', kBarAttribute);
  int written = WriteMarked(kBarRow, 1, bar, kBarAttribute, kBarHotkeyAttribute);
  int keysWidth = static_cast<int>(WithoutMarks(kMenuKeys).size());
  // The keys take 18 cells and need two free cells before them, or they would run into the items.
  if (written + 2 + keysWidth <= kScreenColumns)
    WriteMarked(kBarRow, kScreenColumns - keysWidth + 1, kMenuKeys, kBarAttribute,
                kBarHotkeyAttribute);
  if (selected < 0 || selected >= static_cast<int>(items.size())) return;
  const BarItem& item = items[static_cast<std::size_t>(selected)];
  // Only attributes change here, the text stays as WriteMarked left it; the first cell is the
  // hotkey and gets its own colour.
  Video().At(kBarRow, item.column).attribute = kSelectedHotkeyAttribute;
  for (int c = item.column + 1; c < item.column + item.width && c <= kScreenColumns; ++c)
    Video().At(kBarRow, c).attribute = kBarSelectedAttribute;
  ++Video().changes;
}

bool IsChoice(const MenuEntry& entry) {
  return entry.kind == MenuEntry::Kind::kChoice;
}

struct BoxPlace {
  int row, column, height, width;
};

// Depends on nothing but its arguments, so RubricMenu can call it again to learn where RunMenuBox
// put a box. The width is the widest text, at least 16, plus two frame cells and a blank on each
// side.
BoxPlace PlaceBox(const std::vector<MenuEntry>& entries, int row, int column) {
  std::size_t widest = 16;
  for (const MenuEntry& entry : entries)
    if (entry.kind != MenuEntry::Kind::kSeparator) widest = std::max(widest, entry.text.size());
  BoxPlace place;
  place.width = static_cast<int>(std::min<std::size_t>(widest + 4, kScreenColumns));
  place.height = static_cast<int>(entries.size()) + 2;
  // A box that would pass the lowest row moves up: 10 rows asked for at row 20 begin at 24 - 10 +
  // 1 = 15.
  place.row = std::max(kMenuTopRow, std::min(row, kLowestMenuRow - place.height + 1));
  place.column = std::max(1, std::min(column, kScreenColumns - place.width + 1));
  return place;
}

// Entry i goes on row place.row + 1 + i; RunMenuBox reverses this sum to find the entry clicked,
// so the two must change together. A selected of -1 highlights nothing.
void DrawMenuBox(const std::vector<MenuEntry>& entries, const BoxPlace& place, int selected) {
  DrawBox(place.row, place.column, place.height, place.width, 1, kBarAttribute, kBarAttribute);
  int inside = place.width - 2;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const MenuEntry& entry = entries[i];
    int row = place.row + 1 + static_cast<int>(i);
    if (entry.kind == MenuEntry::Kind::kSeparator) {
      FillBox(row, place.column + 1, 1, inside, entry.text[0], kBarAttribute);
      continue;
    }
    bool chosen = static_cast<int>(i) == selected;
    int attribute = entry.kind == MenuEntry::Kind::kMarker ? kMarkerAttribute
                    : chosen                               ? kBarSelectedAttribute
                                                           : kBarAttribute;
    std::string text =
        " " + entry.text.substr(0, static_cast<std::size_t>(std::max(0, inside - 1)));
    // Padding to the full inner width lets the highlight span the row.
    text.resize(static_cast<std::size_t>(inside), ' ');
    WriteTextAttr(row, place.column + 1, text, attribute);
    if (!IsChoice(entry)) continue;
    // The hotkey shows where the text first holds it, in small or capital letters.
    std::string upper = ToUpper(text);
    // Position 0 is the blank put in front, so the search begins at 1. A hotkey that the text
    // lacks gets no colour but still works as a key.
    std::size_t at = upper.find(ToUpper(std::string(1, entry.hotkey)), 1);
    if (at != std::string::npos)
      Video().At(row, place.column + 1 + static_cast<int>(at)).attribute =
          static_cast<std::uint8_t>(chosen ? kSelectedHotkeyAttribute : kBarHotkeyAttribute);
  }
}

// Finds the next choice from `from` in the direction of step, going round at the ends and passing
// over other kinds. Starting at -1 with step 1 tries entry 0 first; starting at 0 with step -1
// tries the last one first. The final try is `from` itself, so a sole choice finds itself; -1
// means there is none, as in an empty list.
int NextChoice(const std::vector<MenuEntry>& entries, int from, int step) {
  int count = static_cast<int>(entries.size());
  for (int i = 1; i <= count; ++i) {
    // % keeps the sign of a negative number, hence the second step: of 5 entries, 0 - 1 gives -1,
    // then 4.
    int candidate = ((from + step * i) % count + count) % count;
    if (IsChoice(entries[static_cast<std::size_t>(candidate)])) return candidate;
  }
  return -1;
}

void ShowProgramInfo() {
  std::vector<std::string> lines{"VELKORA-Katalog"_cp};
  if (!Viewer.catalogue.edition.empty()) lines.push_back(Viewer.catalogue.edition);
  lines.push_back("");
  lines.push_back("Katalogbetrachter velkora-view " VELKORA_VERSION ""_cp);
  lines.push_back("Laufwerk "_cp + std::string(1, Viewer.drive) + ":, Disketten:"_cp +
                  NumberText(static_cast<long long>(Viewer.catalogue.diskCount)));
  ShowMessage(lines);
}

void ShowNoOrders() {
  std::vector<std::string> lines{"Bestellungen nimmt dieser Katalogbetrachter nicht auf."_cp,
                                 "Bitte bestellen Sie direkt beim Händler:"_cp};
  for (const std::string& line : Viewer.catalogue.dealerAddress)
    if (!line.empty()) lines.push_back(line);
  ShowMessage(lines);
}

// F1 in the menus: the keys of the bar and the menus.
void ShowMenuHelp() {
  ShowMessage({"Tasten der Menüs"_cp, "",
               "\x1b \x1a            im Menübalken wählen"_cp,
               "\x18 \x19            im Menü wählen, POS1/ENDE erster/letzter Eintrag"_cp,
               "RETURN, \x19      Menü öffnen, Eintrag lesen"_cp,
               "Buchstabe      den Eintrag mit diesem Buchstaben wählen"_cp,
               "/              in allen Texten suchen"_cp,
               "ESC            eine Ebene zurück; im Menübalken: Katalog verlassen"_cp,
               "q, F10, ^C     im Menübalken wie ESC: Katalog verlassen"_cp,
               "^L, ^Z         neu zeichnen, anhalten (weiter mit fg)"_cp,
               "Maus           Balken, Einträge und Tastenzeile anklicken, Rad blättert"_cp});
}

void ShowNoInstall() {
  ShowMessage(
      {"Die Installation auf der Festplatte bietet dieser"_cp, "Katalogbetrachter nicht an."_cp});
}

// The bar, its items and the one selected. selected_ is an index into items_ and also what
// Activate switches on, so an item's place in the bar text, not its wording, decides what it does.
class MenuBar {
 public:
  MenuBar() : bar_(Viewer.catalogue.menuBar), items_(BarItems(bar_)) {
    // A catalogue bar without a usable hotkey gives no items; the default bar then takes its
    // place, because Run divides by the number of items and ItemColumn indexes them.
    if (items_.empty()) {
      bar_ = kDefaultMenuBar;
      items_ = BarItems(bar_);
    }
  }

  void Run() {
    while (!Viewer.ended) {
      DrawDesktop();
      WaitKey("");
      if (KeyResult == "\x1b") {
        Viewer.ended = AskToEndViewer();
      } else if (KeyResult == "/") {
        SearchAllTexts();
      } else if (MouseKeyResult()) {
        BarMouse();
      } else if (KeyResult == ExtendedKeyText(keys::kF1)) {
        ShowMenuHelp();
      } else if (KeyResult == ExtendedKeyText(keys::kLeft) ||
                 KeyResult == ExtendedKeyText(keys::kRight)) {
        int step = KeyResult == ExtendedKeyText(keys::kLeft) ? -1 : 1;
        int count = static_cast<int>(items_.size());
        selected_ = ((selected_ + step) % count + count) % count;
      } else if (KeyResult == "\r" || KeyResult == ExtendedKeyText(keys::kDown)) {
        Activate();
      } else if (!ChooseByHotkey()) {
        // The items had their turn first, so a bar with q as a hotkey opens that item instead of
        // asking to leave. A key that nothing takes beeps.
        if (LeavingKey()) {
          Viewer.ended = AskToEndViewer();
        } else if (!DoTerminalKey()) {
          Beep();
        }
      }
      // A click on the bar that closed a menu or a message opens the item clicked.
      if (!Viewer.ended && ClickOnBar()) BarMouse();
    }
  }

 private:
  // The keys a Linux user tries to leave with; in the bar (when no item has q as its hotkey)
  // they ask as ESC does.
  static bool LeavingKey() {
    return AnswerKey == "Q" || KeyResult == "\x03" || KeyResult == ExtendedKeyText(keys::kF10);
  }

  bool ChooseByHotkey() {
    // Results of any other length, such as those of the extended keys, cannot be a hotkey. Of two
    // items with the same hotkey the first one wins.
    if (KeyResult.size() != 1) return false;
    for (std::size_t i = 0; i < items_.size(); ++i) {
      if (ToUpper(std::string(1, items_[i].hotkey)) == AnswerKey) {
        selected_ = static_cast<int>(i);
        Activate();
        return true;
      }
    }
    return false;
  }

  // A click on an item of the bar opens it; one on the keys at its right end does what they do.
  // A click on the bar that closed an open menu opens the item clicked, and so on.
  void BarMouse() {
    do BarClick();
    while (ClickOnBar() && !Viewer.ended);
  }

  void BarClick() {
    if (!MouseClicked() || LastMouseEvent().row != kBarRow) return;
    int column = LastMouseEvent().column;
    for (std::size_t i = 0; i < items_.size(); ++i) {
      if (column >= items_[i].column && column < items_[i].column + items_[i].width) {
        selected_ = static_cast<int>(i);
        Activate();
        return;
      }
    }
    int keysWidth = static_cast<int>(WithoutMarks(kMenuKeys).size());
    std::optional<std::string> label =
        LabelAt(kMenuKeys, column - (kScreenColumns - keysWidth));
    // An empty label equals no string, so a click between the keys does nothing.
    if (label == "/") SearchAllTexts();
    if (label == "F1") ShowMenuHelp();
  }

  void DrawDesktop() {
    DrawTitleScreen(Viewer.catalogue);
    DrawBar(bar_, items_, selected_);
  }

  static bool ClickOnBar() { return MouseClicked() && LastMouseEvent().row == kBarRow; }

  // One cell left of the item, for the frame of the box. For an item at column 1 this is 0, which
  // PlaceBox raises to 1.
  int ItemColumn() const { return items_[static_cast<std::size_t>(selected_)].column - 1; }

  // The items in the bar's order: offers, order, program, install, end.
  void Activate() {
    switch (selected_) {
      case 0:
        RubricMenu();
        break;
      case 1:
        OrderMenu();
        break;
      case 2:
        ShowProgramInfo();
        break;
      case 3:
        ShowNoInstall();
        break;
      case 4:
        Viewer.ended = AskToEndViewer();
        break;
      default:
        Beep();
    }
  }

  // Two nested loops: the outer one runs the rubric box, the inner one the files of the rubric
  // chosen. ESC in the file box goes back to the rubrics, where `rubric` still holds the position;
  // ESC there goes back to the bar.
  void RubricMenu() {
    const std::vector<MenuEntry>& rubrics = Viewer.catalogue.rubrics;
    if (rubrics.empty()) {
      ShowMessage({"Dieser Katalog hat keine Rubriken."_cp});
      return;
    }
    int rubric = NextChoice(rubrics, -1, 1);
    auto behindRubrics = [&] { DrawDesktop(); };
    for (;;) {
      int chosen = RunMenuBox(rubrics, kMenuTopRow, ItemColumn(), rubric, behindRubrics);
      if (chosen < 0 || Viewer.ended) return;
      // The index of a rubric is used unchecked as the index of its menu, so the catalogue must
      // hold its menus in the order of the rubrics, one for each.
      const FileMenu& menu = Viewer.catalogue.menus[static_cast<std::size_t>(chosen)];
      if (menu.entries.empty()) {
        // A rubric without files may carry a link of its own; its title then opens like an entry.
        if (!menu.title.link.empty()) {
          OpenEntry(menu.title);
        } else {
          ShowMessage({"Diese Rubrik enthält keine Einträge."_cp});
        }
        continue;
      }
      BoxPlace rubricBox = PlaceBox(rubrics, kMenuTopRow, ItemColumn());
      // Paints the bar and the rubric box again under the file box, since a text or message may
      // have covered them. It captures locals by reference and must not outlive this round.
      auto behindFiles = [&] {
        DrawDesktop();
        DrawMenuBox(rubrics, rubricBox, rubric);
      };
      int entry = NextChoice(menu.entries, -1, 1);
      for (;;) {
        // The file box is asked for on the row of the chosen rubric, six columns in, so that the
        // left part of the rubric box stays visible; PlaceBox may shift it.
        int file = RunMenuBox(menu.entries, rubricBox.row + 1 + chosen, rubricBox.column + 6, entry,
                              behindFiles);
        if (file < 0 && ClickOnBar()) return;  // the click goes on to the bar
        if (file < 0 || Viewer.ended) break;
        OpenEntry(menu.entries[static_cast<std::size_t>(file)]);
      }
    }
  }

  void OrderMenu() {
    const std::vector<MenuEntry>& entries = Viewer.catalogue.orderMenu;
    if (entries.empty()) {
      ShowNoOrders();
      return;
    }
    int selected = NextChoice(entries, -1, 1);
    // Each choice leads to the same notice; a result of -1 just closes the menu.
    if (RunMenuBox(entries, kMenuTopRow, ItemColumn(), selected, [&] { DrawDesktop(); }) >= 0)
      ShowNoOrders();
  }

  // bar_ must stay declared before items_: members are initialised in this order, and items_ is
  // computed from bar_.
  std::string bar_;
  std::vector<BarItem> items_;
  int selected_ = 0;
};

}  // namespace

int RunMenuBox(const std::vector<MenuEntry>& entries, int row, int column, int& selected,
               const std::function<void()>& drawBehind) {
  BoxPlace place = PlaceBox(entries, row, column);
  // A start position that is out of range or no choice moves to the first choice. If there is
  // none, selected stays -1, and the tests for selected >= 0 below keep the arrows, the wheel and
  // RETURN from using it.
  if (selected < 0 || selected >= static_cast<int>(entries.size()) ||
      !IsChoice(entries[static_cast<std::size_t>(selected)]))
    selected = NextChoice(entries, -1, 1);
  for (;;) {
    // Everything is painted anew each round, because the search and the help draw over the screen.
    drawBehind();
    DrawMenuBox(entries, place, selected);
    WaitKey("");
    if (KeyResult == "\x1b") return -1;
    if (KeyResult == "/") {
      SearchAllTexts();
      if (Viewer.ended) return -1;
      continue;
    }
    if (KeyResult == ExtendedKeyText(keys::kF1)) {
      ShowMenuHelp();
      continue;
    }
    if (MouseKeyResult()) {
      // The wheel moves over the choices; a click on a choice takes it, one beside the box
      // closes it.
      if (int wheel = MouseWheel(); wheel != 0 && selected >= 0) {
        selected = NextChoice(entries, selected, wheel);
        continue;
      }
      if (!MouseClicked()) continue;
      const MouseEvent& mouse = LastMouseEvent();
      // The first entry gives 0, the top frame -1 and the bottom frame entries.size(), so the
      // range check below turns both frame rows away.
      int index = mouse.row - place.row - 1;
      bool inside = mouse.column >= place.column && mouse.column < place.column + place.width &&
                    mouse.row >= place.row && mouse.row < place.row + place.height;
      // KeyResult still holds the click, which is how the callers tell it from ESC when it hit the
      // bar.
      if (!inside) return -1;
      if (index >= 0 && index < static_cast<int>(entries.size()) &&
          IsChoice(entries[static_cast<std::size_t>(index)])) {
        selected = index;
        return selected;
      }
      // A click on the frame, a separator or a marker leaves the box open.
      continue;
    }
    if (selected >= 0 &&
        (KeyResult == ExtendedKeyText(keys::kUp) || KeyResult == ExtendedKeyText(keys::kDown))) {
      selected = NextChoice(entries, selected, KeyResult == ExtendedKeyText(keys::kUp) ? -1 : 1);
    } else if (selected >= 0 && KeyResult == ExtendedKeyText(keys::kHome)) {
      selected = NextChoice(entries, -1, 1);
    } else if (selected >= 0 && KeyResult == ExtendedKeyText(keys::kEnd)) {
      selected = NextChoice(entries, 0, -1);
    } else if (selected >= 0 && KeyResult == "\r") {
      return selected;
    } else {
      bool found = false;
      // A blank is left out, so the space bar cannot choose an entry whose hotkey is blank.
      for (std::size_t i = 0; KeyResult.size() == 1 && KeyResult[0] != ' ' && i < entries.size();
           ++i) {
        if (IsChoice(entries[i]) && ToUpper(std::string(1, entries[i].hotkey)) == AnswerKey) {
          selected = static_cast<int>(i);
          found = true;
          break;
        }
      }
      if (found) return selected;
      if (!DoTerminalKey()) Beep();
    }
  }
}

void MainMenuBar() {
  MenuBar bar;
  bar.Run();
}
