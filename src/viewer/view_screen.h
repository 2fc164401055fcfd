#pragma once
// Drawing helpers of the catalogue viewer: framed boxes in the ten frame shapes of the title logo,
// texts with "@" hotkey marks, and the message box that waits for a key.
#include <string>
#include <string_view>
#include <vector>

// Colours of the viewer's own screens (background x 16 + foreground).
constexpr int kBarAttribute = 0x70;          // menu bar and menu boxes: black on light grey
constexpr int kBarHotkeyAttribute = 0x74;    // hotkey letters: red on light grey
constexpr int kBarSelectedAttribute = 0x0F;  // the chosen item: white on black
constexpr int kSelectedHotkeyAttribute = 0x0C;
constexpr int kMarkerAttribute = 0x71;         // "@" marker lines: blue on light grey
constexpr int kMessageAttribute = 0x4F;        // message boxes: white on red
constexpr int kReaderTextAttribute = 0x1F;     // text reader: white on blue
constexpr int kReaderCurrentAttribute = 0x30;  // the current line: black on cyan
constexpr int kReaderFoundAttribute = 0x4E;    // a found word: yellow on red
constexpr int kReaderHeadAttribute = 0x30;     // head and key line
constexpr int kReaderKeyAttribute = 0x3F;      // key names in the key line

// The bar of a control file that lost it: the catalogue's own five items.
constexpr const char* kDefaultMenuBar =
    " @A@NGEBOTE  @B@ESTELLUNG  @P@ROGRAMM  @I@NSTALL  @F@EIERABEND ";

// Fills a rectangle with one character in one attribute; cells off the screen are left out.
void FillBox(int row, int column, int height, int width, char character, int attribute);
// A box with a frame of shape 0 to 9 (0: no frame, blanks instead) and a blank inside.
void DrawBox(int row, int column, int height, int width, int shape, int frameAttribute,
             int insideAttribute);
// Writes text with "@x@" marks: the marked characters in hotkeyAttribute, the marks left out.
// Returns the number of cells written.
int WriteMarked(int row, int column, std::string_view text, int attribute, int hotkeyAttribute);
// The text without its "@" marks.
std::string WithoutMarks(std::string_view text);

// A centred box with the lines (code page 437) and "Weiter mit beliebiger Taste"; waits for a key.
void ShowMessage(const std::vector<std::string>& lines);
// A centred box with the question (code page 437) and "(J/N)"; true for J, false for N or ESC.
bool AskYesNo(const std::string& question);
// Asks once whether the customer wants to leave the catalogue; true for J.
bool AskToEndViewer();
// Ctrl-L repaints the terminal, Ctrl-Z stops the viewer as a job; true when KeyResult held one.
bool DoTerminalKey();
