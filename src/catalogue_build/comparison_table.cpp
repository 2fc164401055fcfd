/*
 * Compares each source text with its KAT file and shows the result on the screen or the printer.
 * ShowComparisonTable asks for the target, then sends one ComparisonLine per row of FileTable
 * through a DeviceChannel. The conversion must have filled FileTable and written the KAT files
 * before, because the lengths are read from the disk at this point.
 */
#include "catalogue_build/comparison_table.h"

#include "catalogue_build/text_conversion.h"
#include "platform/text/cp437.h"
#include "platform/command/devices.h"
#include "platform/dos/dos.h"
#include "platform/text/runtime.h"
#include "parameter_set/parameters.h"
#include "ui/screen.h"

namespace {

// A text field spans both backslashes and the blanks between: 12 places for an 8-character name
// with ".TXT", 7 for a three-digit number with ".KAT".
constexpr const char* kTableMask =
    " (\\          \\ ######) = (\\     \\ ######) :  #####  :         ###### = ###.##";

// A file whose length cannot be had counts as 0 bytes.
double FileLength(const std::string& path) {
  return static_cast<double>(DosFileLength(path).value_or(0));
}

MaskValue Text(std::string text) {
  return MaskValue{true, 0, std::move(text)};
}
MaskValue Number(double number) {
  return MaskValue{false, number, {}};
}

}  // namespace

std::string ComparisonLine(int n) {
  std::string base = FileTable[n][0].substr(0, 8);
  base.resize(8, ' ');
  const std::string sourceName = base + ".TXT";
  const std::string targetName = FileTable[n][1] + ".KAT";
  // The length is taken under the full listed name; the name cut to 8 characters is for display
  // only.
  double sourceLength = FileLength(ProgramDir + FileTable[n][0] + ".TXT");
  double targetLength = FileLength(ProgramDir + targetName);
  double saved = sourceLength - targetLength;
  // An empty source saves nothing: 0.00 rather than a division by zero.
  double percent = sourceLength > 0 ? saved * (100 / sourceLength) : 0;
  // The values must follow the order of the mask's fields. A source of 20000 bytes and a target of
  // 15000 give 5000 saved and 25.00 percent; a larger target makes both negative.
  return FormatMask(kTableMask,
                    {Text(sourceName), Number(sourceLength), Text(targetName), Number(targetLength),
                     Number(ValueOfText(FileTable[n][2])), Number(saved), Number(percent)});
}

void ShowComparisonTable() {
  WriteLine("Möchten Sie eine Vergleichstabelle haben ?"_cp);
  EndLine();
  for (const char* option :
       {"( 0 ) = Nein", "( 1 ) = Ja, auf Bildschirm", "( 2 ) = Ja, auf Drucker"}) {
    NextZone();
    WriteLine(option);
  }
  EndLine();
  WaitKey("012");

  if (KeyResult != "0") {
    DeviceChannel channel;
    channel.Open(KeyResult == "1" ? "SCRN:" : "LPT1:");
    channel.Write(
        " (Quelle········Länge) = (Ziel·····Länge) :  Sätze  : gekürzte Bytes = Prozent"_cp);
    channel.EndLine();
    channel.Write(std::string(79, static_cast<char>(205)));
    channel.EndLine();
    for (int n = 1; n <= FileCount; ++n) {
      channel.Write(ComparisonLine(n));
      channel.EndLine();
    }
    // Whether the output succeeded is asked only once, after the last row.
    bool printed = channel.Close();
    EndLine();
    if (!printed) {
      WriteLine("  ACHTUNG: Die Vergleichstabelle konnte nicht gedruckt werden."_cp);
      WriteLine("  Ursache: "_cp + DosCauseText(channel.Failure()));
    }
    WriteLine("Weiter mit RETURN..."_cp);
    WaitKey("\r");
  }
  WriteLine(std::string(79, '-'));
}
