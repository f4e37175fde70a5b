#include "host/desktop/help_text.h"

#include <SDL_gamecontroller.h>
#include <SDL_keyboard.h>

#include "host/desktop/key_map.h"

namespace host {

namespace {

std::string padded(const std::string& text, size_t width) {
    return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

std::string joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) {
        text += (text.empty() ? "" : ", ") + name;
    }
    return text.empty() ? "-" : text;
}

}  // namespace

std::string key_names(const Bindings& bindings, Action action) {
    std::vector<std::string> names;
    for (int32_t code : bindings.keys[static_cast<int>(action)]) {
        names.push_back(SDL_GetKeyName(code));
    }
    return joined(names);
}

std::string button_names(const Bindings& bindings, Action action) {
    std::vector<std::string> names;
    for (int button : bindings.buttons[static_cast<int>(action)]) {
        const char* name = SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(button));
        names.push_back(name != nullptr ? name : "?");
    }
    return joined(names);
}

std::vector<std::string> help_lines(const Bindings& bindings, const std::string& save_dir,
                                    const std::string& screenshot_dir) {
    constexpr size_t name_width = 22, key_width = 22;
    std::vector<std::string> lines = {
        "Glimby Pixel: the controls",
        "",
        padded("", name_width) + padded("Keyboard", key_width) + "Gamepad",
    };
    for (int i = 0; i < action_count; i++) {
        const Action action = static_cast<Action>(i);
        if (action == Action::Pause) {
            lines.push_back("");
        }
        lines.push_back(padded(action_label(action), name_width) + padded(key_names(bindings, action), key_width) +
                        button_names(bindings, action));
    }
    lines.push_back(padded("Circle Pad, C-stick", name_width) + padded("", key_width) + "left, right stick");
    lines.push_back(padded("ZL, ZR", name_width) + padded("", key_width) + "triggers too");
    lines.push_back(padded("Stylus", name_width) + "left mouse button on the bottom screen");
    lines.push_back(padded("Fullscreen", name_width) + "Alt+Enter too");
    lines.push_back("");
    lines.push_back("Highscore:   " + (save_dir.empty() ? std::string("not kept") : save_dir));
    lines.push_back("Screenshots: " + (screenshot_dir.empty() ? std::string("nowhere") : screenshot_dir));
    lines.push_back("");
    lines.push_back("Any key closes this help.");
    return lines;
}

std::vector<std::string> pause_lines(const Bindings& bindings) {
    return {
        "Paused",
        "",
        "Resume: " + key_names(bindings, Action::Pause) + " (pad: " + button_names(bindings, Action::Pause) + ")",
        "One frame: " + key_names(bindings, Action::FrameAdvance),
        "Quit: close the window",
        "Help: " + key_names(bindings, Action::Help),
    };
}

}  // namespace host
