// The words over the screens: the help (F1) with the controls as bound,
// the notice while paused and the question before quitting. Text only, so
// it is tested without a display.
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
// buttons, the viewer's keys, then how the frames are paced (and why), where the highscore and
// the screenshots go; laid out for lines of `columns` characters.
std::vector<std::string> help_lines(const Bindings& bindings, const std::string& save_dir,
                                    const std::string& screenshot_dir, const std::string& pacing = "",
                                    int columns = 80);
// The viewer's keys in a line, from the action table ("K Space
// play/pause  , . frame ..."): under the viewer, and in the help.
std::string viewer_key_hint();
// While paused: how to resume, step, run fast or slow, quit and get help.
std::vector<std::string> pause_lines(const Bindings& bindings, int columns = 80);
// The question before leaving (question.h), and how to go back instead.
std::vector<std::string> question_lines(const std::string& question, int columns = 80);

}  // namespace host
