// The viewer in the page: a run shown at the display's refreshes, its first
// pass in slices that leave the page responsive, driven by the page's
// controls (page/viewer.js) through the glimby_viewer_* calls.
#pragma once

#include "host/common/backend.h"
#include "host/common/viewer.h"

namespace host {

// Called by the page's start-up code with the opened viewer and the page's
// backend, which shows its frames. played_through is called once, when
// the first pass is done (and its frame log complete).
void page_viewer_start(Viewer* viewer, const Backend* backend, void (*played_through)());
// Called at every display refresh, with its time in milliseconds: the
// frames the viewer ran.
int page_viewer_refresh(double refresh_ms);
// For a page stepped through: up to `count` frames of the first pass, or
// once it is done `count` frames' time of watching (at the viewer's speed,
// while it plays), whatever the time. The frames the viewer ran.
int page_viewer_steps(int count);

}  // namespace host
