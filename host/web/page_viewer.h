// The viewer in the page: a run shown at the display's refreshes, its first
// pass and then its frame log in slices that leave the page responsive,
// driven by the page's keys and controls as actions (page_actions.h), and
// by its slider through glimby_viewer_seek.
#pragma once

#include "host/common/input/actions.h"
#include "host/common/run/backend.h"
#include "host/common/run/viewer.h"

namespace host {

// Called by the page's start-up code with the opened viewer and the page's
// backend, which shows its frames. `logged` is called once, when the frame
// log is complete: after the first pass, the viewer playing meanwhile.
void page_viewer_start(Viewer* viewer, const Backend* backend, void (*logged)());
// Called at every display refresh, with its time in milliseconds: the
// frames the viewer ran.
int page_viewer_refresh(double refresh_ms);
// For a page stepped through: up to `count` frames of the first pass, once
// it is done of the frame log, and then `count` frames' time of watching
// (at the viewer's speed, while it plays), whatever the time. The frames
// the viewer ran.
int page_viewer_steps(int count);
// Whether the page shows a run in the viewer.
bool page_watching();
// One of the viewer's moves (actions.h), shown at once.
void page_viewer_do(Action action);

}  // namespace host
