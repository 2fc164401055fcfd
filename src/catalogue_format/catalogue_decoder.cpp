/*
 * Splits a file at the terminator byte 255 and turns its records into sections or into readable
 * text. No record says what it is: section and kind follow from its position alone, so one missing
 * or extra record can shift the reading of those behind it. DecodeControlFile cuts the bytes with
 * SplitRecords, then walks one RecordCursor through DecodeSection for the numbers 1 to 12, where
 * counts in earlier records set how many follow. DescribeControlFile prints that result through
 * DescribeRecord; DescribeKatFile needs no sections.
 */
#include "catalogue_format/catalogue_decoder.h"

#include <array>
#include <cstdio>

#include "platform/text/cp437.h"

namespace {

constexpr char kEnd = static_cast<char>(255);

// Indexed by section number; entry 0 heads the records left over after section 12.
constexpr std::array<const char*, 13> kSectionTitles{{
    "Weitere Sätze",
    "Kunden-Adresse und Druckersteuerung",
    "Velkora-Parameter",
    "Rubriken- und Dateimenüs",
    "Farbenmenü",
    "Diskettenmenü",
    "Zahlungsmenüs",
    "Titellogo",
    "Tastentabelle",
    "Feste Menüs und Texte",
    "Druckmasken des Bestellscheins",
    "Festes Logo",
    "Diskettenzuordnung",
}};

// Hands out the records of the file one by one to the section being decoded.
class RecordCursor {
 public:
  // Keeps only a reference, so the vector must outlive the cursor.
  explicit RecordCursor(const std::vector<std::string>& records) : records_(records) {}
  // The kind is the caller's expectation and is not checked against the bytes, so DescribeRecord
  // has to cope with records of unexpected length.
  bool Take(DecodedSection& section, RecordKind kind) {
    if (next_ >= records_.size()) {
      section.complete = false;
      return false;
    }
    section.records.push_back({static_cast<int>(next_) + 1, kind, records_[next_]});
    ++next_;
    return true;
  }
  // Records taken before the first missing one stay in the section, so a cut file still shows what
  // it has.
  bool Take(DecodedSection& section, RecordKind kind, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
      if (!Take(section, kind)) return false;
    return true;
  }
  bool AtEnd() const { return next_ >= records_.size(); }

 private:
  const std::vector<std::string>& records_;
  std::size_t next_ = 0;
};

// Reads the record taken last, so it must follow a successful Take: back() needs at least one
// record. An empty record counts as 0.
int FirstByte(const DecodedSection& section) {
  const std::string& bytes = section.records.back().bytes;
  return bytes.empty() ? 0 : static_cast<unsigned char>(bytes[0]);
}

// Sections 1 to 12 in file order. Each returns false when the file ends inside it.
bool DecodeSection(int number, DecodedSection& section, RecordCursor& cursor) {
  using K = RecordKind;
  // The && chains stop at the first failing Take, and their order is the order of the records in
  // the file. Section 1 takes 10 + 9 = 19 records, which makes the number record of section 2
  // record 22 of the file.
  switch (number) {
    case 1:
      return cursor.Take(section, K::kText, 10) && cursor.Take(section, K::kNumbers, 9);
    case 2:
      return cursor.Take(section, K::kText, 2) && cursor.Take(section, K::kNumbers) &&
             cursor.Take(section, K::kList, 2) && cursor.Take(section, K::kText, 5);
    case 3: {
      if (!cursor.Take(section, K::kNumbers)) return false;
      int menus = FirstByte(section);
      if (!cursor.Take(section, K::kList)) return false;
      // Two menus of sizes 3 and 0 give 2 + (2 + 4) + (2 + 1) = 11 records for the whole section.
      for (int m = 0; m < menus; ++m) {
        if (!cursor.Take(section, K::kNumbers)) return false;
        int size = FirstByte(section);
        if (!cursor.Take(section, K::kList) || !cursor.Take(section, K::kLink, size + 1))
          return false;
      }
      return true;
    }
    case 4:
      return cursor.Take(section, K::kList, 2);
    case 5: {
      if (!cursor.Take(section, K::kList) || !cursor.Take(section, K::kNumbers)) return false;
      // Stored before the next Take, as FirstByte sees only the latest record. With media 3 and
      // tiers 4 the section has 1 list, 2 numbers, 2 amounts, 4 texts and 3 * 4 = 12 amounts, 21
      // records in all.
      int media = FirstByte(section);
      if (!cursor.Take(section, K::kNumbers)) return false;
      int tiers = FirstByte(section);
      return cursor.Take(section, K::kAmount, 2) && cursor.Take(section, K::kText, tiers) &&
             cursor.Take(section, K::kAmount, static_cast<std::size_t>(media) * tiers);
    }
    case 6:
      return cursor.Take(section, K::kList) && cursor.Take(section, K::kAmount, 6);
    case 7:
      return cursor.Take(section, K::kShortened) && cursor.Take(section, K::kNumbers, 3);
    case 8:
      return cursor.Take(section, K::kKey, 16);
    case 9:
      return cursor.Take(section, K::kText) && cursor.Take(section, K::kList, 3) &&
             cursor.Take(section, K::kText) && cursor.Take(section, K::kList);
    case 10:
      return cursor.Take(section, K::kShortened, 9);
    case 11:
      return cursor.Take(section, K::kShortened);
    default:
      return cursor.Take(section, K::kDiskMap);
  }
}

std::string Quoted(std::string_view cp437) {
  return "\"" + Cp437ToUtf8(cp437) + "\"";
}

std::string ByteList(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    if (!out.empty()) out += ' ';
    // Where char is signed, byte 200 would print as -56 without the cast.
    out += std::to_string(static_cast<unsigned char>(c));
  }
  return out;
}

std::string RecordCount(std::size_t count) {
  return std::to_string(count) + (count == 1 ? " Satz" : " Sätze");
}

// Each entry of a list on a line of its own, below the record's head line.
void AppendList(std::string& out, std::string_view text) {
  // Entries are gathered apart from out because the head line before them needs their count.
  // "A|B|" and "A|B" both give two, the second form with its last entry marked as lacking the bar;
  // an empty text gives none.
  std::size_t count = 0;
  std::string entries;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t bar = text.find('|', start);
    std::string_view entry = text.substr(start, bar == std::string_view::npos ? bar : bar - start);
    entries +=
        "      " + Quoted(entry) + (bar == std::string_view::npos ? "  (ohne |)" : "") + "\n";
    ++count;
    if (bar == std::string_view::npos) break;
    start = bar + 1;
  }
  out += "Liste, " + std::to_string(count) + (count == 1 ? " Eintrag\n" : " Einträge\n") + entries;
}

std::string DescribeRecord(const DecodedRecord& record) {
  const std::string& bytes = record.bytes;
  switch (record.kind) {
    case RecordKind::kText:
      return "Text " + Quoted(bytes) + "\n";
    case RecordKind::kList: {
      std::string out;
      AppendList(out, bytes);
      return out;
    }
    case RecordKind::kShortened: {
      // Expanded before the search for "|", since a count byte can have that very value: 124
      // blanks are coded as 2, 124, blank. The size printed is that of the coded bytes.
      std::string text = ExpandRuns(bytes);
      std::string out = "gekürzt " + std::to_string(bytes.size()) + " Bytes, ";
      if (text.find('|') != std::string::npos) {
        AppendList(out, text);
      } else {
        out += "Text " + Quoted(text) + "\n";
      }
      return out;
    }
    case RecordKind::kNumbers:
      return "Bytes " + (bytes.empty() ? std::string("(keine)") : ByteList(bytes)) + "\n";
    case RecordKind::kAmount: {
      // Bytes 1 and 5 print as 1.05; a record of any other length is shown raw.
      if (bytes.size() != 2) return "Betrag? Bytes " + ByteList(bytes) + "\n";
      char amount[32];
      std::snprintf(amount, sizeof amount, "%d.%02d", static_cast<unsigned char>(bytes[0]),
                    static_cast<unsigned char>(bytes[1]));
      return "Betrag " + std::string(amount) + " (Bytes " + ByteList(bytes) + ")\n";
    }
    case RecordKind::kKey:
      // substr(2) would throw on a record shorter than two bytes, hence the test.
      return "Taste " + ByteList(bytes.substr(0, 2)) + " " +
             Quoted(bytes.size() > 2 ? bytes.substr(2) : "") + "\n";
    case RecordKind::kLink:
      if (bytes.empty()) return "kein Verweis\n";
      // Length alone decides: one byte 7 gives 007.KAT, anything longer is printed as a name.
      if (bytes.size() == 1) {
        char name[16];
        std::snprintf(name, sizeof name, "%03d.KAT", static_cast<unsigned char>(bytes[0]));
        return "Datei " + std::to_string(static_cast<unsigned char>(bytes[0])) + " (" + name +
               ")\n";
      }
      return "Name " + Quoted(bytes) + " (keine umgeformte Datei)\n";
    case RecordKind::kDiskMap: {
      if (bytes.empty()) return "leer\n";
      // Bytes 1 1 2 2 print as disks 1 1 2 for three files, then 2 diskettes.
      return "Disketten je Datei " +
             (bytes.size() > 1 ? ByteList(bytes.substr(0, bytes.size() - 1)) : "-") +
             ", Diskettenzahl " + std::to_string(static_cast<unsigned char>(bytes.back())) + "\n";
    }
  }
  return "\n";
}

}  // namespace

std::vector<std::string> SplitRecords(std::string_view bytes, std::string* rest) {
  std::vector<std::string> records;
  std::size_t start = 0;
  // Two terminators in a row give an empty record, which must keep its place in the sequence. "A",
  // 255, 255, "B" yields the records "A" and "", and "B" as the rest.
  for (std::size_t end = bytes.find(kEnd); end != std::string_view::npos;
       end = bytes.find(kEnd, start)) {
    records.emplace_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  if (rest) *rest = std::string(bytes.substr(start));
  return records;
}

DecodedControlFile DecodeControlFile(std::string_view bytes) {
  DecodedControlFile decoded;
  decoded.sizeBytes = bytes.size();
  std::vector<std::string> records = SplitRecords(bytes, &decoded.unterminated);
  decoded.recordCount = static_cast<int>(records.size());
  RecordCursor cursor(records);
  bool whole = true;
  // A section cut short ends the loop but is still added, so it is the last one in the result.
  for (int number = 1; number <= 12 && whole; ++number) {
    DecodedSection section;
    section.number = number;
    section.title = kSectionTitles[number];
    whole = DecodeSection(number, section, cursor);
    decoded.sections.push_back(std::move(section));
  }
  if (whole && !cursor.AtEnd()) {
    DecodedSection extra;
    extra.title = kSectionTitles[0];
    while (cursor.Take(extra, RecordKind::kText)) {
    }
    // The loop above ends with a failed Take, which cleared the flag; leftover records are no cut
    // section, so it is set back.
    extra.complete = true;
    decoded.sections.push_back(std::move(extra));
    whole = false;
  }
  decoded.complete = whole && decoded.unterminated.empty();
  return decoded;
}

std::string DescribeControlFile(std::string_view bytes) {
  DecodedControlFile decoded = DecodeControlFile(bytes);
  std::string out = "Steuerdatei: " + std::to_string(decoded.sizeBytes) + " Bytes, " +
                    RecordCount(static_cast<std::size_t>(decoded.recordCount)) + "\n";
  for (const DecodedSection& section : decoded.sections) {
    out += "\n";
    out += section.number ? "Abschnitt " + std::to_string(section.number) + ": " : std::string();
    out += section.title + " (" + RecordCount(section.records.size()) + ")\n";
    int index = 0;
    for (const DecodedRecord& record : section.records) {
      // The number within the section stands beside the one within the file: the third record of
      // section 2 prints as "Satz 2.3 (#22)". Leftover records count as 0.1, 0.2 and so on.
      out += "  Satz " + std::to_string(section.number) + "." + std::to_string(++index) + " (#" +
             std::to_string(record.fileRecord) + "): " + DescribeRecord(record);
    }
    if (!section.complete) out += "  ** Datei endet mitten im Abschnitt **\n";
  }
  if (!decoded.unterminated.empty())
    out += "\n** " + std::to_string(decoded.unterminated.size()) +
           " Bytes ohne Satzende am Schluss: " + ByteList(decoded.unterminated) + " **\n";
  if (decoded.complete) out += "\nvollständig: 12 Abschnitte\n";
  return out;
}

std::string DescribeKatFile(std::string_view bytes) {
  std::string rest;
  std::vector<std::string> records = SplitRecords(bytes, &rest);
  std::string out = "KAT-Datei: " + std::to_string(bytes.size()) + " Bytes, " +
                    RecordCount(records.size()) + "\n";
  int index = 0;
  for (const std::string& record : records)
    out += "  Satz " + std::to_string(++index) + ": " + Quoted(ExpandRuns(record)) + "\n";
  if (!rest.empty())
    out += "** " + std::to_string(rest.size()) +
           " Bytes ohne Satzende am Schluss: " + Quoted(ExpandRuns(rest)) + " **\n";
  return out;
}
