#include "host/web/page_actions.h"

#include <emscripten.h>

#include <cstring>
#include <string>

#include "host/common/input/actions.h"
#include "host/common/input/handheld_keys.h"
#include "host/common/input/help_rows.h"
#include "host/web/backend_web.h"
#include "host/web/page_viewer.h"
#include "platform/input.h"

namespace host {

namespace {

// The JavaScript in EM_JS is no C++ to clang-format.
// clang-format off
EM_JS(void, page_act, (const char* name), { Module.page.act(UTF8ToString(name)); });
// clang-format on

// The names the page hands over are short: longer ones are none.
constexpr size_t longest_name = 31;

uint8_t mode() { return page_watching() ? while_watching : while_playing; }

bool is_pointer_move(Action action) { return action >= Action::PointerUp && action <= Action::PointerTouch; }

bool is_viewer_move(Action action) { return action >= Action::ViewerPlay && action <= Action::ViewerTenth9; }

// Watching ends as "Play a game" ends it: the page goes on without the run.
void quit() {
    if (mode() == while_watching) {
        page_viewer_dismiss();
        page_act(action_name(Action::Quit));
    } else {
        page_quit();
    }
}

// START pressed on the key or button of that name: it asks, and the same
// press again in time is the answer (question.h), playing or watching.
void start_pressed(const std::string& name) {
    if (mode() == while_playing) {
        page_start(name);
    } else if (page_viewer_start_pressed(name)) {
        quit();
    }
}

bool is_start_key(const std::string& name) {
    for (const char* start_key : handheld_keys[static_cast<int>(Action::Start)].browser_keys) {
        if (start_key != nullptr && name == start_key) {
            return true;
        }
    }
    return false;
}

void act(Action action) {
    if (is_viewer_move(action)) {
        page_viewer_do(action);
        return;
    }
    switch (action) {
        case Action::Pause: page_toggle_pause(); break;
        case Action::Quit: quit(); break;
        case Action::Pointer: page_toggle_pointer(); break;
        // What only the page can do.
        case Action::Help:
        case Action::Fullscreen:
        case Action::TouchButtons: page_act(action_name(action)); break;
        default: break;
    }
}

// A key that went down or up (a repeat while held) on the page: 1 when
// the shell took it, so that the page keeps the browser from acting on it.
bool key(const std::string& name, bool down, bool repeat) {
    Action action = Action::A;
    // While the pad pointer is on its keys move it and touch; one let go is
    // let go in the game too, where it was held before the pointer came on.
    if (action_of_browser_key(name, while_pointing, &action) && is_pointer_move(action) &&
        (page_pointer_on() || !down)) {
        page_pointer_key(action, down && page_pointer_on());
        if (down) {
            return true;
        }
    }
    const bool start = is_start_key(name);
    // While the viewer asks, any key but START puts the question away, and
    // does no more, as in the window.
    if (mode() == while_watching && down && !start && page_viewer_asking()) {
        page_viewer_dismiss();
        return action_of_browser_key(name, mode(), &action);
    }
    if (action_of_browser_key(name, mode(), &action)) {
        if (down && (!repeat || action_row(action).repeats)) {
            act(action);
        }
        return true;
    }
    if (start) {
        if (down && !repeat) {
            start_pressed(name);
        }
        return true;
    }
    // While watching the game takes no other input.
    if (mode() == while_watching) {
        return false;
    }
    // The latch holds a key through its repeats.
    return repeat ? page_handheld_key(name, true) : page_handheld_key(name, down);
}

std::string text_of(const char* name) {
    return name != nullptr ? std::string(name, strnlen(name, longest_name + 1)) : std::string();
}

std::string keys_text(const char* const* keys) {
    std::string text;
    for (int i = 0; i < 3 && keys[i] != nullptr; i++) {
        text += (text.empty() ? "" : ", ") + browser_key_label(keys[i]);
    }
    return text;
}

// An action of the page by its name; false for none here.
bool page_action(const char* name, Action* out) {
    const std::string text = text_of(name);
    return text.size() <= longest_name && action_for_name(text, out) && static_cast<int>(*out) >= first_shell_action &&
           (action_row(*out).hosts & in_page) != 0;
}

std::string reply;  // the text last handed to the page

}  // namespace

void page_pad_button(PadButton button) {
    const PadControl& start_pad = handheld_keys[static_cast<int>(Action::Start)].pad;
    const bool start = start_pad.kind == PadControl::Kind::Button && start_pad.button == button;
    Action action = Action::A;
    if (mode() == while_watching && !start && page_viewer_asking()) {
        page_viewer_dismiss();
    } else if (action_of_pad_button(button, in_page, mode(), &action)) {
        act(action);
    } else if (start) {
        // As SDL names the button, the window's question too.
        start_pressed("start");
    }
}

}  // namespace host

// --- called by the page's event handlers (host/web/page/) ---

extern "C" {

// Where the page writes a name for the calls below: 32 bytes.
EMSCRIPTEN_KEEPALIVE char* glimby_name_buffer() {
    static char buffer[host::longest_name + 1];
    return buffer;
}

// A browser key (KeyboardEvent.key) went down or up, or repeats while
// held; with `dialog` one of the page's dialogs has the keys, and only the
// help's own key goes on (it closes the help). 1 when the shell took the
// key, so the page keeps the browser from acting on it.
EMSCRIPTEN_KEEPALIVE int glimby_key(const char* name, int down, int repeat, int dialog) {
    const std::string text = host::text_of(name);
    if (text.size() > host::longest_name) {
        return 0;
    }
    if (dialog != 0) {
        host::Action action = host::Action::A;
        if (!host::action_of_browser_key(text, host::mode(), &action) || action != host::Action::Help) {
            return 0;
        }
        if (down != 0 && repeat == 0) {
            host::act(action);
        }
        return 1;
    }
    return host::key(text, down != 0, repeat != 0) ? 1 : 0;
}

// A touch button down or up, by the handheld key it stands for (its
// configuration name, "START"); START asks first, naming the button.
EMSCRIPTEN_KEEPALIVE void glimby_button(const char* name, int down) {
    host::Action key = host::Action::A;
    if (!host::action_for_name(host::text_of(name), &key) || static_cast<int>(key) >= host::first_shell_action) {
        return;
    }
    if (key == host::Action::Start) {
        if (down != 0) {
            host::start_pressed(host::handheld_keys[static_cast<int>(key)].config_name);
        }
    } else if (host::mode() == host::while_watching) {
        // The game takes none while watching; they put the question away.
        if (down != 0 && host::page_viewer_asking()) {
            host::page_viewer_dismiss();
        }
    } else {
        host::page_touch_button(key, down != 0);
    }
}

// One of the page's controls, by its action's name: 1 when it is one.
EMSCRIPTEN_KEEPALIVE int glimby_action(const char* name) {
    host::Action action = host::Action::A;
    // The question's Quit shows only while the question stands.
    if (!host::page_action(name, &action) ||
        !host::action_in(action, host::in_page, host::mode() | host::while_asking)) {
        return 0;
    }
    // A control clicked while the viewer asks puts the question away first.
    if (action != host::Action::Quit && host::mode() == host::while_watching) {
        host::page_viewer_dismiss();
    }
    host::act(host::as_watched(action, host::mode()));
    return 1;
}

// An action's label and its keys ("Escape, P"), for the page's controls.
EMSCRIPTEN_KEEPALIVE const char* glimby_action_label(const char* name) {
    host::Action action = host::Action::A;
    return host::page_action(name, &action) ? host::action_label(action) : "";
}

EMSCRIPTEN_KEEPALIVE const char* glimby_action_keys(const char* name) {
    host::Action action = host::Action::A;
    host::reply = host::page_action(name, &action) ? host::keys_text(host::action_row(action).browser_keys) : "";
    return host::reply.c_str();
}

// The help's rows, one a line: who it is for (keys, touch, all, watching),
// the control and what it does, between tabs.
EMSCRIPTEN_KEEPALIVE const char* glimby_help() {
    static const char* const who[] = {"keys", "touch", "all", "watching"};
    host::reply.clear();
    for (const host::HelpRow& row : host::page_help_rows()) {
        host::reply += std::string(who[static_cast<int>(row.who)]) + "\t" + row.control + "\t" + row.does + "\n";
    }
    return host::reply.c_str();
}

}  // extern "C"
