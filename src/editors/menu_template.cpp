/*
 * Builds the starting text for a new menu source by joining a fixed table of UTF-8 lines into one
 * code page 437 string with CR LF line ends; it keeps no other state, so repeated calls return the
 * same text.
 */
#include "editors/menu_template.h"

#include "platform/text/cp437.h"

std::string MenuTemplate() {
  static const char* const kLines[] = {
      "─────────────────────────────────────────────────────────────────────────────",
      "─ VELKORA.MEN: die Rubriken- und Dateimenüs des Katalogs (man 5 velkora.men).",
      "─ Zeilen, die mit ─ beginnen, und leere Zeilen liest der Aufbau nicht.",
      "─ Eine Zeile, die mit ═ beginnt, beginnt ein Menü (höchstens 15 Menüs).",
      "─ Die erste Zeile danach ist sein Titel im Rubrikenmenü (41 Zeichen), die",
      "─ weiteren sind die Einträge seines Dateimenüs (höchstens 20, je 67 Zeichen):",
      "─   Spalte 1 bis 8: der Text ohne .TXT (INFO für INFO.TXT), sonst leer",
      "─   Spalte 10:      die Taste des Eintrags; - = ─ ═ ≡ ∙ · ■ für eine Trennlinie,",
      "─                   @ für eine Zeile, die nur Text zeigt",
      "─   ab Spalte 12:   der Text des Eintrags",
      "─────────────────────────────────────────────────────────────────────────────",
      "",
      "══════════ Rubrik 1 ══════════",
      "INFO     I Informationen zum Angebot",
      "INFO     V Versand und Bestellung",
      "PREISE   P Preisliste",
      "         -",
      "         @ Telefon 0 12 34 / 56 78 90",
  };
  std::string text;
  for (const char* line : kLines) text += Utf8ToCp437(line) + "\r\n";
  return text;
}
