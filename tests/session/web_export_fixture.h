#pragma once
// What the tests of velkora-view --html share: the site read back, its links, its index, its
// unsafe bytes, and the fixture that builds a catalogue and exports it.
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

namespace web_export_test {

namespace fs = std::filesystem;

using Site = std::map<std::string, std::string>;  // file name -> bytes

inline std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline Site ReadSite(const fs::path& folder) {
  Site site;
  for (const auto& entry : fs::directory_iterator(folder))
    site[entry.path().filename().string()] = Contents(entry.path());
  return site;
}

// The values of an attribute, e.g. every href="..." of a page.
inline std::vector<std::string> Values(const std::string& text, const std::string& attribute) {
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
inline std::string WithoutHotkeyMarks(const std::string& html) {
  return std::regex_replace(html, std::regex("<span class=\"taste\">([^<]*)</span>"), "$1");
}

// Every href and src of every page: relative, to a written file, to an id that file holds.
inline std::vector<std::string> BrokenLinks(const Site& site) {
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
inline std::string IndexNamedBySearchPage(const Site& site) {
  std::smatch name;
  auto page = site.find("suche.html");
  if (page == site.end() ||
      !std::regex_search(page->second, name, std::regex("data-index=\"(suchindex-[0-9a-z]+\\.js)\"")))
    return "";
  return name[1];
}

// Every part of the index of one export, as one string.
inline std::string SearchIndex(const Site& site) {
  std::string first = IndexNamedBySearchPage(site);
  if (first.empty()) return "";
  std::string base = first.substr(0, first.size() - 3);
  std::string all;
  for (const auto& [name, bytes] : site)
    if (name == first || name.starts_with(base + "-")) all += bytes;
  return all;
}

inline std::vector<std::string> UnsafeBytes(const Site& site) {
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
         {"<script src=\"suche.js\"></script>", "<script src=\"bestellen.js\"></script>",
          "<script src=\"markieren.js\"></script>"})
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

}  // namespace web_export_test
