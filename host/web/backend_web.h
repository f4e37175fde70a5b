// The web page backend, built with emscripten.
#pragma once

#include "host/common/backend.h"
#include "host/common/run.h"

namespace host {

enum class WebPace {
    Display,  // at the handheld's display rate, for playing and watching
    Fast,     // as fast as the browser allows, for checking a replay
};

// Called by the page's start-up code before the game starts.
// Without live input the run ends when the replay does.
const Backend* open_page(WebPace pace, bool live_input);
// Called at every display refresh, with its time: runs the frames due then.
// At the display's pace a frame goes to the refresh nearest the time it is
// due, so a display a little faster than the game shows one new frame per
// refresh and now and then none, never two; fast, as many frames run as fit
// in a slice of the refresh. A hidden page and a paused game run none. False
// once the run is over.
bool page_refresh(Run* run, double refresh_ms);
// Called by the page's start-up code after the last frame: the page says
// the game has ended.
void close_page();

}  // namespace host
