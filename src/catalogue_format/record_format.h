#pragma once
// The framing of the catalogue's records, shared by the control-file writer, the viewer and the
// decoder: record terminator, number and amount bytes, fixed-width texts, title-screen layouts.
#include <array>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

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
// The text of one list entry: a "|" inside would split the entry in two and put the list out of
// step with its count, so it becomes a blank, as byte 255 does in AppendRecord.
std::string ListEntryText(std::string_view text);
// Appends one entry, made of the parts in order, and its "|" to a list.
void AppendListEntry(std::string& list, std::initializer_list<std::string_view> parts);
// A number as one byte, held within 0 to 254 so that it can never be taken for a terminator.
char NumberByte(long long value);
// Two bytes: whole units, then hundredths, of an amount text such as " 1.50".
std::string AmountBytes(std::string_view amount);
// Text cut or padded with blanks to exactly width characters.
std::string FixedWidth(std::string_view text, std::size_t width);
