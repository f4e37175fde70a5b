// The web page backend, built with emscripten.
#pragma once

#include "host/common/backend.h"

namespace platform {

enum class WebPace {
    Display,  // at the handheld's display rate, for playing and watching
    Fast,     // as fast as the browser allows, for checking a replay
};

// Called by the page's start-up code before the game's main.
// Without live input the run ends when the replay does.
const Driver* web_driver_start(WebPace pace, bool live_input);

}  // namespace platform
