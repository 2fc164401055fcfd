/*
 * Holds the notices, start time and listener that the phases of a build share. ResetBuildReport
 * has to run first, or notices of the previous build stay and suppress equal new ones.
 */
#include "catalogue_build/build_report.h"

#include <algorithm>

namespace {

std::vector<std::string> Notices;
BuildNoticeListener Listener;
DosDateTime Started;

}  // namespace

void ResetBuildReport() {
  Notices.clear();
  Started = DosNow();
}

DosDateTime BuildStartTime() {
  return Started;
}

void AddBuildNotice(std::string notice) {
  // For a notice of blanks alone the search gives npos; min turns that into the full length.
  notice.erase(0, std::min(notice.find_first_not_of(' '), notice.size()));
  while (!notice.empty() && notice.back() == ' ') notice.pop_back();
  if (notice.empty() || std::find(Notices.begin(), Notices.end(), notice) != Notices.end())
    return;
  Notices.push_back(std::move(notice));
  if (Listener) Listener(Notices.back());
}

const std::vector<std::string>& BuildNotices() {
  return Notices;
}

void SetBuildNoticeListener(BuildNoticeListener listener) {
  Listener = std::move(listener);
}
