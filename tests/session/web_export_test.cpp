// velkora-view --html on real builds: the demo catalogue, a two-diskette set and a hostile
// catalogue, written as a web site and read back page by page: every link resolves, every text
// page holds its KAT text, every catalogue text is escaped, and the target folder is replaced
// only as a whole.
#include "web/web_export.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>

#include "catalogue_build/control_file.h"
#include "catalogue_build/diskettes.h"
#include "catalogue_build/text_conversion.h"
#include "demo_catalogue.h"
#include "diskette_images.h"
#include "host_tools.h"
#include "platform/text/cp437.h"
#include "platform/media/drive_setup.h"
#include "platform/text/runtime.h"
#include "platform/host/settings.h"
#include "web/site_folder.h"
#include "session.h"
#include "parameter_set/parameters.h"
#include "viewer/catalogue_model.h"
#include "web/web_escape.h"
#include "web/web_pages.h"
#include "web/web_search_index.h"

namespace {

namespace fs = std::filesystem;

using Site = std::map<std::string, std::string>;  // file name -> bytes

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

Site ReadSite(const fs::path& folder) {
  Site site;
  for (const auto& entry : fs::directory_iterator(folder))
    site[entry.path().filename().string()] = Contents(entry.path());
  return site;
}

// The values of an attribute, e.g. every href="..." of a page.
std::vector<std::string> Values(const std::string& text, const std::string& attribute) {
  std::vector<std::string> found;
  std::string opening = attribute + "=\"";
  for (std::size_t at = text.find(opening); at != std::string::npos;
       at = text.find(opening, at + 1)) {
    char before = at > 0 ? text[at - 1] : ' ';
    if (before != ' ' && before != '\n') continue;
    std::size_t start = at + opening.size();
    found.push_back(text.substr(start, text.find('"', start) - start));
  }
  return found;
}

// A page's text without the marks of the hotkeys.
std::string WithoutHotkeyMarks(const std::string& html) {
  return std::regex_replace(html, std::regex("<span class=\"taste\">([^<]*)</span>"), "$1");
}

// Every href and src of every page: relative, to a written file, to an id that file holds.
std::vector<std::string> BrokenLinks(const Site& site) {
  std::map<std::string, std::set<std::string>> ids;
  for (const auto& [name, bytes] : site)
    for (const std::string& id : Values(bytes, "id")) ids[name].insert(id);
  std::vector<std::string> broken;
  for (const auto& [name, bytes] : site) {
    if (!name.ends_with(".html")) continue;
    std::vector<std::string> links = Values(bytes, "href");
    for (const std::string& source : Values(bytes, "src")) links.push_back(source);
    for (const std::string& link : links) {
      std::string where = name + ": " + link;
      // A number to call and an address to write to load nothing.
      if ((link.starts_with("tel:+") || link.starts_with("tel:0")) &&
          link.find_first_not_of("+0123456789", 4) == std::string::npos)
        continue;
      if (link.starts_with("mailto:") && link.find_first_of("\"<> ") == std::string::npos) continue;
      if (link.empty() || link.find(':') != std::string::npos || link[0] == '/') {
        broken.push_back(where + " (not a relative link)");
        continue;
      }
      std::string file = link.substr(0, link.find_first_of("#?"));
      std::size_t hash = link.find('#');
      std::string anchor = hash == std::string::npos ? "" : link.substr(hash + 1);
      auto target = site.find(file.empty() ? name : file);
      if (target == site.end()) {
        broken.push_back(where + " (no such file)");
        continue;
      }
      if (!anchor.empty() && !ids[target->first].count(anchor))
        broken.push_back(where + " (no such anchor)");
    }
  }
  return broken;
}

// The first part of the search index, as the search page names it ("suchindex-V.js").
std::string IndexNamedBySearchPage(const Site& site) {
  std::smatch name;
  auto page = site.find("suche.html");
  if (page == site.end() ||
      !std::regex_search(page->second, name, std::regex("data-index=\"(suchindex-[0-9a-z]+\\.js)\"")))
    return "";
  return name[1];
}

// Every part of the index of one export, as one string.
std::string SearchIndex(const Site& site) {
  std::string first = IndexNamedBySearchPage(site);
  if (first.empty()) return "";
  std::string base = first.substr(0, first.size() - 3);
  std::string all;
  for (const auto& [name, bytes] : site)
    if (name == first || name.starts_with(base + "-")) all += bytes;
  return all;
}

std::vector<std::string> UnsafeBytes(const Site& site) {
  std::vector<std::string> found;
  for (const auto& [name, bytes] : site) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      auto byte = static_cast<unsigned char>(bytes[i]);
      if ((byte < 0x20 && byte != '\n') || byte == 0x7F) {
        found.push_back(name + ": control byte " + std::to_string(byte));
        break;
      }
    }
    if (!name.ends_with(".html")) continue;
    std::string rest = bytes;
    for (const char* own :
         {"<script src=\"suche.js\"></script>", "<script src=\"bestellen.js\"></script>"})
      for (std::size_t at; (at = rest.find(own)) != std::string::npos;)
        rest.erase(at, std::string_view(own).size());
    if (rest.find("<script") != std::string::npos) found.push_back(name + ": a script element");
    if (rest.find(" on") != std::string::npos && std::regex_search(rest, std::regex(R"( on\w+=)")))
      found.push_back(name + ": an event attribute");
  }
  return found;
}

class WebExport : public ::testing::Test {
 public:
  void Build() {
    LoadParameters();
    ASSERT_TRUE(ConvertTextFiles());
    ASSERT_TRUE(WriteControlFile());
  }
  // Runs the export as velkora-view --html does; keeps what it printed.
  int Export(char drive, const fs::path& folder) {
    char* outText = nullptr;
    char* errText = nullptr;
    std::size_t outSize = 0, errSize = 0;
    std::FILE* out = open_memstream(&outText, &outSize);
    std::FILE* err = open_memstream(&errText, &errSize);
    int status = ExportWebSite(drive, folder.string(), out, err);
    std::fclose(out);
    std::fclose(err);
    output_ = outText;
    errors_ = errText;
    std::free(outText);
    std::free(errText);
    return status;
  }
  fs::path SiteFolder() const { return session_.Folder() / "web"; }
  Catalogue ReadCatalogue() {
    Catalogue catalogue;
    EXPECT_EQ(ReadControlFile(session_.ReadFile("VELKORA.ASS"), catalogue), "");
    return catalogue;
  }
  // Each text page holds its KAT file, record for record, in the catalogue's order of lines.
  void ExpectTextPagesHoldTheirKatFiles(const Site& site, const fs::path& katFolder) {
    int pages = 0;
    for (const auto& [name, bytes] : site) {
      if (!name.starts_with("text-")) continue;
      ++pages;
      std::string kat = name.substr(5, 3) + ".KAT";
      std::vector<std::string> lines = ReadKatFile(Contents(katFolder / kat));
      EXPECT_NE(bytes.find("Sätze: " + std::to_string(lines.size()) + "<"), std::string::npos)
          << name;
      std::size_t at = 0;
      for (std::size_t i = 0; i < lines.size(); ++i) {
        // A line that only draws is marked to give way on a narrow screen.
        std::string line =
            "<span id=\"z" + std::to_string(i + 1) + "\">" + Html(lines[i]) + "</span>\n";
        std::string drawing = "<span id=\"z" + std::to_string(i + 1) + "\" class=\"r\">" +
                              Html(lines[i]) + "</span>\n";
        std::size_t plain = bytes.find(line, at);
        at = plain != std::string::npos ? plain : bytes.find(drawing, at);
        ASSERT_NE(at, std::string::npos) << name << " line " << i + 1 << ": " << line;
      }
      std::string base = IndexNamedBySearchPage(site);
      base.resize(base.size() - 3);
      EXPECT_TRUE(site.count(base + "-p-" + name.substr(5, 3) + ".js")) << name;
      EXPECT_TRUE(site.count(base + "-z-" + name.substr(5, 3) + "-1.js")) << name;
    }
    EXPECT_GT(pages, 0);
  }

  Session session_;
  std::string output_;
  std::string errors_;
};

TEST_F(WebExport, DemoCatalogueBecomesASiteWhoseLinksAllResolve) {
  BuildDemo(session_);
  ASSERT_EQ(Export('C', SiteFolder()), kWebExportWritten) << errors_;
  Site site = ReadSite(SiteFolder());
  Catalogue catalogue = ReadCatalogue();

  for (const char* name :
       {"index.html", "bestellen.html", "suche.html", "stil.css", "suche.js", "impressum.html",
        "404.html", "favicon.svg", "velkora-dateien.txt"})
    EXPECT_TRUE(site.count(name)) << name;
  for (std::size_t r = 0; r < catalogue.menus.size(); ++r)
    EXPECT_TRUE(site.count(RubricPageName(r))) << r;
  EXPECT_EQ(BrokenLinks(site), std::vector<std::string>{});
  EXPECT_EQ(UnsafeBytes(site), std::vector<std::string>{});
  ExpectTextPagesHoldTheirKatFiles(site, session_.Folder());
  EXPECT_TRUE(site.count(IndexNamedBySearchPage(site))) << IndexNamedBySearchPage(site);
  // The search page itself loads no index: the search script loads it once there is a query.
  // Without script, the page says how to search with the browser.
  const std::string& search = site["suche.html"];
  EXPECT_EQ(search.find("src=\"suchindex"), std::string::npos);
  EXPECT_NE(search.find("<form action=\"suche.html\" method=\"get\""), std::string::npos);
  EXPECT_NE(search.find("<p id=\"hinweis\">Die Suche braucht JavaScript."), std::string::npos);
  EXPECT_NE(search.find("(Strg+F)"), std::string::npos);

  // Every page: HTML5, UTF-8, the one style sheet, nothing from outside.
  for (const auto& [name, bytes] : site) {
    if (!name.ends_with(".html")) continue;
    EXPECT_TRUE(bytes.starts_with("<!DOCTYPE html>\n<html lang=\"de\">")) << name;
    EXPECT_NE(bytes.find("<meta charset=\"utf-8\">"), std::string::npos) << name;
    EXPECT_NE(bytes.find("<link rel=\"stylesheet\" href=\"stil.css\">"), std::string::npos) << name;
    EXPECT_EQ(bytes.find("style="), std::string::npos) << name;
  }
  EXPECT_EQ(site["stil.css"].find("url("), std::string::npos);
  EXPECT_EQ(site["stil.css"].find("@import"), std::string::npos);
  EXPECT_NE(site["stil.css"].find("@media print"), std::string::npos);

  // The title page: the title screen's logo and windows, the rubrics with their hotkeys.
  const std::string& index = site["index.html"];
  ASSERT_FALSE(catalogue.rubrics.empty());
  for (std::size_t r = 0; r < catalogue.rubrics.size(); ++r) {
    const MenuEntry& rubric = catalogue.rubrics[r];
    std::string accessKey = "accesskey=\"" + Html(std::string(1, rubric.hotkey)) + "\"";
    std::string link = "<a href=\"" + RubricPageName(r) + "\" " + accessKey + ">";
    EXPECT_NE(index.find(link), std::string::npos) << link;
    EXPECT_NE(WithoutHotkeyMarks(index).find(Html(rubric.text)), std::string::npos)
        << Cp437ToUtf8(rubric.text);
  }
  EXPECT_NE(index.find("Händler"), std::string::npos);
  EXPECT_NE(index.find("Besteller"), std::string::npos);
  EXPECT_NE(index.find("╔"), std::string::npos);  // the logo's frame
  for (const std::string& line : catalogue.logo.lines)
    if (!line.empty()) {
      EXPECT_NE(index.find(Html(line.substr(0, 20))), std::string::npos);
    }

  // The order page: media, tiers, payment types, the dealer's address on the form.
  const std::string& order = site["bestellen.html"];
  for (const Medium& medium : catalogue.order.media)
    EXPECT_NE(order.find(Html(medium.name)), std::string::npos) << Cp437ToUtf8(medium.name);
  for (const PaymentType& payment : catalogue.order.payments)
    EXPECT_NE(order.find(Html(payment.name)), std::string::npos) << Cp437ToUtf8(payment.name);
  EXPECT_NE(order.find("Bestellformular"), std::string::npos);
  EXPECT_NE(order.find(Html(Trim(catalogue.dealerAddress[0]))), std::string::npos);

  EXPECT_NE(output_.find("Fertig: "), std::string::npos) << output_;
  EXPECT_NE(output_.find(" Seiten "), std::string::npos) << output_;
}

// An empty text says so on its page, as the reader says it.
TEST_F(WebExport, AnEmptyTextSaysSo) {
  BuildDemo(session_);
  session_.WriteFile("002.KAT", "");
  ASSERT_EQ(Export('C', SiteFolder()), kWebExportWritten) << errors_;
  Site site = ReadSite(SiteFolder());
  const std::string& page = site["text-002.html"];
  EXPECT_NE(page.find("Sätze: 0<"), std::string::npos) << page;
  EXPECT_NE(page.find("<pre class=\"text\"><span class=\"leer\"> (Dieser Text ist leer.)</span>"),
            std::string::npos)
      << page;
  EXPECT_EQ(BrokenLinks(site), std::vector<std::string>{});
}

// The index by word: each word of a text (folded to small letters, umlauts kept) stands in the
// part its first two letters name, with the text and its count of lines, and in the text's part
// of places with each line that holds it. Each export has its own version in the parts' names,
// and the parts of the export before are gone.
TEST_F(WebExport, SearchIndexComesInPartsByWordAndText) {
  BuildDemo(session_);
  ASSERT_EQ(Export('C', SiteFolder()), kWebExportWritten) << errors_;
  Site site = ReadSite(SiteFolder());
  std::string first = IndexNamedBySearchPage(site);
  ASSERT_TRUE(site.count(first)) << first;
  std::string base = first.substr(0, first.size() - 3);
  EXPECT_TRUE(site[first].starts_with("VELKORA_INDEX({t:[[")) << site[first];
  EXPECT_EQ(SearchWords("Gr\x94\xe1" "e \x8e \x99L-Preis 45,00 DM x"),
            (std::vector<std::string>{"gr\x94\xe1" "e", "\x94l", "preis", "45", "00", "dm"}));
  std::vector<std::string> lines = ReadKatFile(session_.ReadFile("001.KAT"));
  std::map<std::string, std::set<std::size_t>> placesOf;
  for (std::size_t i = 0; i < lines.size(); ++i)
    for (const std::string& word : SearchWords(lines[i])) placesOf[word].insert(i + 1);
  ASSERT_GT(placesOf.size(), 20u);
  const std::string& places = site[base + "-p-001.js"];
  for (const auto& [word, at] : placesOf) {
    std::string utf8 = Cp437ToUtf8(word);
    std::string part;
    for (const auto& [name, bytes] : site)
      if (name.starts_with(base + "-w-") && bytes.find("\"" + utf8 + "\":") != std::string::npos)
        part = bytes;
    std::smatch texts;
    ASSERT_TRUE(std::regex_search(part, texts, std::regex("\"" + utf8 + "\":\"([0-9:,]+)\"")))
        << utf8 << " in no part";
    EXPECT_NE(("," + texts[1].str() + ",").find(",1:" + std::to_string(at.size()) + ","),
              std::string::npos)
        << utf8 << ": " << texts[1];
    std::smatch steps;
    ASSERT_TRUE(std::regex_search(places, steps, std::regex("\"" + utf8 + "\":\"([0-9a-z,]+)\"")))
        << utf8;
    std::set<std::size_t> decoded;
    std::size_t line = 0;
    std::string list = steps[1].str() + ",";
    for (std::size_t from = 0, comma; (comma = list.find(',', from)) != std::string::npos; from = comma + 1)
      decoded.insert(line += std::stoul(list.substr(from, comma - from), nullptr, 36));
    EXPECT_EQ(decoded, at) << utf8;
  }
  ASSERT_EQ(Export('C', SiteFolder()), kWebExportWritten) << errors_;
  Site again = ReadSite(SiteFolder());
  EXPECT_NE(IndexNamedBySearchPage(again), first);
  for (const auto& [name, bytes] : again) EXPECT_FALSE(name.starts_with(base)) << name;
}

TEST_F(WebExport, TwoDisketteSetIsReadDisketteByDiskette) {
  SKIP_WITHOUT_MTOOLS();
  ASSERT_NO_FATAL_FAILURE(
      BuildDemoOnTwoDiskettes(session_,
                              "══ Rubrik 4\r\n         X Archiv\r\nARCHIV1  1 Archiv eins\r\n"
                              "ARCHIV2  2 Archiv zwei\r\n"));
  // The KAT files are read from the diskettes only.
  fs::path copies = session_.Folder() / "kat";
  fs::create_directories(copies);
  for (const auto& entry : fs::directory_iterator(session_.Folder()))
    if (entry.path().extension() == ".KAT") {
      fs::copy_file(entry.path(), copies / entry.path().filename());
      fs::remove(entry.path());
    }

  ASSERT_EQ(Export('A', SiteFolder()), kWebExportWritten) << errors_;
  Site site = ReadSite(SiteFolder());
  EXPECT_EQ(BrokenLinks(site), std::vector<std::string>{});
  ExpectTextPagesHoldTheirKatFiles(site, copies);
  EXPECT_TRUE(site.count(TextPageName(std::stoi(FileTable[1][1])))) << FileTable[1][1];
  std::string rubric = site[RubricPageName(3)];
  EXPECT_NE(rubric.find("Archiv eins"), std::string::npos);
  EXPECT_NE(rubric.find("Archiv zwei"), std::string::npos);

  // Without the second diskette (the box's image of it lost) the export names the diskette,
  // leaves the site of before and makes no image in the box: the set is only read.
  fs::remove(BoxImage(session_.Folder(), 2));
  EXPECT_EQ(Export('A', SiteFolder()), kWebExportUnreadable);
  EXPECT_NE(errors_.find("Die Diskette 2 liegt nicht in Laufwerk A:."), std::string::npos)
      << errors_;
  EXPECT_EQ(ReadSite(SiteFolder()), site);
  EXPECT_FALSE(fs::exists(BoxImage(session_.Folder(), 2)));
  // Nor without the first one.
  fs::remove(BoxImage(session_.Folder(), 1));
  EXPECT_NE(Export('A', SiteFolder()), kWebExportWritten);
  EXPECT_NE(errors_.find("Die erste Diskette liegt nicht in Laufwerk A:."), std::string::npos)
      << errors_;
  EXPECT_FALSE(fs::exists(BoxImage(session_.Folder(), 1)));
  EXPECT_EQ(ReadSite(SiteFolder()), site);
}

TEST_F(WebExport, HostileCatalogueTextsComeOutEscaped) {
  CopyDemo(session_.Folder());
  session_.WriteFile("BOESE.TXT",
                     "<script>alert(\"x\")</script> & \"Zitat\" 'a' </pre><!--\r\n"
                     "\x1b[31mrot\x07 & mehr\r\n");
  session_.WriteFile("VELKORA.MEN", Cp("═\r\n         R <b>&\"Rubrik\"</b>\r\n"
                                       "BOESE    S <script>x</script> & \"Eintrag\"\r\n"
                                       "         @ @<i>Marke</i>\r\n"));
  Build();
  // An address label of a control file that no build of this program wrote: markup, an ampersand
  // and quotes, on the order page as the form's label and as the printed form's field.
  std::string control = session_.ReadFile("VELKORA.ASS");
  const std::string label = std::string("3Kunden-Nr.") + '\x10';
  ASSERT_EQ(control.find(label), control.rfind(label));
  ASSERT_NE(control.find(label), std::string::npos);
  control.replace(control.find(label), label.size(), std::string("3<b>K&\"N\"</b>") + '\x10');
  session_.WriteFile("VELKORA.ASS", control);
  PlatformIni().web.email = "bestellung@example.de";  // the order page's mail form too
  // A KAT file with bytes a build never writes: 0, 1, a run of a control byte, a lone 255.
  std::string kat = session_.ReadFile("001.KAT");
  kat += Bytes({0, 1, 60, 115, 62, 5, 7, 255, 27, 91, 52, 255, 62, 60, 38});
  session_.WriteFile("001.KAT", kat);
  ASSERT_EQ(Export('C', SiteFolder()), kWebExportWritten) << errors_;
  Site site = ReadSite(SiteFolder());

  EXPECT_EQ(UnsafeBytes(site), std::vector<std::string>{});
  EXPECT_EQ(BrokenLinks(site), std::vector<std::string>{});
  const std::string& text = site["text-001.html"];
  EXPECT_NE(text.find("&lt;script&gt;alert(&quot;x&quot;)&lt;/script&gt; &amp; &quot;Zitat&quot; "
                      "&#39;a&#39; &lt;/pre&gt;&lt;!--"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("&lt;s&gt;"), std::string::npos) << text;  // the damaged record
  EXPECT_NE(
      WithoutHotkeyMarks(site["index.html"]).find("&lt;b&gt;&amp;&quot;Rubrik&quot;&lt;/b&gt;"),
      std::string::npos);
  std::string rubric = WithoutHotkeyMarks(site["rubrik-01.html"]);
  EXPECT_NE(rubric.find("&lt;script&gt;x&lt;/script&gt; &amp; &quot;Eintrag&quot;"),
            std::string::npos)
      << rubric;
  EXPECT_NE(rubric.find("&lt;i&gt;Marke&lt;/i&gt;"), std::string::npos) << rubric;
  const std::string& order = site["bestellen.html"];
  EXPECT_NE(order.find(">&lt;b&gt;K&amp;&quot;N&quot;&lt;/b&gt;</label>"), std::string::npos)
      << order;
  EXPECT_NE(order.find("<th>&lt;b&gt;K&amp;&quot;N&quot;&lt;/b&gt;</th>"), std::string::npos)
      << order;
  EXPECT_EQ(order.find("<b>K"), std::string::npos) << order;
  PlatformIni().web.email.clear();
  // In the search index every text stays inside its string: no quote, no angle bracket.
  const std::string index = SearchIndex(site);
  EXPECT_EQ(index.find('<'), std::string::npos);
  EXPECT_NE(index.find("\\u003cscript\\u003ealert(\\u0022x\\u0022)"), std::string::npos) << index;
  EXPECT_NE(errors_.find("001.KAT ist beschädigt"), std::string::npos) << errors_;
}

TEST_F(WebExport, TargetFolderIsReplacedOnlyAsAWhole) {
  BuildDemo(session_);
  fs::path web = SiteFolder();
  ASSERT_EQ(Export('C', web), kWebExportWritten) << errors_;
  ASSERT_EQ(Export('C', web), kWebExportWritten) << errors_;
  EXPECT_TRUE(fs::exists(web / "index.html"));

  struct Case {
    const char* name;
    std::function<void(const fs::path&)> prepare;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"a folder of other files",
       [](const fs::path& p) {
         fs::create_directories(p);
         std::ofstream(p / "wichtig.txt") << "bleibt";
       },
       "ist nicht leer und enthält keine frühere Katalog-Website; er bleibt, wie er ist"},
      {"a file", [](const fs::path& p) { std::ofstream(p) << "bleibt"; }, "ist kein Ordner"},
      {"a folder below a missing one", [](const fs::path&) {}, "Ordner nicht gefunden"},
  };
  for (const Case& test : cases) {
    fs::path target = session_.Folder() / test.name;
    if (std::string(test.name) == "a folder below a missing one") target = target / "web";
    test.prepare(target);
    Site before = fs::is_directory(target) ? ReadSite(target) : Site{};
    EXPECT_EQ(Export('C', target), kWebExportUnwritable) << test.name;
    EXPECT_NE(errors_.find(test.message), std::string::npos) << test.name << ": " << errors_;
    if (fs::is_directory(target)) {
      EXPECT_EQ(ReadSite(target), before) << test.name;
    }
  }
  // The folder named with a trailing "/." or "/" or through ".." is the folder itself: the new
  // site is made beside it, not inside it. A link to a site stays a link, and the site where it
  // leads is replaced.
  fs::path real = session_.Folder() / "echt";
  ASSERT_EQ(Export('C', real), kWebExportWritten) << errors_;
  fs::create_directory_symlink(real, session_.Folder() / "verweis");
  for (std::string name : {"web/.", "web/", "kat/../web", "verweis", "verweis/."}) {
    fs::create_directories(session_.Folder() / "kat");
    fs::path where = session_.Folder() / name;
    fs::path site = name.starts_with("verweis") ? real : web;
    std::ofstream(site / "alt.txt") << "von gestern";
    EXPECT_EQ(Export('C', where), kWebExportUnwritable) << name << ": " << errors_;
    EXPECT_NE(errors_.find(": alt.txt;"), std::string::npos) << name << ": " << errors_;
    fs::remove(site / "alt.txt");
    EXPECT_EQ(Export('C', where), kWebExportWritten) << name << ": " << errors_;
    EXPECT_TRUE(fs::exists(site / "index.html")) << name;
    for (const auto& entry : fs::directory_iterator(site))
      EXPECT_EQ(entry.path().filename().string().find(".neu-"), std::string::npos)
          << name << ": " << entry.path();
  }
  EXPECT_TRUE(fs::is_symlink(session_.Folder() / "verweis"));
  EXPECT_EQ(Export('C', ""), kWebExportUnwritable);
  EXPECT_NE(errors_.find("kein Zielordner angegeben"), std::string::npos) << errors_;
  // Nothing of the exports is left beside the sites.
  for (const auto& entry : fs::directory_iterator(session_.Folder()))
    EXPECT_EQ(entry.path().filename().string().find(".neu-"), std::string::npos) << entry.path();
}

// A signal (SIGINT, SIGTERM, SIGHUP set WebExportStop) stops the export at the next file: the
// site of before stays as it was and nothing of the new one is left.
TEST_F(WebExport, AStoppedExportKeepsTheEarlierSite) {
  BuildDemo(session_);
  ASSERT_EQ(Export('C', SiteFolder()), kWebExportWritten) << errors_;
  Site before = ReadSite(SiteFolder());
  WebExportStop = 1;
  int status = Export('C', SiteFolder());
  WebExportStop = 0;
  EXPECT_EQ(status, kWebExportCancelled);
  EXPECT_NE(errors_.find("abgebrochen; der Zielordner ist unverändert."), std::string::npos)
      << errors_;
  EXPECT_EQ(output_.find("Fertig"), std::string::npos) << output_;
  EXPECT_EQ(ReadSite(SiteFolder()), before);
  for (const auto& entry : fs::directory_iterator(session_.Folder()))
    EXPECT_EQ(entry.path().filename().string().find(".neu-"), std::string::npos) << entry.path();
}

// A small tmpfs mounted at a folder (needs root).
class SmallTmpfs {
 public:
  SmallTmpfs(const fs::path& folder, std::size_t sizeBytes) : folder_(folder) {
    fs::create_directories(folder);
    std::string options = "size=" + std::to_string(sizeBytes);
    mounted_ = mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallTmpfs() {
    if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return mounted_; }

 private:
  fs::path folder_;
  bool mounted_ = false;
};

// The top of a mounted medium (a USB stick) cannot be renamed: the export says to name a folder
// on it, before it writes anything, and writes the site into such a folder.
TEST_F(WebExport, TheTopOfAMountedMediumIsNamedAsSuch) {
  BuildDemo(session_);
  fs::path stick = session_.Folder() / "stick";
  SmallTmpfs medium(stick, 1024 * 1024);
  REQUIRE_OR_SKIP(medium.Mounted(), "a small tmpfs (needs root)");
  EXPECT_EQ(Export('C', stick), kWebExportUnwritable);
  EXPECT_NE(errors_.find(stick.string() +
                         " ist die oberste Ebene eines eingehängten Datenträgers "
                         "und lässt sich nicht als Ganzes ersetzen; bitte einen "
                         "Ordner darauf nennen, z. B. " +
                         (stick / "katalog").string() + "."),
            std::string::npos)
      << errors_;
  EXPECT_TRUE(fs::is_empty(stick));
  for (const auto& entry : fs::directory_iterator(session_.Folder()))
    EXPECT_EQ(entry.path().filename().string().find(".neu-"), std::string::npos) << entry.path();
  EXPECT_EQ(Export('C', stick / "katalog"), kWebExportWritten) << errors_;
  EXPECT_TRUE(fs::exists(stick / "katalog" / "index.html"));
}

// A target in a folder where nothing can be made: the new version, which goes beside the target,
// is named with the folder it needed and why.
TEST_F(WebExport, AFolderWhereTheNewVersionCannotGoIsNamed) {
  BuildDemo(session_);
  fs::path disk = session_.Folder() / "nurlesen";
  SmallTmpfs medium(disk, 1024 * 1024);
  REQUIRE_OR_SKIP(medium.Mounted(), "a small tmpfs (needs root)");
  fs::create_directory(disk / "web");
  ASSERT_EQ(mount(nullptr, disk.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
  EXPECT_EQ(Export('C', disk / "web"), kWebExportUnwritable);
  EXPECT_NE(errors_.find("die neue Fassung kann nicht neben " + (disk / "web").string() + " in " +
                         disk.string() +
                         " angelegt werden (sie ersetzt den Ordner erst, wenn sie "
                         "ganz geschrieben ist): schreibgeschütztes Dateisystem."),
            std::string::npos)
      << errors_;
}

TEST_F(WebExport, AFullDiskKeepsTheEarlierSiteAndLeavesNothingBehind) {
  BuildDemo(session_);
  SmallTmpfs disk(session_.Folder() / "klein", 512 * 1024);
  REQUIRE_OR_SKIP(disk.Mounted(), "a small tmpfs (needs root)");
  fs::path web = session_.Folder() / "klein" / "web";
  ASSERT_EQ(Export('C', web), kWebExportWritten) << errors_;
  Site before = ReadSite(web);
  // A text that no longer fits beside the earlier site.
  session_.WriteFile("GROSS.TXT", ArchiveText(7, 5000));
  session_.WriteFile("VELKORA.MEN", session_.ReadFile("VELKORA.MEN") +
                                        Cp("═\r\n         G Groß\r\nGROSS    G Großer Text\r\n"));
  Build();
  EXPECT_EQ(Export('C', web), kWebExportUnwritable);
  EXPECT_NE(errors_.find("Datenträger voll"), std::string::npos) << errors_;
  EXPECT_EQ(ReadSite(web), before);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(session_.Folder() / "klein"))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"web"});
}

TEST_F(WebExport, AnUnreadableCatalogueIsToldAndWritesNothing) {
  EXPECT_EQ(Export('C', SiteFolder()), kWebExportUnreadable);
  EXPECT_NE(errors_.find("Die Steuerdatei VELKORA.ASS fehlt auf Laufwerk C:"), std::string::npos)
      << errors_;
  // A control file of 64 MB (a hole): not read into memory, told as damaged.
  session_.WriteFile("VELKORA.ASS", "");
  fs::resize_file(session_.Folder() / "VELKORA.ASS", 64 << 20);
  EXPECT_EQ(Export('C', SiteFolder()), kWebExportUnreadable);
  EXPECT_NE(errors_.find("Die Steuerdatei VELKORA.ASS ist beschädigt: sie ist viel zu groß."),
            std::string::npos)
      << errors_;
  fs::remove(session_.Folder() / "VELKORA.ASS");
  BuildDemo(session_);
  // A KAT file that is not there, or there but no file to read: each told with its cause.
  fs::path kat = session_.Folder() / "002.KAT";
  struct Case {
    const char* what;
    std::function<void()> make;
    const char* message;
  };
  const Case cases[] = {
      {"missing", [] {}, "Die Datei 002.KAT fehlt auf Laufwerk C:.\n"},
      {"a folder", [&] { fs::create_directory(kat); },
       "Die Datei 002.KAT auf Laufwerk C: ist nicht lesbar: keine Datei (ein Verzeichnis oder "
       "Gerät).\n"},
      {"a pipe", [&] { ASSERT_EQ(mkfifo(kat.c_str(), 0644), 0); },
       "Die Datei 002.KAT auf Laufwerk C: ist nicht lesbar: keine Datei (ein Verzeichnis oder "
       "Gerät).\n"},
      {"a link out of the drive", [&] { fs::create_symlink("/etc/hostname", kat); },
       "Die Datei 002.KAT auf Laufwerk C: ist nicht lesbar: Verweis führt aus dem Laufwerk "
       "hinaus.\n"},
  };
  for (const Case& test : cases) {
    fs::remove_all(kat);
    test.make();
    EXPECT_EQ(Export('C', SiteFolder()), kWebExportUnreadable) << test.what;
    EXPECT_NE(errors_.find(test.message), std::string::npos) << test.what << ": " << errors_;
    EXPECT_FALSE(fs::exists(SiteFolder())) << test.what;
  }
  for (const auto& entry : fs::directory_iterator(session_.Folder()))
    EXPECT_EQ(entry.path().filename().string().find(".neu-"), std::string::npos) << entry.path();
}

}  // namespace

// The new site is the dealer's alone until it takes the target's place, whatever the umask lets
// a group write: no one can put a link under one of its names meanwhile, and a name already
// there is never written through.
TEST_F(WebExport, TheSiteBeingWrittenIsTheDealersAloneAndNoLinkInItIsWrittenThrough) {
  struct RestoreMask {
    mode_t mask;
    ~RestoreMask() { umask(mask); }
  } restore{umask(0002)};
  const fs::path outside = session_.Folder() / "authorized_keys";
  std::ofstream(outside) << "ssh-ed25519 AAAA dealer";
  ::SiteFolder site;
  ASSERT_TRUE(site.Begin(SiteFolder().string(), "index.html", kWebGeneratorMark));
  fs::path fresh;
  for (const auto& entry : fs::directory_iterator(session_.Folder()))
    if (entry.path().filename().string().starts_with(".web.neu-")) fresh = entry.path();
  ASSERT_FALSE(fresh.empty());
  EXPECT_EQ(fs::status(fresh).permissions() & (fs::perms::group_all | fs::perms::others_all),
            fs::perms::none);

  fs::create_symlink(outside, fresh / "index.html");
  EXPECT_FALSE(site.WriteFile("index.html", "<!DOCTYPE html>"));
  EXPECT_EQ(Contents(outside), "ssh-ed25519 AAAA dealer");
  EXPECT_NE(site.Problem().find("index.html"), std::string::npos) << site.Problem();

  fs::remove(fresh / "index.html");
  ASSERT_TRUE(site.WriteFile("index.html", "<!DOCTYPE html>"));
  ASSERT_TRUE(site.Commit()) << site.Problem();
  EXPECT_EQ(fs::status(SiteFolder()).permissions(), fs::perms(0775));
  EXPECT_EQ(Contents(SiteFolder() / "index.html"), "<!DOCTYPE html>");
}
