#pragma once
// The plan of the exported site: which texts it holds, and which rubric entries open them.
#include <vector>

#include "viewer/catalogue_model.h"
#include "web/web_pages.h"

// What the site holds: for each rubric the files of its entries, and one text per file, in the
// order the rubrics first name them.
struct SitePlan {
  std::vector<std::vector<int>> entryFiles;  // per rubric, per entry
  std::vector<int> titleFiles;               // per rubric: the file its title line opens
  std::vector<WebText> texts;
};

// Walks the rubrics in order; a text belongs to the rubric that names it first.
SitePlan PlanSite(const Catalogue& catalogue);
