/*
 * Lists the handheld's keys with their names and default controls, and answers two questions about
 * replays from that one table: which key a name means, and which keys have a name at all. The
 * first fourteen rows are also indexed by the Action enum's numbers, so a row moved or inserted
 * among them would give other actions the wrong names and labels.
 */
#include "host/common/input/handheld_keys.h"

#include <strings.h>

#include <cstring>

#include "platform/input.h"

namespace host {

using namespace platform;

// START is on Enter, off Escape: the page's Escape also leaves fullscreen,
// and a PC player presses Escape to stop, neither of which may end a game.
// Letters go by the key's label, so they keep their names on any keyboard
// layout.
const HandheldKey handheld_keys[22] = {
    {KEY_A, "A", "A", "A", {"A", "Space"}, {"a", " "}, pad_button(PadButton::East)},
    {KEY_B, "B", "B", "B", {"B"}, {"b"}, pad_button(PadButton::South)},
    {KEY_X, "X", "X", "X", {"X"}, {"x"}, pad_button(PadButton::North)},
    {KEY_Y, "Y", "Y", "Y", {"Y"}, {"y"}, pad_button(PadButton::West)},
    {KEY_L, "L", "L", "L", {"L"}, {"l"}, pad_button(PadButton::LeftShoulder)},
    {KEY_R, "R", "R", "R", {"R"}, {"r"}, pad_button(PadButton::RightShoulder)},
    {KEY_ZL, "ZL", "ZL", "ZL", {"Q"}, {"q"}, pad_axis(PadAxis::TriggerLeft, 1)},
    {KEY_ZR, "ZR", "ZR", "ZR", {"E"}, {"e"}, pad_axis(PadAxis::TriggerRight, 1)},
    {KEY_START,
     "START",
     "START",
     "START (ends the game)",
     {"Return", "Keypad Enter"},
     {"Enter"},
     pad_button(PadButton::Start)},
    {KEY_SELECT, "SELECT", "SELECT", "SELECT", {"Backspace"}, {"Backspace"}, pad_button(PadButton::Back)},
    {KEY_DUP, "DUP", "DUP", "D-pad up", {"Up"}, {"ArrowUp"}, pad_button(PadButton::DpadUp)},
    {KEY_DDOWN, "DDOWN", "DDOWN", "D-pad down", {"Down"}, {"ArrowDown"}, pad_button(PadButton::DpadDown)},
    {KEY_DLEFT, "DLEFT", "DLEFT", "D-pad left", {"Left"}, {"ArrowLeft"}, pad_button(PadButton::DpadLeft)},
    {KEY_DRIGHT, "DRIGHT", "DRIGHT", "D-pad right", {"Right"}, {"ArrowRight"}, pad_button(PadButton::DpadRight)},
    // Sticks y grow downward: up is the negative direction.
    {KEY_CPAD_UP, "CPAD_UP", nullptr, "Circle Pad up", {}, {}, pad_axis(PadAxis::LeftY, -1)},
    {KEY_CSTICK_UP, "CSTICK_UP", nullptr, "C-stick up", {}, {}, pad_axis(PadAxis::RightY, -1)},
    {KEY_CPAD_DOWN, nullptr, nullptr, "Circle Pad down", {}, {}, pad_axis(PadAxis::LeftY, 1)},
    {KEY_CPAD_LEFT, nullptr, nullptr, "Circle Pad left", {}, {}, pad_axis(PadAxis::LeftX, -1)},
    {KEY_CPAD_RIGHT, nullptr, nullptr, "Circle Pad right", {}, {}, pad_axis(PadAxis::LeftX, 1)},
    {KEY_CSTICK_DOWN, nullptr, nullptr, "C-stick down", {}, {}, pad_axis(PadAxis::RightY, 1)},
    {KEY_CSTICK_LEFT, nullptr, nullptr, "C-stick left", {}, {}, pad_axis(PadAxis::RightX, -1)},
    {KEY_CSTICK_RIGHT, nullptr, nullptr, "C-stick right", {}, {}, pad_axis(PadAxis::RightX, 1)},
};

// A linear search that returns a pointer into the constant table, so the caller has nothing to
// free.
const HandheldKey* key_by_replay_name(std::string_view name) {
    for (const HandheldKey& key : handheld_keys) {
        // Null names are passed over before strlen could read them. Equal lengths are required
        // because strncasecmp stops at the given name's length, and "CPAD" would otherwise match
        // "CPAD_UP".
        if (key.replay_name != nullptr && name.size() == std::strlen(key.replay_name) &&
            strncasecmp(name.data(), key.replay_name, name.size()) == 0) {
            return &key;
        }
    }
    return nullptr;
}

// Sixteen rows add their bits: the fourteen bindable keys, CPAD_UP and CSTICK_UP. The other six
// stick directions have no replay name and stay out of the mask.
uint32_t replayable_keys() {
    uint32_t bits = 0;
    for (const HandheldKey& key : handheld_keys) {
        if (key.replay_name != nullptr) {
            bits |= key.bit;
        }
    }
    return bits;
}

}  // namespace host
