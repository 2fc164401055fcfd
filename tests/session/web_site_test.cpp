// The web site as the dealer's own: the Impressum from his address and platform.ini [web], his
// files from web/ in the catalogue folder, a target that holds files no export wrote refused with
// their names, and the pages a search engine and a screen reader look for.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>

#include "demo_catalogue.h"
#include "platform/console/video.h"
#include "platform/host/settings.h"
#include "platform/text/cp437.h"
#include "platform/text/runtime.h"
#include "session.h"
#include "viewer/catalogue_model.h"
#include "web/site_manifest.h"
#include "web/web_export.h"
#include "web/web_page_frame.h"
#include "web/web_pages.h"

namespace {

namespace fs = std::filesystem;

using Site = std::map<std::string, std::string>;  // name below the site, "/" between folders

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

Site ReadTree(const fs::path& folder) {
  Site site;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file())
      site[fs::relative(entry.path(), folder).generic_string()] = Contents(entry.path());
  return site;
}

void Write(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

class WebSite : public ::testing::Test {
 public:
  void SetUp() override { BuildDemo(session_); }
  void TearDown() override { PlatformIni().web = WebSettings{}; }
  int Export(const fs::path& folder) {
    char* outText = nullptr;
    char* errText = nullptr;
    std::size_t outSize = 0, errSize = 0;
    std::FILE* out = open_memstream(&outText, &outSize);
    std::FILE* err = open_memstream(&errText, &errSize);
    int status = ExportWebSite('C', folder.string(), out, err);
    std::fclose(out);
    std::fclose(err);
    output_ = outText;
    errors_ = errText;
    std::free(outText);
    std::free(errText);
    return status;
  }
  fs::path Target() const { return session_.Folder() / "site"; }
  fs::path DealerFolder() const { return session_.Folder() / "web"; }

  Session session_;
  std::string output_;
  std::string errors_;
};

// A file added by hand to an earlier export, a folder of them, and one in a site of before the
// manifest: the export is refused with their names and deletes nothing.
TEST_F(WebSite, ATargetHoldingFilesNoExportWroteIsRefusedAndKeptWhole) {
  ASSERT_EQ(Export(Target()), kWebExportWritten) << errors_;
  std::string manifest = Contents(Target() / kWebManifest);
  EXPECT_TRUE(manifest.starts_with(std::string(kWebManifestHead) + "\n")) << manifest;
  for (const auto& [name, bytes] : ReadTree(Target()))
    EXPECT_NE(manifest.find("\n" + name + "\n"), std::string::npos) << name;

  struct Case {
    const char* what;
    std::vector<std::string> added;
    const char* named;
  };
  const Case kCases[] = {
      {"a file at the top", {"alt.txt"}, ": alt.txt;"},
      {"a file in a folder of its own", {"docs/vertrag.txt"}, ": docs/;"},
      {"two", {"a.txt", "fotos/laden.jpg"}, ": a.txt, fotos/;"},
  };
  for (const Case& c : kCases) {
    ASSERT_EQ(Export(Target()), kWebExportWritten) << c.what << ": " << errors_;
    for (const std::string& name : c.added) Write(Target() / name, "von Hand");
    Site before = ReadTree(Target());
    EXPECT_EQ(Export(Target()), kWebExportUnwritable) << c.what;
    EXPECT_NE(errors_.find(c.named), std::string::npos) << c.what << ": " << errors_;
    EXPECT_NE(errors_.find("der Ordner bleibt, wie er ist"), std::string::npos) << errors_;
    EXPECT_EQ(ReadTree(Target()), before) << c.what;
    for (const std::string& name : c.added) fs::remove_all(Target() / fs::path(name).begin()->string());
  }

  // A site of before the manifest: its index.html carries the mark, its files the export's names.
  for (const auto& [name, bytes] : ReadTree(Target()))
    if (!std::regex_match(name, std::regex("(index|bestellen|suche|rubrik-[0-9]+|text-[0-9]+)\\.html|"
                                           "stil\\.css|suche\\.js")))
      fs::remove(Target() / name);
  Write(Target() / "suchindex.js", "VELKORA_TEIL([], \"suchindex-2.js\");\n");
  Write(Target() / "suchindex-2.js", "VELKORA_TEIL([], \"\");\n");
  Write(Target() / "docs/vertrag.txt", "Vertrag");
  Site before = ReadTree(Target());
  EXPECT_EQ(Export(Target()), kWebExportUnwritable);
  EXPECT_NE(errors_.find(": docs/;"), std::string::npos) << errors_;
  EXPECT_EQ(ReadTree(Target()), before);
  fs::remove_all(Target() / "docs");
  EXPECT_EQ(Export(Target()), kWebExportWritten) << errors_;
  EXPECT_TRUE(fs::exists(Target() / kWebManifest));
}

// The files of web/ stand in the site as they are; where one has the name of a generated page it
// wins, and the summary says so; the pages name the dealer's icon. A web/ folder that holds a
// written site (an earlier export put there) is no folder of the dealer's.
TEST_F(WebSite, TheDealersOwnFilesStandInTheSite) {
  PlatformIni().web.address = "https://example.de/katalog";
  const Site own = {{"favicon.ico", std::string("\0\0\1\0", 4)},
                    {"robots.txt", "User-agent: *\nDisallow: /privat/\n"},
                    {".htaccess", "ErrorDocument 404 /katalog/404.html\n"},
                    {"fotos/laden.jpg", "\xff\xd8\xff\xe0 JPEG"},
                    {"bestellen.html", "<!DOCTYPE html><title>Eigene Bestellseite</title>"}};
  for (const auto& [name, bytes] : own) Write(DealerFolder() / name, bytes);
  Write(DealerFolder() / kWebManifest, "alte Liste\n");  // not the dealer's to give
  ASSERT_EQ(Export(Target()), kWebExportWritten) << errors_;
  Site site = ReadTree(Target());
  for (const auto& [name, bytes] : own) EXPECT_EQ(site[name], bytes) << name;
  EXPECT_NE(output_.find("Eigene Dateien aus " + DealerFolder().string() + ": 5 \u00fcbernommen."),
            std::string::npos)
      << output_;
  EXPECT_NE(output_.find("Statt der erzeugten Seiten stehen die eigenen: bestellen.html."),
            std::string::npos)
      << output_;
  EXPECT_NE(site["index.html"].find("<link rel=\"icon\" href=\"favicon.ico\">"), std::string::npos);
  EXPECT_FALSE(site.count("favicon.svg"));
  EXPECT_TRUE(site.count("sitemap.xml"));
  // Exported again, the dealer's files are the export's own (on its manifest), not foreign.
  ASSERT_EQ(Export(Target()), kWebExportWritten) << errors_;

  // A site exported into web/ itself is refused (the dealer's files are not the export's); once
  // web/ holds a site, it is not copied into another.
  EXPECT_EQ(Export(DealerFolder()), kWebExportUnwritable);
  fs::remove_all(DealerFolder());
  ASSERT_EQ(Export(DealerFolder()), kWebExportWritten) << errors_;
  ASSERT_EQ(Export(Target()), kWebExportWritten) << errors_;
  EXPECT_EQ(output_.find("Eigene Dateien"), std::string::npos) << output_;
  EXPECT_TRUE(fs::exists(Target() / "favicon.svg"));
}

// The Impressum holds the dealer's address and every [web] item set; what the law asks that is
// still missing is named in the summary, not on the page.
TEST_F(WebSite, TheImpressumIsMadeFromTheAddressAndTheSettings) {
  ASSERT_EQ(Export(Target()), kWebExportWritten) << errors_;
  for (const char* item : {"der Name des Anbieters ([web] owner)", "eine E-Mail-Adresse ([web] email)",
                           "Telefon ([web] phone)", "die USt-IdNr., falls es eine gibt"})
    EXPECT_NE(output_.find(item), std::string::npos) << item << ": " << output_;
  EXPECT_EQ(Contents(Target() / kWebImpressumPage).find("fehlt"), std::string::npos);

  PlatformIni().web = {"Hans Muster", "info@pd-sonnenberg.de", "+49 5678 90123", "DE123456789",
                       "Kleinunternehmer <nach> § 19 UStG", "", "EUR"};
  ASSERT_EQ(Export(Target()), kWebExportWritten) << errors_;
  EXPECT_EQ(output_.find("Im Impressum fehlt"), std::string::npos) << output_;
  std::string page = Contents(Target() / kWebImpressumPage);
  Catalogue catalogue;
  ASSERT_EQ(ReadControlFile(session_.ReadFile("VELKORA.ASS"), catalogue), "");
  for (const std::string& expected :
       {std::string("Hans Muster"), std::string("<a href=\"tel:+49567890123\">+49 5678 90123</a>"),
        std::string("<a href=\"mailto:info@pd-sonnenberg.de\">"), std::string("DE123456789"),
        std::string("Kleinunternehmer &lt;nach&gt; § 19 UStG"),
        Cp437ToUtf8(Trim(catalogue.dealerAddress[1]))})
    EXPECT_NE(page.find(expected), std::string::npos) << expected;
  // Every page links the Impressum; the order page names the currency and links the address.
  std::string order = Contents(Target() / kWebOrderPage);
  EXPECT_NE(order.find(" EUR</td>"), std::string::npos);
  EXPECT_EQ(order.find(" DM</td>"), std::string::npos);
  EXPECT_NE(order.find("<a href=\"mailto:info@pd-sonnenberg.de\">"), std::string::npos);
  EXPECT_NE(order.find("<form id=\"mailform\""), std::string::npos);
  for (const auto& [name, bytes] : ReadTree(Target()))
    if (name.ends_with(".html")) {
      EXPECT_NE(bytes.find("<a href=\"impressum.html\">Impressum</a>"), std::string::npos) << name;
    }
}

// Each page has a title and a description of its own, <main>, labelled navigation and a skip
// link; with an address, canonical links, a sitemap of every page and robots.txt; a 404 page and
// an icon always; "Stand:" with the build date of the control file.
TEST_F(WebSite, PagesAreFindableAndAccessible) {
  PlatformIni().web.address = "https://example.de/katalog";
  ASSERT_EQ(Export(Target()), kWebExportWritten) << errors_;
  Site site = ReadTree(Target());
  std::set<std::string> titles, descriptions;
  std::regex title("<title>([^<]+)</title>"), description("<meta name=\"description\" content=\"([^\"]+)\">");
  std::string sitemap = site["sitemap.xml"];
  int pages = 0;
  for (const auto& [name, bytes] : site) {
    if (!name.ends_with(".html")) continue;
    std::smatch match;
    ASSERT_TRUE(std::regex_search(bytes, match, title)) << name;
    EXPECT_TRUE(titles.insert(match[1]).second) << name << ": " << match[1];
    ASSERT_TRUE(std::regex_search(bytes, match, description)) << name;
    if (name != "404.html") {
      EXPECT_TRUE(descriptions.insert(match[1]).second) << name << ": " << match[1];
      ++pages;
      std::string address = "https://example.de/katalog/" + (name == "index.html" ? "" : name);
      EXPECT_NE(bytes.find("<link rel=\"canonical\" href=\"" + address + "\">"), std::string::npos)
          << name;
      EXPECT_NE(sitemap.find("<loc>" + address + "</loc>"), std::string::npos) << name;
    }
    EXPECT_NE(bytes.find("<main id=\"inhalt\">"), std::string::npos) << name;
    EXPECT_NE(bytes.find("<a class=\"sprung\" href=\"#inhalt\">"), std::string::npos) << name;
    EXPECT_EQ(bytes.find("<nav>"), std::string::npos) << name;
    EXPECT_EQ(std::regex_search(bytes, std::regex("<nav class=\"[a-z]+\">")), false) << name;
    EXPECT_NE(bytes.find("<link rel=\"icon\" href=\"favicon.svg\">"), std::string::npos) << name;
    EXPECT_NE(bytes.find("Stand: "), std::string::npos) << name;
  }
  EXPECT_EQ(std::count(sitemap.begin(), sitemap.end(), '\n') - 3, pages) << sitemap;
  EXPECT_EQ(site["robots.txt"], "User-agent: *\nAllow: /\nSitemap: https://example.de/katalog/sitemap.xml\n");
  EXPECT_TRUE(site["favicon.svg"].starts_with("<svg xmlns=\"http://www.w3.org/2000/svg\""));
  EXPECT_NE(site["404.html"].find("Seite nicht gefunden"), std::string::npos);
  EXPECT_NE(site["404.html"].find("<meta charset=\"utf-8\">\n<base href=\"https://example.de/katalog/\">\n"),
            std::string::npos)
      << site["404.html"];
  // The title screen is one picture with its words as its text.
  EXPECT_NE(site["index.html"].find("<pre class=\"schirm\" role=\"img\" aria-label=\"Titelbild: "),
            std::string::npos);
  EXPECT_NE(site["index.html"].find("P D V E R S A N D"), std::string::npos);
}

// One access key per rubric; none where two rubrics share a letter (a browser would open only
// one of them), and none in the rubrics' own menus.
TEST_F(WebSite, AccessKeysOnlyWhereTheyAreUnique) {
  Catalogue catalogue;
  for (const char* text : {"Anwendungen", "Anleitungen", "Bilder", "anderes"}) {
    MenuEntry rubric = MenuEntryOf(text);
    catalogue.rubrics.push_back(rubric);
  }
  std::string index = IndexPage(catalogue, Video());
  EXPECT_NE(index.find("accesskey=\"B\""), std::string::npos) << index;
  EXPECT_EQ(index.find("accesskey=\"A\""), std::string::npos) << index;
  EXPECT_EQ(index.find("accesskey=\"a\""), std::string::npos) << index;
  std::size_t keys = 0;
  for (std::size_t at = index.find("accesskey="); at != std::string::npos; at = index.find("accesskey=", at + 1)) ++keys;
  EXPECT_EQ(keys, 1u);
}

// In the dealer's address a phone number is a tel: link and an e-mail address a mailto: link; a
// postcode stays text.
TEST(WebAddressLine, NumbersToCallAndAddressesToWriteAreLinks) {
  struct Case {
    const char* line;
    const char* html;
  };
  const Case kCases[] = {
      {"Tel. 0 56 78 / 9 01 23", "Tel. <a href=\"tel:0567890123\">0 56 78 / 9 01 23</a>"},
      {"34567 Altwinkel", "34567 Altwinkel"},
      {"Fon +49 (5678) 90123, Fax", "Fon <a href=\"tel:+49567890123\">+49 (5678) 90123</a>, Fax"},
      {"Mail: info@pd.de.", "Mail: <a href=\"mailto:info@pd.de\">info@pd.de</a>."},
      {"a<b>@c.de", "a&lt;b&gt;@c.de"},
      {"  Am Lindenhang 7  ", "Am Lindenhang 7"},
  };
  for (const Case& c : kCases) EXPECT_EQ(AddressLineHtml(c.line), c.html) << c.line;
}

}  // namespace
