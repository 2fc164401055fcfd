#pragma once
// One text of the web export on its way to the site: its lines read whole, and the writing of
// its page and its index files, which runs on a helper thread.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/catalogue_model.h"
#include "web/site_folder.h"
#include "web/web_pages.h"
#include "web/web_search_index.h"

// The files of the site are written in pieces of this size.
inline constexpr std::size_t kWebChunkBytes = 1 << 16;

// A text read whole, written by a helper thread: its page and its index files.
struct TextJob {
  const WebText* text = nullptr;
  std::string pageName;
  bool ownPage = false;
  std::size_t count = 0;
  std::string bytes;                // the lines one after the other
  std::vector<std::size_t> ends;    // where each line ends in bytes
  std::unique_ptr<TextIndex> index;
  std::string_view Line(std::size_t i) const {
    std::size_t from = i ? ends[i - 1] : 0;
    return std::string_view(bytes).substr(from, ends[i] - from);
  }
};

// On a helper thread: touches only the job, the site folder (made for that) and what the
// pages read of the catalogue and the settings.
bool WriteTextFiles(TextJob& job, const Catalogue& catalogue, SiteFolder& site);
