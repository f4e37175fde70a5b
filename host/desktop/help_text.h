// The words over the screens: the help (F1) with the controls as bound,
// and the notice while paused. Text only, so it is tested without a display.
#pragma once

#include <string>
#include <vector>

#include "host/desktop/window_config.h"

namespace host {

// The names of the keys and buttons bound to an action, by SDL's names
// ("Escape, P", "guide"), or "-" for none.
std::string key_names(const Bindings& bindings, Action action);
std::string button_names(const Bindings& bindings, Action action);

// The help: every handheld button and window action with its keys and pad
// buttons, then where the highscore and the screenshots go.
std::vector<std::string> help_lines(const Bindings& bindings, const std::string& save_dir,
                                    const std::string& screenshot_dir);
// While paused: how to resume, step, quit and get help.
std::vector<std::string> pause_lines(const Bindings& bindings);

}  // namespace host
