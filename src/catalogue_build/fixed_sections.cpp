/*
 * Builds a fixed run of records at the end of a growing byte string: key codes with labels, menu
 * and help texts, print masks, a logo and a disk map. The texts stand here as UTF-8 tables; those
 * with characters beyond ASCII pass through Cp437 on their way to AppendRecord, and lists are
 * first joined into one string by ListOf. WriteFixedSections does all the writing, and the order
 * of its calls is the order of the records. On the way it leaves the key records and the shortened
 * masks in two global arrays. Currency and FileCount are read during the call, so both must be set
 * before it.
 */
#include "catalogue_build/fixed_sections.h"

#include <algorithm>

#include "catalogue_build/text_conversion.h"
#include "catalogue_format/order_form.h"
#include "catalogue_format/record_format.h"
#include "catalogue_format/run_length.h"
#include "platform/text/cp437.h"
#include "platform/console/keyboard.h"
#include "parameter_set/parameters.h"

// Entry 0 stays empty: the keys count from 1, so 16 keys need 17 places.
std::array<std::string, 17> KeyTable;
std::array<std::string, 9> OrderFormTemplates;

void ResetFixedSections() {
  KeyTable.fill({});
  OrderFormTemplates.fill({});
}

namespace {

// ---- Section 8: key table ----

struct KeyLabel {
  // Each entry of kKeys sets one of the two and leaves the other 0; both bytes are stored either
  // way.
  unsigned char character, scan;
  const char* label;  // UTF-8; the arrows and triangles are the picture characters 16 to 31
};
// The position decides the number of a key: entry 0 (RETURN) becomes KeyTable[1], entry 15 (NEIN)
// KeyTable[16]. Moving an entry renumbers the keys.
constexpr std::array<KeyLabel, 16> kKeys{{
    {keys::kEnter.character, 0, "RETURN"},
    {keys::kEscape.character, 0, "ESC"},
    {0, keys::kHome, "«"},
    {0, keys::kEnd, "»"},
    {0, keys::kPageUp, "▲"},
    {0, keys::kPageDown, "▼"},
    {0, keys::kUp, "↑"},
    {0, keys::kDown, "↓"},
    {0, keys::kCtrlPageUp, "◄"},
    {0, keys::kCtrlPageDown, "►"},
    {0, keys::kF1, "F1"},
    {0, keys::kF4, "F4"},
    {0, keys::kF5, "F5"},
    {0, keys::kF6, "F6"},
    {'J', 0, "JA"},
    {'N', 0, "NEIN"},
}};

// ---- Section 9: fixed menus and texts ----

constexpr const char* kMainMenuBar =
    " @A@NGEBOTE  @B@ESTELLUNG  @P@ROGRAMM  @I@NSTALL  @F@EIERABEND ";

// The first character of an entry stands apart from its text, hence the doubled look: "A" and
// "Absender eingeben", "1" and "1 ↔ Bestellung einladen". The entries of a single "═" have no
// text.
constexpr std::array<const char*, 13> kOrderMenu{{
    "AAbsender eingeben",
    "DDatenträgerart wählen",
    "ZZahlungsweise  wählen",
    "═",
    "KINFO ► Kopierpreise",
    "═",
    "11 ↔ Bestellung einladen",
    "22 ↔ Bestellung bearbeiten",
    "33 ↔ Bestellung speichern",
    "44 ↔ Bestellung drucken",
    "55 ↔ Bestellung löschen",
    "═",
    "BINFO ► Bestellkosten",
}};

// Already in the form ListOf gives, with "|" behind each entry, and pure ASCII, so it is written
// without conversion.
constexpr const char* kOrderTypeMenu = "IInlandsbestellung|AAuslandsbestellung|";

constexpr const char* kReaderKeyLine =
    "  [@F1@]INFO [@F4@]DRUCK [@F5@]WORTE [@F6@]SUCHE "
    "[@◄@][@▲@][@«@][@↑@] - [@↓@][@»@][@▼@][@►@] [@ESC@]ENDE";

// No line may contain "|", which ends an entry in ListOf; the column rule is the different
// character "║".
constexpr std::array<const char*, 19> kReaderHelp{{
    "Der Textleser benutzt den ganzen Bildschirm entsprechend des aktuellen",
    "Zeilenmodus. In der ersten Zeile stehen eine Textbezeichnung, die",
    "Anzahl Sätze und die aktuelle Satznummer. In der letzten Zeile stehen",
    "die Steuertasten, die auch mit dem Mauszeiger angeklickt werden können.",
    "",
    "Die Suchfunktion kann gleichzeitig drei Worte bis je 30 Zeichen Länge",
    "suchen. Es werden alle Kombinationen aus Klein- und Großbuchstaben oder",
    "als Einzel- und Teilwort angezeigt.",
    "",
    "TASTE    MAUS    FUNKTION           ║  TASTE    MAUS    FUNKTION",
    "────────────────────────────────────╫─────────────────────────────────",
    "F1       [F1]    diese Info         ║  PFEIL ↑  [↑]     Zeile zurück",
    "F4       [F4]    Text drucken       ║  PFEIL ↓  [↓]     Zeile weiter",
    "F5       [F5]    Suchworte eingeben ║  POS1     [«]     erste  Zeile",
    "F6       [F6]    weiter suchen      ║  ENDE     [»]     letzte Zeile",
    "────────────────────────────────────╢  BILD  ↑  [▲]     Seite zurück",
    "RETURN           Zeile weiter       ║  BILD  ↓  [▼]     Seite weiter",
    "────────────────────────────────────╢ ^BILD  ↑  [◄]     erste  Seite",
    "ESC      [ESC]   lesen beenden      ║ ^BILD  ↓  [►]     letzte Seite",
}};

// ---- Section 10: order-form print masks ----

struct PrintMask {
  const char* text;
  bool withCurrency;
};
// The index here is the index in OrderFormTemplates, so both arrays must keep the same size. The
// blank at the end of the masks with a currency separates the amount from it.
constexpr std::array<PrintMask, 9> kPrintMasks{{
    {"DATENTRÄGER FÜR PD/SW-KOPIEN", false},
    {"■ ", false},
    {"  PD/SW-Disketten  ##### * (Staffel ## = ##.##) + ######.## ", true},
    {"  HD-Zuschläge     ##### * (HD-Zuschlag  ##.##) + ######.## ", true},
    {"  Sonstige Artikel #####                        + ######.## ", true},
    {"ZAHLUNGSWEISE/VERSANDKOSTEN", false},
    {"■ \\                                          \\  + ######.## ", true},
    {"■ \\                                          \\  + ######.## ", true},
    {"ENDBETRAG∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙∙  = ######.## ", true},
}};

// ---- Section 11: fixed logo ----

// Two block letters on light shade with a caption box; the box throws a shadow to the right
// and below.
constexpr std::array<const char*, 10> kFixedLogo{{
    "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░",
    "░░░░░░░░░░░░░░░░░░░░░░   Freundeskreis   ░░░",
    "░░██░░░░██░░██░░░██░░░  der PD-Händler   ▒░░",
    "░░██▒░░░██▒░██▒░██▒▒░░ ----------------- ▒░░",
    "░░██▒░░░██▒░█████▒▒░░░  und Autoren von  ▒░░",
    "░░░██░░██▒▒░██▒▒██░░░░     Shareware     ▒░░",
    "░░░░████▒▒░░██▒░░██░░░ ----------------- ▒░░",
    "░░░░░██▒▒░░░██▒░░░██░░ Qualität geprüft  ▒░░",
    "░░░░░░▒▒░░░░░▒▒░░░░▒▒░░▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒░░",
    "░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░░",
}};

std::string Cp437(const char* utf8) {
  return Utf8ToCp437(utf8);
}

// Puts lineType before and "|" behind every entry, the last one included. An empty entry survives:
// with lineType "2" it becomes "2|". lineType is not converted and so has to be ASCII.
std::string ListOf(const auto& entries, const char* lineType) {
  std::string list;
  for (const char* entry : entries) {
    list += lineType;
    list += Cp437(entry);
    list += '|';
  }
  return list;
}

}  // namespace

void WriteFixedSections(std::string& file) {
  KeyTable.fill({});
  for (std::size_t i = 0; i < kKeys.size(); ++i) {
    // The braces build a string of exactly two bytes, so that a code of 0 is kept rather than
    // ending the text. F1 gives four bytes: 0, its scan code, "F" and "1".
    KeyTable[i + 1] =
        std::string{static_cast<char>(kKeys[i].character), static_cast<char>(kKeys[i].scan)} +
        Cp437(kKeys[i].label);
    AppendRecord(file, KeyTable[i + 1]);
  }

  AppendRecord(file, kMainMenuBar);
  AppendRecord(file, ListOf(kOrderMenu, ""));
  AppendRecord(file, kOrderTypeMenu);
  AppendRecord(file, AddressFormRecord());
  AppendRecord(file, Cp437(kReaderKeyLine));
  AppendRecord(file, ListOf(kReaderHelp, "2"));

  for (std::size_t i = 0; i < kPrintMasks.size(); ++i) {
    OrderFormTemplates[i] = Cp437(kPrintMasks[i].text);
    if (kPrintMasks[i].withCurrency) OrderFormTemplates[i] += Currency;
    // Shortened only after the currency is added, so that the array holds the same bytes that go
    // to AppendRecord.
    ShortenRecord(OrderFormTemplates[i], kLongestControlRun);
    AppendRecord(file, OrderFormTemplates[i]);
  }

  // The "1" and "|" around each row keep a run of equal picture characters from reaching into the
  // next row when the joined logo is shortened.
  std::string logo = ListOf(kFixedLogo, "1");
  ShortenRecord(logo, kLongestControlRun);
  AppendRecord(file, logo);

  // The disk map placeholder: every file on diskette 1, one diskette; the diskette creation
  // overwrites it on the first diskette with the real map of the same length.
  AppendRecord(file, std::string(static_cast<std::size_t>(std::max(FileCount, 0)) + 1, '\x01'));
}
