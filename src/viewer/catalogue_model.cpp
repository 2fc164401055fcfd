/*
 * Turns the bytes of a control file into a Catalogue, and those of a KAT file into lines of text.
 * LoadControlFile fetches the file and passes it to ReadControlFile, which decodes it into
 * numbered sections and hands the complete ones to a reader function for their kind. These readers
 * address records by position through RecordOf and ByteAt, which answer with an empty string or 0
 * beyond the end, so a short section yields empty or zero fields. ReadKatFile works separately: it
 * splits the records and decodes them with KatLine, whose verdict KatRecordBroken reaches without
 * building the text.
 */
#include "viewer/catalogue_model.h"

#include <algorithm>
#include <cstring>
#include <cstdio>

#include "catalogue_format/catalogue_decoder.h"
#include "catalogue_format/order_form.h"
#include "platform/text/cp437.h"
#include "platform/dos/dos.h"
#include "platform/text/runtime.h"

namespace {

constexpr std::size_t kMaxMenuLines = 20;
constexpr std::size_t kMaxRecordColumns = 80;

// Returns null for a section that is absent or was cut off. The pointer leads into decoded and is
// valid only as long as that object lives.
const DecodedSection* SectionNumber(const DecodedControlFile& decoded, int number) {
  for (const DecodedSection& section : decoded.sections)
    if (section.number == number && section.complete) return &section;
  return nullptr;
}

const std::string& RecordOf(const DecodedSection& section, std::size_t index) {
  // A static empty string lets the function return a reference even when the index is past the
  // end.
  static const std::string kNone;
  return index < section.records.size() ? section.records[index].bytes : kNone;
}

int ByteAt(std::string_view bytes, std::size_t index) {
  // The cast to unsigned char keeps bytes from 128 up positive; with a signed char they would
  // become negative counts and amounts.
  return index < bytes.size() ? static_cast<unsigned char>(bytes[index]) : 0;
}

// Lines of a multi-line text: each entry without its type character.
std::vector<std::string> TypedLines(std::string_view text) {
  std::vector<std::string> lines;
  // An empty entry stays as an empty line, since substr(1) on it would throw and dropping it would
  // move the lines below up.
  for (const std::string& entry : ListEntries(text))
    lines.push_back(entry.empty() ? entry : entry.substr(1));
  return lines;
}

// The window places record 22 holds when they are one of the four layouts; layout 1 otherwise.
WindowLayout LayoutOf(std::string_view settings) {
  // Bytes 4 to 8 must match a known layout as a whole; one differing byte is enough to fall back
  // to the first layout.
  WindowLayout held{ByteAt(settings, 4), ByteAt(settings, 5), ByteAt(settings, 6),
                    ByteAt(settings, 7), ByteAt(settings, 8)};
  for (const WindowLayout& layout : kWindowLayouts)
    if (held == layout) return layout;
  return kWindowLayouts[0];
}

void ReadParameters(const DecodedSection& address, const DecodedSection& parameters,
                    Catalogue& catalogue) {
  for (std::size_t i = 0; i < catalogue.sampleAddress.size(); ++i)
    catalogue.sampleAddress[i] = Trim(RecordOf(address, i));
  catalogue.edition = RecordOf(parameters, 0);
  catalogue.labelPrefix = RecordOf(parameters, 1);
  const std::string& settings = RecordOf(parameters, 2);
  TitleSettings& title = catalogue.title;
  title.backgroundCharacter = static_cast<std::uint8_t>(ByteAt(settings, 0));
  // Attributes are 1 to 127 as the editor keeps them; anything else is a damaged byte.
  auto attribute = [&](std::size_t index, std::uint8_t fallback) {
    int value = ByteAt(settings, index);
    // A missing byte reads as 0 and so takes the fallback too: a settings record of one byte gives
    // the attributes 111, 79 and 47.
    return value >= 1 && value <= 127 ? static_cast<std::uint8_t>(value) : fallback;
  };
  title.backgroundAttribute = attribute(1, 111);
  title.dealerAttribute = attribute(2, 79);
  title.ordererAttribute = attribute(3, 47);
  title.layout = LayoutOf(settings);
  catalogue.dealerAddress = {RecordOf(parameters, 5), RecordOf(parameters, 7),
                             RecordOf(parameters, 9)};
  for (const std::string& line : ListEntries(RecordOf(parameters, 3)))
    catalogue.order.orderHeadLines.push_back(Trim(line));
  for (const std::string& line : ListEntries(RecordOf(parameters, 4)))
    catalogue.order.orderFootLines.push_back(Trim(line));
}

int AmountOf(std::string_view bytes) {
  // The first byte holds whole units, the second hundredths: 5 and 50 give 550. A second byte
  // above 99 is held at 99, so 5 and 200 give 599 and never carry into the units.
  return ByteAt(bytes, 0) * 100 + std::min(ByteAt(bytes, 1), 99);
}

std::vector<std::string> TrimmedEntries(std::string_view list) {
  std::vector<std::string> entries;
  for (const std::string& entry : ListEntries(list)) entries.push_back(Trim(entry));
  return entries;
}

// Sections 4 to 6: the diskette colours, the media with their tiered prices, the payment types.
void ReadOrderTerms(const DecodedSection& colours, const DecodedSection& media,
                    const DecodedSection& payments, OrderTerms& order) {
  order.coloursSmall = TrimmedEntries(RecordOf(colours, 0));
  order.coloursLarge = TrimmedEntries(RecordOf(colours, 1));

  std::vector<std::string> names = TrimmedEntries(RecordOf(media, 0));
  // The tier count fixes where everything after record 4 lies: first one start quantity per tier,
  // then the prices, medium by medium. With 3 tiers the starts are records 5 to 7, and the third
  // price of the second medium (k = 1, t = 2) is record 5 + 3 + 3 + 2 = 13.
  std::size_t tiers = static_cast<std::size_t>(ByteAt(RecordOf(media, 2), 0));
  order.surchargeLargeHundredths = AmountOf(RecordOf(media, 3));
  order.surchargeSmallHundredths = AmountOf(RecordOf(media, 4));
  for (std::size_t t = 0; t < tiers; ++t) order.tierStarts.push_back(Trim(RecordOf(media, 5 + t)));
  std::size_t listed = static_cast<std::size_t>(ByteAt(RecordOf(media, 1), 0));
  // The smaller of the stored count and the number of names decides, so no medium is made without
  // a name. A price record that is missing counts as 0.
  for (std::size_t k = 0; k < listed && k < names.size(); ++k) {
    Medium medium{names[k], {}};
    for (std::size_t t = 0; t < tiers; ++t)
      medium.pricesHundredths.push_back(AmountOf(RecordOf(media, 5 + tiers + k * tiers + t)));
    order.media.push_back(std::move(medium));
  }

  // An entry is the hotkey, the padded name, the cost mark, the cost and the currency.
  for (const std::string& entry : ListEntries(RecordOf(payments, 0))) {
    if (entry.empty()) continue;
    PaymentType type;
    type.hotkey = entry[0];
    std::string rest = entry.substr(1);
    std::size_t mark = rest.find(kCostMark);
    // Without a cost mark, mark is npos: substr then takes the whole rest as the name, and the
    // cost stays empty.
    type.name = Trim(rest.substr(0, mark));
    if (mark != std::string::npos) type.cost = Trim(rest.substr(mark + kCostMark.size()));
    order.payments.push_back(std::move(type));
  }
  order.foreignCostHundredths = AmountOf(RecordOf(payments, 1));
}

// Section 3: the rubric menu and one file menu per menu section. Menus without a title line leave
// no rubric entry, so the rubric entries are matched to the menus that can have had one.
void ReadMenus(const DecodedSection& section, Catalogue& catalogue) {
  // Record 1 lists the rubric texts. From record 2 on, a menu takes a size record, a record with
  // its entry texts, the title's link and then as many links as the size says.
  std::vector<std::string> rubricTexts = ListEntries(RecordOf(section, 1));
  struct Section {
    std::vector<std::string> texts;
    std::vector<std::string> links;  // line 0 (title) first
  };
  std::vector<Section> sections;
  std::size_t index = 2;
  while (index < section.records.size()) {
    int size = ByteAt(RecordOf(section, index), 0);
    Section menu;
    menu.texts = ListEntries(RecordOf(section, index + 1));
    // Runs to size inclusive because link 0 belongs to the title. It therefore pushes at least one
    // link, which the front() calls below rely on.
    for (int n = 0; n <= size; ++n) menu.links.push_back(RecordOf(section, index + 2 + n));
    // Steps over the size, the texts and size + 1 links: a menu of size 4 starting at record 2 is
    // followed by the next one at record 9.
    index += 3 + static_cast<std::size_t>(size);
    sections.push_back(std::move(menu));
  }
  // A menu can only lack its title when it has no entries and no title link.
  std::size_t untitled =
      sections.size() > rubricTexts.size() ? sections.size() - rubricTexts.size() : 0;
  std::size_t rubric = 0;
  for (Section& menu : sections) {
    // With 5 menu sections and 4 rubric texts, one menu has no title. The first section with
    // neither entries nor a title link is taken to be that one and skipped; the others pair with
    // the texts in order. Skipping none would shift the later titles onto the wrong menus.
    bool mayLackTitle = menu.texts.empty() && menu.links.front().empty();
    if (untitled > 0 && mayLackTitle) {
      --untitled;
      continue;
    }
    // Reached when fewer sections could be skipped than titles are lacking; the sections left over
    // have no text to show and are dropped.
    if (rubric >= rubricTexts.size()) break;
    FileMenu fileMenu;
    fileMenu.hasTitle = true;
    fileMenu.title = MenuEntryOf(rubricTexts[rubric++], menu.links.front());
    // Entry n takes link n + 1, since link 0 is the title's. An entry beyond the stored links gets
    // an empty link.
    for (std::size_t n = 0; n < menu.texts.size() && n < kMaxMenuLines; ++n)
      fileMenu.entries.push_back(
          MenuEntryOf(menu.texts[n], n + 1 < menu.links.size() ? menu.links[n + 1] : ""));
    catalogue.rubrics.push_back(fileMenu.title);
    catalogue.menus.push_back(std::move(fileMenu));
  }
  // Rubric entries without a menu section behind them (lines before the first menu start).
  while (rubric < rubricTexts.size() && catalogue.rubrics.size() < kMaxMenuLines) {
    // Gets an empty menu with hasTitle left false, so that rubrics and menus keep the same length
    // and one index serves both.
    FileMenu orphan;
    orphan.title = MenuEntryOf(rubricTexts[rubric++]);
    catalogue.rubrics.push_back(orphan.title);
    catalogue.menus.push_back(std::move(orphan));
  }
  // The loop over the sections sets no limit on the rubrics, so the cut is made here, on both
  // vectors alike.
  if (catalogue.rubrics.size() > kMaxMenuLines) {
    catalogue.rubrics.resize(kMaxMenuLines);
    catalogue.menus.resize(kMaxMenuLines);
  }
}

void ReadLogo(const DecodedSection& section, Catalogue& catalogue) {
  // Runs are expanded before the text is split: a run's count byte may be 124, the code of "|",
  // and would otherwise be taken for the end of a line.
  catalogue.logo.lines = TypedLines(ExpandRuns(RecordOf(section, 0)));
  if (catalogue.logo.lines.size() > 10) catalogue.logo.lines.resize(10);
  catalogue.logo.textAttribute = static_cast<std::uint8_t>(ByteAt(RecordOf(section, 1), 0));
  catalogue.logo.frameAttribute = static_cast<std::uint8_t>(ByteAt(RecordOf(section, 2), 0));
  catalogue.logo.frameShape = ByteAt(RecordOf(section, 3), 0);
}

void ReadKeys(const DecodedSection& section, Catalogue& catalogue) {
  for (const DecodedRecord& record : section.records) {
    ReaderKey key;
    key.character = static_cast<std::uint8_t>(ByteAt(record.bytes, 0));
    key.scan = static_cast<std::uint8_t>(ByteAt(record.bytes, 1));
    // A record of two bytes or fewer has no label; the test also keeps substr(2) from throwing on
    // a shorter record.
    key.label = record.bytes.size() > 2 ? record.bytes.substr(2) : "";
    catalogue.keys.push_back(key);
  }
}

void ReadFixedTexts(const DecodedSection& section, Catalogue& catalogue) {
  catalogue.menuBar = RecordOf(section, 0);
  for (const std::string& entry : ListEntries(RecordOf(section, 1)))
    catalogue.orderMenu.push_back(MenuEntryOf(entry));
  // The address form begins with one byte before its list of typed lines.
  std::string_view form = RecordOf(section, 3);
  if (!form.empty()) form.remove_prefix(1);
  // Only lines of type '3' are labels; lines of other types are passed over.
  for (const std::string& line : ListEntries(form))
    if (!line.empty() && line[0] == '3') catalogue.addressLabels.push_back(line.substr(1));
  catalogue.keyLine = RecordOf(section, 4);
  catalogue.helpLines = TypedLines(RecordOf(section, 5));
}

void ReadDiskMap(const DecodedSection& section, Catalogue& catalogue) {
  const std::string& map = RecordOf(section, 0);
  // Besides having nothing to read, an empty map would make map.size() - 1 below wrap around. The
  // disk count then keeps its default of 1.
  if (map.empty()) return;
  // The last byte is the number of diskettes, the ones before it give the diskette per file. Bytes
  // 1, 1, 2, 2 put files 1 and 2 on diskette 1 and file 3 on diskette 2, with a count of 2.
  for (std::size_t i = 0; i + 1 < map.size(); ++i) catalogue.diskOfFile.push_back(ByteAt(map, i));
  catalogue.diskCount = std::max(1, ByteAt(map, map.size() - 1));
}

}  // namespace

std::vector<std::string> ListEntries(std::string_view list) {
  std::vector<std::string> entries;
  std::size_t start = 0;
  // A closing bar adds no empty entry, but two bars in a row do: "a||b|" gives "a", "" and "b". An
  // empty list gives no entries.
  while (start < list.size()) {
    std::size_t bar = list.find('|', start);
    if (bar == std::string_view::npos) bar = list.size();
    entries.emplace_back(list.substr(start, bar - start));
    start = bar + 1;
  }
  return entries;
}

MenuEntry MenuEntryOf(std::string_view entry, std::string link) {
  static const std::string kSeparators = "-=─═≡∙·■"_cp;
  MenuEntry result;
  // The first character alone decides the kind. "-----" becomes a separator with the text "-", and
  // an empty entry one with a blank. Separators and markers return without the link.
  if (entry.empty() || kSeparators.find(entry[0]) != std::string::npos) {
    result.kind = MenuEntry::Kind::kSeparator;
    result.text = entry.empty() ? " " : std::string(1, entry[0]);
    return result;
  }
  if (entry[0] == '@') {
    result.kind = MenuEntry::Kind::kMarker;
    result.text = Trim(entry.substr(1));
    return result;
  }
  result.hotkey = entry[0];
  result.text = std::string(entry.substr(1));
  result.link = std::move(link);
  return result;
}

std::string ReadControlFile(std::string_view bytes, Catalogue& catalogue) {
  // Clears what an earlier read left behind; the readers append to the vectors and would otherwise
  // double their content.
  catalogue = Catalogue{};
  if (bytes.empty()) return "Die Steuerdatei VELKORA.ASS ist leer."_cp;
  DecodedControlFile decoded = DecodeControlFile(bytes);
  const DecodedSection* address = SectionNumber(decoded, 1);
  const DecodedSection* parameters = SectionNumber(decoded, 2);
  const DecodedSection* menus = SectionNumber(decoded, 3);
  const DecodedSection* colours = SectionNumber(decoded, 4);
  const DecodedSection* media = SectionNumber(decoded, 5);
  const DecodedSection* payments = SectionNumber(decoded, 6);
  const DecodedSection* logo = SectionNumber(decoded, 7);
  const DecodedSection* keys = SectionNumber(decoded, 8);
  const DecodedSection* texts = SectionNumber(decoded, 9);
  const DecodedSection* diskMap = SectionNumber(decoded, 12);
  // Readers that draw on several sections run only when these are all complete. Without section 6,
  // for example, the colours and media stay empty too, though the order form's lines from section
  // 2 are kept.
  if (address && parameters) ReadParameters(*address, *parameters, catalogue);
  if (menus) ReadMenus(*menus, catalogue);
  if (colours && media && payments) ReadOrderTerms(*colours, *media, *payments, catalogue.order);
  if (logo) ReadLogo(*logo, catalogue);
  if (keys) ReadKeys(*keys, catalogue);
  if (texts) ReadFixedTexts(*texts, catalogue);
  if (diskMap) ReadDiskMap(*diskMap, catalogue);
  if (!decoded.complete) {
    // Finds the last complete section to name the place of the damage: after section 5 the message
    // says 6, and with no complete section it says 1. After section 12 nothing more is expected,
    // so the trouble is surplus data.
    int last = 0;
    for (const DecodedSection& section : decoded.sections)
      if (section.number != 0 && section.complete) last = section.number;
    if (last == 12)
      return "Die Steuerdatei VELKORA.ASS hat Daten hinter ihrem letzten Abschnitt."_cp;
    return "Die Steuerdatei VELKORA.ASS ist beschädigt: sie endet im Abschnitt"_cp +
           NumberText(static_cast<long long>(last + 1)) + "."_cp;
  }
  return "";
}

std::string LoadControlFile(std::string_view driveName, Catalogue& catalogue) {
  const std::string path = std::string(driveName) + "\\VELKORA.ASS";
  // The length is checked first so that an oversized file is never read into memory. Without a
  // length no read is tried, and the DOS error left by the query decides between the messages
  // below.
  std::optional<std::uint64_t> length = DosFileLength(path);
  if (length && *length > kMaxControlFileBytes)
    return "Die Steuerdatei VELKORA.ASS ist beschädigt: sie ist viel zu groß."_cp;
  std::optional<std::string> bytes = length ? DosReadFile(path) : std::nullopt;
  // Missing only when the drive says so: a file that is there but cannot be read (a read
  // error, no handles left) is named with its cause.
  if (!bytes && DosLastErrorIsNotFound())
    return "Die Steuerdatei VELKORA.ASS fehlt auf Laufwerk "_cp + std::string(driveName) + "."_cp;
  if (!bytes)
    return "Die Steuerdatei VELKORA.ASS auf Laufwerk "_cp + std::string(driveName) +
           " kann nicht gelesen werden: "_cp + DosLastErrorText() + "."_cp;
  return ReadControlFile(*bytes, catalogue);
}

std::string KatFileName(std::string_view link) {
  // A link of another length is empty or a file name and has no KAT file. The byte value gives the
  // number, so byte 3 becomes "003.KAT".
  if (link.size() != 1) return "";
  char name[16];
  std::snprintf(name, sizeof name, "%03d.KAT", ByteAt(link, 0));
  return name;
}

int DiskOfLink(const Catalogue& catalogue, std::string_view link) {
  int file = link.size() == 1 ? ByteAt(link, 0) : 0;
  // File numbers start at 1 and the vector at 0. With three files mapped, link byte 3 reads
  // element 2, while byte 4 is outside the map and gives diskette 1.
  if (file < 1 || static_cast<std::size_t>(file) > catalogue.diskOfFile.size()) return 1;
  int disk = catalogue.diskOfFile[static_cast<std::size_t>(file) - 1];
  return disk >= 1 ? disk : 1;
}

// Two forms of run are decoded: byte 2 followed by a count and a character, and a byte from 3 to
// 31 that is itself the count for the next character. So 2, 40, '-' gives forty dashes and 5, '*'
// gives five stars. The flag is only ever set, never cleared, which lets one flag gather the
// result of many records.
std::string KatLine(std::string_view record, bool* broken) {
  // ExpandRuns, the cut at 80 columns and the blanks for control bytes in one pass; a stretch of
  // plain characters (the most of a line) is taken at once.
  std::string line;
  line.reserve(kMaxRecordColumns);
  auto put = [&](std::size_t count, char c) {
    auto byte = static_cast<unsigned char>(c);
    // A control character in a run of length 0 produces nothing and is not counted as damage here.
    if (count > 0 && byte < 32) {
      *broken = true;
      c = ' ';
    }
    // The line never grows beyond 80, so this subtraction cannot wrap. Text past the limit is
    // dropped and marks the record as broken.
    std::size_t room = kMaxRecordColumns - line.size();
    if (count > room) {
      *broken = true;
      count = room;
    }
    line.append(count, c);
  };
  const char* at = record.data();
  const char* const end = at + record.size();
  while (at < end) {
    const char* plain = at;
    while (at < end && static_cast<unsigned char>(*at) >= 32) ++at;
    if (at > plain) {
      auto count = static_cast<std::size_t>(at - plain);
      std::size_t room = kMaxRecordColumns - line.size();
      if (count > room) {
        *broken = true;
        count = room;
      }
      line.append(plain, count);
    }
    if (at == end) break;
    auto byte = static_cast<unsigned char>(*at);
    // A run needs all its bytes. When the record ends too early, its first byte falls to the last
    // branch, becomes a blank and marks the record as broken.
    if (byte == 2 && end - at > 2) {
      put(static_cast<unsigned char>(at[1]), at[2]);
      at += 3;
    } else if (byte >= 3 && byte <= 31 && end - at > 1) {
      put(byte, at[1]);
      at += 2;
    } else {
      put(1, *at);
      ++at;
    }
  }
  // Bytes 0 and 1 are not allowed anywhere, not even as the count of a run: 2, 1, 'x' decodes to a
  // plain "x" above, and only this search reports it.
  if (std::memchr(record.data(), 0, record.size()) || std::memchr(record.data(), 1, record.size()))
    *broken = true;
  return line;
}

// Has to follow the same rules as KatLine, branch by branch; a change to the run forms or the
// limit in one must be made in the other.
bool KatRecordBroken(std::string_view record) {
  if (std::memchr(record.data(), 0, record.size()) || std::memchr(record.data(), 1, record.size()))
    return true;
  // The characters ExpandRuns makes, counted and checked without making them; a stretch of plain
  // characters is counted at once.
  std::size_t columns = 0;
  const char* at = record.data();
  const char* const end = at + record.size();
  while (at < end) {
    const char* plain = at;
    while (at < end && static_cast<unsigned char>(*at) >= 32) ++at;
    columns += static_cast<std::size_t>(at - plain);
    // Exactly 80 columns are still whole. 70 plain characters and a run of 11 make 81 and are
    // broken, so counting can stop there.
    if (columns > kMaxRecordColumns) return true;
    if (at == end) break;
    auto byte = static_cast<unsigned char>(*at);
    // These values stand for a control byte that starts no complete run: one character below 32,
    // which the test after the branches reports as broken.
    std::size_t count = 1;
    unsigned char character = byte;
    if (byte == 2 && end - at > 2) {
      count = static_cast<unsigned char>(at[1]);
      character = static_cast<unsigned char>(at[2]);
      at += 3;
    } else if (byte >= 3 && byte <= 31 && end - at > 1) {
      count = byte;
      character = static_cast<unsigned char>(at[1]);
      at += 2;
    } else {
      ++at;
    }
    if (count > 0 && character < 32) return true;
    columns += count;
    if (columns > kMaxRecordColumns) return true;
  }
  return false;
}

std::vector<std::string> ReadKatFile(std::string_view bytes, bool* damaged) {
  std::string rest;
  std::vector<std::string> records = SplitRecords(bytes, &rest);
  // Bytes after the last terminator mean the file was cut off. They are still kept as a final
  // record, so the readable part of that line is shown.
  bool broken = !rest.empty();
  if (broken) records.push_back(rest);
  for (std::string& record : records) record = KatLine(record, &broken);
  if (damaged) *damaged = broken;
  return records;
}
