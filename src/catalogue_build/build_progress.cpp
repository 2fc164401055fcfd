/*
 * Hands each reported step straight to the one registered listener; without one, a report does
 * nothing.
 */
#include "catalogue_build/build_progress.h"

namespace {

BuildProgressListener progressListener = nullptr;

}  // namespace

void SetBuildProgressListener(BuildProgressListener listener) {
  progressListener = listener;
}

void ReportBuildProgress(BuildStep step, int number, int total) {
  if (progressListener) progressListener(step, number, total);
}
