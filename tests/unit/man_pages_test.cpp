// The German manual pages render without a warning of groff or man, in a UTF-8 locale and in the
// plain C locale (whose output has no box characters), and each page names the others it needs.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host_tools.h"

namespace {

// The error output of man rendering page in locale; the page itself is thrown away.
std::string ManWarnings(const std::filesystem::path& page, const std::string& locale) {
  const std::string command = "LC_ALL=" + locale + " MANWIDTH=80 man --warnings -l '" +
                              page.string() + "' 2>&1 >/dev/null";
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    if (pclose(pipe) != 0) out += "(man failed)";
  }
  return out;
}

std::string Slurp(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

const std::filesystem::path kManFolder = std::filesystem::path(VELKORA_SOURCE_DIR) / "man";

TEST(ManPages, RenderWithoutWarnings) {
  REQUIRE_OR_SKIP(HostHasTool("man") && HostHasTool("groff"),
                  "man and groff (man-db, groff-base: sh scripts/install-deps.sh test)");
  int pages = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kManFolder)) {
    ++pages;
    for (const char* locale : {"C.UTF-8", "C"})
      EXPECT_EQ(ManWarnings(entry.path(), locale), "") << entry.path() << " in " << locale;
  }
  EXPECT_GE(pages, 4);
}

TEST(ManPages, TheMenuSourceHasItsOwnPageThatTheSetUpPointsTo) {
  const std::string menu = Slurp(kManFolder / "velkora.men.5");
  ASSERT_FALSE(menu.empty());
  EXPECT_NE(menu.find(".TH VELKORA.MEN 5"), std::string::npos);
  for (const char* topic : {"15 Menüs", "20 Einträge", "41 Zeichen", "die ersten 67", "@",
                            ".SH BEISPIEL", "Spalte 10"})
    EXPECT_NE(menu.find(topic), std::string::npos) << topic;
  EXPECT_NE(Slurp(kManFolder / "velkora-setup.1").find(".BR velkora.men (5)"), std::string::npos);
}

}  // namespace
