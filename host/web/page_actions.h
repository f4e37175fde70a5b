// What the page's input does, decided here from the tables of the
// handheld's keys and of the actions (host/common/input/): the page's
// JavaScript hands over the browser's key names, its touch buttons by the
// handheld key they stand for and its controls by their action's name
// (glimby_key, glimby_button, glimby_action), and draws what it is told:
// the question, the pause, the help (glimby_help), and the actions only a
// page can do (Module.page.act: the help dialog, fullscreen, the touch
// buttons shown or hidden).
#pragma once

#include "host/common/input/pad_map.h"

namespace host {

// A gamepad's button newly pressed (backend_web.cpp reads the pads).
void page_pad_button(PadButton button);

}  // namespace host
