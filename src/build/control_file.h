#pragma once
// The control file VELKORA.ASS: backup, framing and the sections made from the parameter set.
// The whole file is made in memory, section by section, and written in one piece at the end,
// so that a write that fails can be told apart from one that succeeded.
#include <array>
#include <string>
#include <string_view>

// The installation directory name: first 8 characters, trimmed, in capitals (record 21).
extern std::string LabelPrefix;

// Working data of a build: the prices of the listed media by tier, and the order-form address
// lines (0, 2 and 4 filled; 1 and 3 stay empty).
extern std::array<std::array<float, 10>, 11> MediaPrices;
extern std::array<std::string, 11> OrderAddressLines;

// Writes VELKORA.ASS anew; returns false when it could not be written completely (after a
// message on the screen that names the file).
bool WriteControlFile();
// Two bytes: whole units, then hundredths, of an amount text such as " 1.50".
std::string AmountBytes(std::string_view amount);

// Framing shared by every section.
constexpr char kRecordEnd = static_cast<char>(255);

// Where the title screen's windows stand, bytes 5 to 9 of record 22.
struct WindowLayout {
  int logoTop, dealerTop, dealerLeft, ordererTop, ordererLeft;
  bool operator==(const WindowLayout&) const = default;
};
// Layouts 1 to 4; any other value gives zeros.
constexpr std::array<WindowLayout, 4> kWindowLayouts{{
    {3, 17, 4, 17, 47},
    {3, 17, 38, 17, 4},
    {11, 3, 4, 3, 47},
    {11, 3, 38, 3, 4},
}};
// Appends content and the terminator. The terminator never stands inside a record: a byte 255
// in the content (only a damaged parameter file or menu source can hold one) becomes a blank.
void AppendRecord(std::string& file, std::string_view content);
// A number as one byte, held within 0 to 254 so that it can never be taken for a terminator.
char NumberByte(long long value);
// The numeric value of a text as a whole number, fraction dropped, held within +-1e9.
long long WholeValue(std::string_view text);
// ShortenRecord for the control file's own texts: a run longer than 254 characters, whose count
// would not fit a byte below the terminator, is cut into runs that fit.
void ShortenControlText(std::string& text);
// Text cut or padded with blanks to exactly width characters.
std::string FixedWidth(std::string_view text, std::size_t width);
