#include "catalogue_build/control_file.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "catalogue_build/build_progress.h"
#include "catalogue_build/control_file_warnings.h"
#include "catalogue_build/fixed_sections.h"
#include "catalogue_build/menu_section.h"
#include "catalogue_format/catalogue_decoder.h"
#include "catalogue_format/order_form.h"
#include "catalogue_format/run_length.h"
#include "platform/text/cp437.h"
#include "platform/dos/dos.h"
#include "platform/console/machine.h"
#include "platform/text/runtime.h"
#include "platform/console/video.h"
#include "parameter_set/parameters.h"
#include "ui/screen.h"

std::string LabelPrefix;
std::array<std::array<float, 10>, 11> MediaPrices{};
std::array<std::string, 11> OrderAddressLines;

void ResetControlFileTables() {
  LabelPrefix.clear();
  for (auto& row : MediaPrices) row.fill(0);
  OrderAddressLines.fill({});
}

namespace {

// ---- Section 1: customer address and printer controls ----

struct AddressField {
  int element;
  std::size_t width;
};
constexpr std::array<AddressField, 6> kAddressFields{
    {{0, 8}, {1, 30}, {2, 30}, {3, 30}, {4, 30}, {5, 10}}};
constexpr std::array<std::size_t, 4> kBlankRecords{30, 10, 10, 30};

void WriteCustomerAddress(std::string& file) {
  WriteLine("  Kunden-Adresse...");
  for (const AddressField& field : kAddressFields)
    AppendRecord(file, FixedWidth(SampleAddress[field.element], field.width));
  for (std::size_t width : kBlankRecords) AppendRecord(file, std::string(width, ' '));
  AppendRecord(file, "\x01\x01\x01\x01\x01\x01\x01\x01\x01\x19");
  // Condensed on/off and wide on/off for a matrix printer, then the same four for PCL.
  AppendRecord(file, "\x0F");
  AppendRecord(file, "\x12");
  AppendRecord(file, "\x0E");
  AppendRecord(file, "\x14");
  AppendRecord(file, "\x1B(s16.67H");
  AppendRecord(file, "\x1B(s10H");
  AppendRecord(file, "\x1B(s5H");
  AppendRecord(file, "\x1B(s10H");
}

// ---- Section 2: catalogue parameters ----

// One entry of the order-form head or foot lines: three blanks, the first 74 characters,
// trailing blanks removed.
void AppendOrderFormLine(std::string& list, std::string_view line) {
  AppendListEntry(list, {"   ", TrimRight(line.substr(0, 74))});
}

void WriteCatalogueParameters(std::string& file) {
  WriteLine("  Velkora-Parameter...");
  const std::string& edition = InstallParams[1];
  std::string editionLine = Trim(std::string_view(edition).substr(0, 40));
  const std::string& folder = InstallParams[2];
  LabelPrefix = ToUpper(Trim(std::string_view(folder).substr(0, 8)));

  int backgroundCharacter =
      InstallParams[3].empty() ? 32 : static_cast<unsigned char>(InstallParams[3][0]);
  // 255 shows as a blank but would end the record: write the blank.
  if (backgroundCharacter == 255) backgroundCharacter = 32;
  long long backgroundColour = TruncatedValueOfText(InstallParams[4]);
  if (backgroundColour < 1 || backgroundColour > 127) backgroundColour = 111;
  long long layout = TruncatedValueOfText(InstallParams[5]);
  long long dealerColour = TruncatedValueOfText(InstallParams[6]);
  if (dealerColour < 1 || dealerColour > 7) dealerColour = 4;
  long long ordererColour = TruncatedValueOfText(InstallParams[7]);
  if (ordererColour < 1 || ordererColour > 7) ordererColour = 2;

  std::string headLines, footLines;
  for (int element = 8; element <= 11; ++element)
    AppendOrderFormLine(headLines, InstallParams[element]);
  for (int element = 12; element <= 17; ++element)
    AppendOrderFormLine(footLines, InstallParams[element]);

  OrderAddressLines.fill({});
  OrderAddressLines[0] = TrimLeft(InstallParams[18]).substr(0, 35);
  OrderAddressLines[2] = TrimLeft(InstallParams[19]).substr(0, 35);
  OrderAddressLines[4] = TrimLeft(InstallParams[20]).substr(0, 35);

  WindowLayout windows{};
  if (layout >= 1 && layout <= 4) windows = kWindowLayouts[layout - 1];

  AppendRecord(file, editionLine);
  AppendRecord(file, LabelPrefix);
  std::string settings;
  for (long long value :
       {static_cast<long long>(backgroundCharacter), backgroundColour, 16 * dealerColour + 15,
        16 * ordererColour + 15, static_cast<long long>(windows.logoTop),
        static_cast<long long>(windows.dealerTop), static_cast<long long>(windows.dealerLeft),
        static_cast<long long>(windows.ordererTop), static_cast<long long>(windows.ordererLeft)})
    settings += NumberByte(value);
  AppendRecord(file, settings);
  AppendRecord(file, headLines);
  AppendRecord(file, footLines);
  for (int element = 0; element <= 4; ++element) AppendRecord(file, OrderAddressLines[element]);
}

// ---- Section 4: colour menu ----

void WriteColourMenu(std::string& file) {
  WriteLine("  Farbenmenü..."_cp);
  for (int first : {1, 11}) {
    std::string colours;
    for (int element = first; element < first + 10; ++element)
      if (!DiskColors[element].empty()) AppendListEntry(colours, {" ", DiskColors[element]});
    AppendRecord(file, colours);
  }
}

// ---- Section 5: media menu with tiered prices ----

// Whole units and hundredths of a price, rounded to the nearest hundredth.
std::string PriceBytes(float price) {
  double value = std::clamp(static_cast<double>(price), 0.0, 254.99);
  long long cents = std::llround(value * 100.0);
  return {NumberByte(cents / 100), NumberByte(cents % 100)};
}

void WriteMediaMenu(std::string& file) {
  WriteLine("  Diskettenmenü..."_cp);
  for (auto& row : MediaPrices) row.fill(0);
  // MediaPrices has tier columns 1 to 9 only.
  int tiers = static_cast<int>(std::clamp(TruncatedValueOfText(PriceTiers[0]), 0LL, 9LL));
  std::string media;
  int mediaCount = 0;
  for (int i = 1; i <= 10; ++i) {
    if (MediaNames[i][0].empty()) continue;
    AppendListEntry(media, {" ", MediaNames[i][0]});
    ++mediaCount;
    for (int t = 1; t <= tiers; ++t)
      MediaPrices[mediaCount][t] =
          static_cast<float>(std::clamp(ValueOfText(MediaNames[i][t]), -1e9, 1e9));
  }
  AppendRecord(file, media);
  AppendRecord(file, std::string(1, NumberByte(mediaCount)));
  AppendRecord(file, std::string(1, NumberByte(tiers)));
  AppendRecord(file, AmountBytes(PriceTiers[10]));
  AppendRecord(file, AmountBytes(PriceTiers[11]));
  for (int t = 1; t <= tiers; ++t) AppendRecord(file, TrimLeft(PriceTiers[t]));
  for (int k = 1; k <= mediaCount; ++k)
    for (int t = 1; t <= tiers; ++t) AppendRecord(file, PriceBytes(MediaPrices[k][t]));
}

// ---- Section 6: payment menus ----

void WritePaymentMenus(std::string& file) {
  WriteLine("  Zahlungsmenüs..."_cp);
  std::string payments;
  for (int i = 1; i <= 5; ++i) {
    if (ShipNames[i].empty()) continue;
    AppendListEntry(payments, {ShipHotkeys[i], FixedWidth(ShipNames[i], kPaymentNameWidth),
                               kCostMark, ShipCosts[i], " ", Currency});
  }
  if (ForeignOrders != "J") ForeignCost = " 0.00";
  AppendRecord(file, payments);
  AppendRecord(file, AmountBytes(ForeignCost));
  for (int i = 1; i <= 5; ++i) AppendRecord(file, AmountBytes(ShipCosts[i]));
}

// ---- Section 7: title logo ----

void WriteTitleLogo(std::string& file) {
  WriteLine("  Titellogo...");
  std::string logo;
  for (int element = 4; element <= 13; ++element)
    AppendListEntry(logo, {"1", FixedWidth(LogoLines[element], 72)});
  ShortenRecord(logo, kLongestControlRun);
  AppendRecord(file, logo);
  for (int element : {3, 2, 1})
    AppendRecord(file, std::string(1, NumberByte(TruncatedValueOfText(LogoLines[element]))));
}

// A phase that cannot write its file stops the build; the dealer reads why and presses RETURN.
void ShowControlFileFailure(const std::string& failure, const std::string& cause,
                            bool previousKept) {
  Beep();
  WriteLine(failure);
  WriteLine("  Ursache: " + cause + ".");
  if (previousKept)
    WriteLine("  Die vorige Fassung ist in " + ProgramDir + "VELKORA.ASS erhalten.");
  WriteLine("  Die Disketten werden nicht angelegt.");
  WriteLine("  Weiter mit RETURN...");
  WaitKey("\r");
}

// The previous control file becomes VELKORA.BAK, whole and read back equal, before anything
// touches VELKORA.ASS. True when there was nothing to back up.
bool BackUpControlFile(const std::string& path, const std::string& backupPath) {
  if (!DosFileExists(path)) return true;
  // No build wrote a file that large (a wrong file of that name): it is neither read whole into
  // memory nor replaced; the dealer removes or renames it.
  if (std::optional<std::uint64_t> length = DosFileLength(path);
      length && *length > kMaxControlFileBytes) {
    ShowControlFileFailure(
        "  FEHLER: " + path + " ist keine Steuerdatei und wird nicht ersetzt!",
        std::to_string(*length) + " Bytes, viel mehr als jede Steuerdatei hat"_cp, true);
    return false;
  }
  std::optional<std::string> previous = DosReadFile(path);
  if (!previous) {
    ShowControlFileFailure("  FEHLER: " + path + " kann nicht gelesen und gesichert werden!",
                           DosLastErrorText(), false);
    return false;
  }
  // A control file cut short (by a crash, or an earlier version of this program on a full disk)
  // never takes the place of a whole backup: the new control file replaces it, the backup stays.
  if (!DecodeControlFile(*previous).complete) {
    std::optional<std::string> backup = DosReadFile(backupPath);
    if (backup && DecodeControlFile(*backup).complete) {
      AddControlFileWarning(
          "  WARNUNG: [VELKORA.ASS] war unvollständig - [VELKORA.BAK] bleibt, wie sie war!"_cp);
      return true;
    }
  }
  const std::string failure = "  FEHLER: " + backupPath + " konnte nicht geschrieben werden!";
  if (!DosReplaceFile(backupPath, *previous)) {
    ShowControlFileFailure(failure, DosLastErrorText(), true);
    return false;
  }
  std::optional<std::string> copy = DosReadFile(backupPath);
  if (copy != previous) {
    ShowControlFileFailure(
        failure, copy ? "die Kopie weicht beim Zurücklesen ab"_cp : DosLastErrorText(), true);
    return false;
  }
  return true;
}

}  // namespace

// ---- The phase ----

bool WriteControlFile() {
  const std::string path = ProgramDir + "VELKORA.ASS";
  WriteLine("  [VELKORA.ASS] wird gesichert und neu geschrieben...");
  ControlFileWarnings.clear();
  if (!BackUpControlFile(path, ProgramDir + "VELKORA.BAK")) return false;

  std::string file;
  WriteCustomerAddress(file);
  WriteCatalogueParameters(file);
  if (!WriteMenuSection(file)) {
    const std::string cause = DosLastErrorText();
    ShowControlFileFailure("  FEHLER: " + ProgramDir + "VELKORA.MEN kann nicht gelesen werden!",
                           cause, DosFileExists(path));
    return false;
  }
  WriteColourMenu(file);
  WriteMediaMenu(file);
  WritePaymentMenus(file);
  WriteTitleLogo(file);
  WriteFixedSections(file);

  // The new file takes the old one's place only once it is complete on the disk.
  bool previousKept = DosFileExists(path);
  if (!DosReplaceFile(path, file)) {
    ShowControlFileFailure("  FEHLER: " + path + " konnte nicht vollständig geschrieben werden!"_cp,
                           DosLastErrorText(), previousKept);
    return false;
  }
  ReportBuildProgress(BuildStep::kControlFileWritten);
  return true;
}
