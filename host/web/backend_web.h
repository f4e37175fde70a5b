// The web page backend, built with emscripten.
#pragma once

#include "host/common/backend.h"

namespace host {

enum class WebPace {
    Display,  // at the handheld's display rate, for playing and watching
    Fast,     // as fast as the browser allows, for checking a replay
};

// Called by the page's start-up code before the game's main.
// Without live input the run ends when the replay does.
const Backend* open_page(WebPace pace, bool live_input);
// Called by the page's start-up code after the game's main: the page says
// the game has ended.
void close_page();

}  // namespace host
