/*
 * Shows two pages of German help text, one after the other. Each page is a table of screen rows
 * that ShowPage writes into a newly drawn frame, followed by a prompt and a wait for a key, so the
 * second page appears only once the first has been answered. The tables hold UTF-8 and are
 * converted row by row as they are written. The parameter set is neither read nor changed here.
 */
#include "editors/instructions.h"

#include <array>
#include <string>

#include "platform/text/cp437.h"
#include "platform/console/video.h"
#include "ui/screen.h"

namespace {

// Rows carry their own screen position, so a gap needs no entry: page one goes from row 6 to row 8
// and row 7 stays as DrawFrame left it.
struct PageRow {
  int row;
  const char* text;  // UTF-8; converted to code page 437 when written
};

// The array length is deduced from the list, so no count has to follow when a row is added.
constexpr std::array kPageOne{
    PageRow{5, "  Eine ausführliche Anleitung finden Sie über das Programm VELKORA.EXE"},
    PageRow{6, "  von meiner Original-Diskette."},
    PageRow{8, "  Wenn Sie mit diesem Programm Ihren Velkora erstellen lassen, müssen alle Ihre"},
    PageRow{9, "  Info- und Angebotsdateien fertig erstellt und als ASCII-Format mit der Endung"},
    PageRow{10, "  [.TXT] im Programmverzeichnis vorhanden sein."},
    PageRow{12, "  Stellen Sie über (F2) das Ziellaufwerk und den zum Ändern der Parameter-"},
    PageRow{13, "  dateien zu benutzenden Editor ein."},
    PageRow{15, "  Richten Sie über (F4-F10) die Parameterdateien ein. Ein Teil der zu bearbei-"},
    PageRow{16, "  tenden Dateien werden über den eingestellten Editor aufgerufen, die anderen"},
    PageRow{17, "  werden direkt editiert."},
    PageRow{19, "  Wenn Sie glauben, alles nach Ihren Wünschen eingerichtet zu haben, dann"},
    PageRow{20, "  wählen Sie (F3) zum Erstellen Ihres Velkoraes."},
};

// The dots are the small centred dot of code page 437 (byte 250).
constexpr std::array kPageTwo{
    PageRow{5, "  Alle Eingaben sind in dieser ersten Version des Editors aus Zeitgründen"},
    PageRow{6, "  linear aufgebaut. Das bedeutet, daß man in den Eingabemasken nicht hin"},
    PageRow{7, "  und her wandern kann. Wurde eine Eingabe mit Return beendet kann sie erst"},
    PageRow{8, "  beim nächsten Durchlauf wieder geändert werden."},
    PageRow{9, "  Zeichen kleiner chr$(32) sowie chr$(124) und chr$(255) werden ausgefiltert."},
    PageRow{11, "  ACHTUNG: Wird nach dem erscheinen einer neuen Eingabezeile ein Zeichen ein-"},
    PageRow{12, "           gegeben, so erlischt die Zeile zur Neueingabe. Soll der bestehende"},
    PageRow{13, "           Inhalt nur editiert werden muß erst eine der Cursorsteuerungstasten"},
    PageRow{14, "           betätigt werden."},
    PageRow{16, "  ····  RETURN              = Eingabezeile bestätigen und verlassen"},
    PageRow{17, "  ····  ESC                 = Eingabezeile verlassen"},
    PageRow{18, "  ····  CURSOR LINKS/RECHTS = Cursor eine Spalte nach links/rechts"},
    PageRow{19, "  STRG  CURSOR LINKS/RECHTS = Cursor um ein Wort nach links/rechts"},
    PageRow{20, "  ····  POS1/ENDE           = Cursor zur ersten/letzten Eingabespalte"},
    PageRow{21, "  ····  EINFG               = Einfügemodus ein/aus"},
    PageRow{22, "  STRG  Y                   = Eingabezeile löschen"},
};

constexpr const char* kGoOn = "  MIT BELIEBIGER TASTE WEITER...";

// One page: the frame in 10 on 2, the rows, the prompt left open behind its dots, one key.
template <std::size_t N>
void ShowPage(const std::array<PageRow, N>& rows, int promptRow) {
  SetColour(10, 2);
  DrawFrame();
  for (const PageRow& line : rows) {
    Locate(line.row, 1);
    // On the screen one byte fills one column. An ü is two bytes in UTF-8 but one in code page
    // 437, so unconverted text would show wrong glyphs and push the rest of the row to the right.
    WriteLine(Utf8ToCp437(line.text));
  }
  Locate(promptRow, 1);
  WriteText(Utf8ToCp437(kGoOn));
  WaitKey("");
}

}  // namespace

void ShowInstructions() {
  // Each prompt row must lie below its page's last text row: page one ends at row 20, page two at
  // row 22.
  ShowPage(kPageOne, 23);
  ShowPage(kPageTwo, 24);
}
