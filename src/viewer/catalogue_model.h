#pragma once
// What the catalogue viewer takes from a built catalogue: the records of VELKORA.ASS that it shows
// or obeys, and the text records of a KAT file. Reading never fails on odd bytes: a damaged file
// gives a problem text and whatever could be read.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue_format/record_format.h"

// One line of a menu as the control file holds it: hotkey character, then the text shown.
struct MenuEntry {
  enum class Kind { kChoice, kSeparator, kMarker };
  Kind kind = Kind::kChoice;
  char hotkey = 0;   // kChoice: the first character of the entry
  std::string text;  // kChoice and kMarker: the text shown; kSeparator: its line character
  std::string link;  // empty, one byte (the file number) or a file name without KAT file
};

struct FileMenu {
  MenuEntry title;  // the rubric menu's entry of this menu
  bool hasTitle = false;
  std::vector<MenuEntry> entries;  // lines 1 to 20
};

struct ReaderKey {
  std::uint8_t character = 0;  // ordinary key, or 0 for an extended key
  std::uint8_t scan = 0;
  std::string label;  // as the key line shows it between the "@" marks
};

struct TitleSettings {
  std::uint8_t backgroundCharacter = ' ';
  std::uint8_t backgroundAttribute = 111;
  std::uint8_t dealerAttribute = 79;
  std::uint8_t ordererAttribute = 47;
  WindowLayout layout = kWindowLayouts[0];  // one of the four, from record 22
};

struct Logo {
  std::vector<std::string> lines;  // up to ten, the type character removed
  std::uint8_t textAttribute = 0;
  std::uint8_t frameAttribute = 0;
  int frameShape = 0;
};

// What an order costs, from sections 4 to 6 and the order-form lines of section 2. Amounts are
// in hundredths (whole units, then hundredths, as the control file holds them).
struct Medium {
  std::string name;
  std::vector<int> pricesHundredths;  // one per price tier
};
struct PaymentType {
  char hotkey = 0;
  std::string name;  // the name padded to 44, as the payment menu holds it, trimmed
  std::string cost;  // the cost text of the menu ("5.00 DM")
};
struct OrderTerms {
  std::vector<std::string> orderHeadLines;  // the order form's head and foot lines, trimmed
  std::vector<std::string> orderFootLines;
  std::vector<std::string> coloursSmall;  // diskette colours, 5 1/4 inch
  std::vector<std::string> coloursLarge;  // 3 1/2 inch
  std::vector<Medium> media;
  std::vector<std::string> tierStarts;  // the start quantity of each price tier
  int surchargeLargeHundredths = 0;     // high-density surcharge, 3 1/2 inch
  int surchargeSmallHundredths = 0;     // 5 1/4 inch
  std::vector<PaymentType> payments;
  int foreignCostHundredths = 0;
};

struct Catalogue {
  std::array<std::string, 6> sampleAddress;  // customer number, name, street, town, phone, birthday
  std::string edition;
  std::string labelPrefix;
  TitleSettings title;
  std::array<std::string, 3> dealerAddress;  // the order form's address lines
  std::vector<MenuEntry> rubrics;            // the rubric menu
  std::vector<FileMenu> menus;               // one per rubric, in the rubric menu's order
  Logo logo;
  std::vector<ReaderKey> keys;  // the reader's key table
  std::string menuBar;          // with its "@" marks
  std::vector<MenuEntry> orderMenu;
  std::vector<std::string> addressLabels;  // the six labels of the customer address form
  std::string keyLine;                     // with its "@" marks
  std::vector<std::string> helpLines;      // the type character removed
  std::vector<int> diskOfFile;             // index f-1: the diskette that holds f's KAT file
  int diskCount = 1;
  OrderTerms order;
};

// Splits a list into its entries; text after the last "|" counts as one more entry.
std::vector<std::string> ListEntries(std::string_view list);
// A menu entry as the catalogue program reads one: separators, "@" marker lines and choices.
MenuEntry MenuEntryOf(std::string_view entry, std::string link = {});

// Reads a control file. Returns the problem text (empty when the file is whole) and fills
// *catalogue with what was readable. A file that is not whole is not used by the viewer.
std::string ReadControlFile(std::string_view bytes, Catalogue& catalogue);

// Reads VELKORA.ASS of the drive ("A:") into *catalogue, as ReadControlFile; also the problem
// text when the file is missing or larger than kMaxControlFileBytes.
std::string LoadControlFile(std::string_view driveName, Catalogue& catalogue);

// The KAT file name of a link byte, "003.KAT"; empty when the link names no converted file.
std::string KatFileName(std::string_view link);
// The diskette that holds the KAT file of link byte f, 1 when the disk map does not say.
int DiskOfLink(const Catalogue& catalogue, std::string_view link);

// The records of a KAT file as text (runs expanded, at most 80 characters, control bytes shown as
// blanks). *damaged is set when the file breaks the KAT rules (no final terminator, a record too
// long, bytes that never occur in a KAT file).
std::vector<std::string> ReadKatFile(std::string_view bytes, bool* damaged = nullptr);
// One record of a KAT file (without its terminator) as ReadKatFile shows it; sets *broken when
// the record breaks the KAT rules and leaves it alone otherwise.
std::string KatLine(std::string_view record, bool* broken);
// Whether KatLine would find the record broken, without decoding it.
bool KatRecordBroken(std::string_view record);
