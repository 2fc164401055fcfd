/*
 * Holds the single viewer state; a reset assigns a fresh one.
 */
#include "viewer/viewer_state.h"

ViewerState Viewer;

void ResetViewer() {
  Viewer = ViewerState{};
}
