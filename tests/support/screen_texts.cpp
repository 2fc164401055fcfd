/*
 * Holds the expected introduction and main menu as fixed rows, and builds the menu variant that
 * shows an editor command. An array index is the screen row minus one, and blank rows are kept so
 * that positions match. The header's extern declarations give these const arrays external linkage,
 * without which other test sources could not link to them.
 */
#include "screen_texts.h"

// If a row is dropped here the array still compiles: the later rows move up by one and the tail is
// filled with an empty view.
const std::array<std::string_view, 25> kIntroductionRows = {
    "",
    "  VELKORA-SETUP 1.7.1  (c) 2026 Nordwind Software, Kiel",
    "  ════════════════════════════════════════════════════════════════════════════",
    "",
    "  Dieses Programm stellt Ihnen eine Reihe von Menüpunkten zur Verfügung,",
    "  mit denen Sie alle Parameter editieren und die Erstellung Ihrer Velkora-",
    "  Disketten vornehmen können.",
    "",
    "  Zum Erstellen der Velkora-Disketten werden Ihre ASCII-Info- und Angebots-",
    "  dateien (Je max. 5000 Sätze) zu Binärdateien convertiert und dabei verkürzt.",
    "  Ausserdem wird die Steuerdatei [VELKORA.ASS] aus den Parameter erzeugt.",
    "",
    "",
    "  ACHTUNG: Es werden die DOS-Befehle (DIR, LABEL, COPY) benutzt.",
    "",
    "",
    "  (c) 2026 Nordwind Software, Inh. Hanna Petersen",
    "                       Holtenauer Straße 118, 24105 Kiel",
    "                       Tel. 0431 / 55 87 30   Fax 0431 / 55 87 31",
    "",
    "",
    "  VELKORA-SYSTEM Version 1.7a einrichten ? (J/N)",
    "",
    "",
    "",
};

const std::array<std::string_view, 25> kMainMenuRows = {
    "",
    "  VELKORA-SETUP 1.7.1  (c) 2026 Nordwind Software, Kiel",
    "  ════════════════════════════════════════════════════════════════════════════",
    "",
    "              (F 1) = Anleitung",
    "              (F 2) = Einstellungen",
    "              (F 3) = Einrichtung starten",
    "              (F 4) = editiere Initialisierung",
    "              (F 5) = editiere Titel-Logo",
    "              (F 6) = VELKORA.MEN -Rubriken-/Dateienmenü /Editor:",
    "              (F 7) = editiere Zahlungsarten-Menü",
    "              (F 8) = editiere Muster-Kundenadresse",
    "              (F 9) = editiere Datenträger-Menü mit Staffelpreisen",
    "              (F10) = editiere Datenträger-Farben-Menü",
    "",
    "              (ESC) = A B B R U C H",
    "",
    "  Für die Funktionen F3 und F6 bitte erst Einstellungen über F2 setzen.",
    "",
    "  ACHTUNG: Geänderte Parameter werden für das Programm VELKORA.EXE erst",
    "           aktiv, wenn über F3 eine neue Eingerichtung erfolgte.",
    "",
    "",
    "",
    "",
};

// Works on a copy, so the shared rows stay unchanged.
std::vector<std::string> MainMenuRowsWith(std::string_view editorCommand) {
  std::vector<std::string> rows(kMainMenuRows.begin(), kMainMenuRows.end());
  // Index 9 is screen row 10, the F6 line. With "nano" it ends in "/Editor: nano"; an empty
  // command adds nothing, not even the blank, since expected rows carry no trailing blanks.
  if (!editorCommand.empty()) rows[9] += " " + std::string(editorCommand);
  return rows;
}
