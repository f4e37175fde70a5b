// The page's help, made from the handheld's keys and the actions: a row
// for each key, touch control and pad control, and what it does.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// Which players a row is for: those with a keyboard and a mouse, those
// with a touch screen, everyone (a gamepad), and anyone watching a run.
enum class HelpFor : uint8_t { Keys, Touch, All, Watching };

struct HelpRow {
    HelpFor who;
    std::string control;  // "Escape, P"
    std::string does;     // "Pause / resume"
};

std::vector<HelpRow> page_help_rows();
// A browser's key as the help names it: "Space", "Up", a letter in upper
// case, others as the browser names them.
std::string browser_key_label(const char* key);

}  // namespace host
