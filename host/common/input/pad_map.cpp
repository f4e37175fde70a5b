/*
 * Turns gamepad input into handheld key bits, and a control into words for the player, with
 * handheld_keys as the one table behind both key lookups. A button is looked up singly, while the
 * axes are read together into one mask. PadAxes::of lets that table name an axis by its
 * enumerator. Nothing here keeps state between calls.
 */
#include "host/common/input/pad_map.h"

#include "host/common/input/handheld_keys.h"

namespace host {

int PadAxes::of(PadAxis axis) const {
    switch (axis) {
        case PadAxis::LeftX: return left_x;
        case PadAxis::LeftY: return left_y;
        case PadAxis::RightX: return right_x;
        case PadAxis::RightY: return right_y;
        case PadAxis::TriggerLeft: return trigger_left;
        case PadAxis::TriggerRight: break;
    }
    return trigger_right;
}

std::string pad_place(const PadControl& control) {
    if (control.kind == PadControl::Kind::Axis) {
        switch (control.axis) {
            case PadAxis::LeftX: return control.direction < 0 ? "left stick left" : "left stick right";
            case PadAxis::LeftY: return control.direction < 0 ? "left stick up" : "left stick down";
            case PadAxis::RightX: return control.direction < 0 ? "right stick left" : "right stick right";
            case PadAxis::RightY: return control.direction < 0 ? "right stick up" : "right stick down";
            case PadAxis::TriggerLeft: return "left trigger";
            case PadAxis::TriggerRight: break;
        }
        return "right trigger";
    }
    switch (control.button) {
        case PadButton::South: return "south";
        case PadButton::East: return "east";
        case PadButton::West: return "west";
        case PadButton::North: return "north";
        case PadButton::LeftShoulder: return "left shoulder";
        case PadButton::RightShoulder: return "right shoulder";
        case PadButton::Back: return "Back";
        case PadButton::Start: return "Start";
        case PadButton::Guide: return "the middle button";
        case PadButton::DpadUp: return "D-pad up";
        case PadButton::DpadDown: return "D-pad down";
        case PadButton::DpadLeft: return "D-pad left";
        case PadButton::DpadRight: return "D-pad right";
        case PadButton::LeftStick: return "the left stick's click";
        case PadButton::RightStick: break;
    }
    return "the right stick's click";
}

uint32_t key_for_pad_button(PadButton button) {
    for (const HandheldKey& key : handheld_keys) {
        // The kind must be checked as well as the button: pad_axis fills the unused button with
        // South, so an axis key would otherwise answer for the south button. The first match in
        // the table wins.
        if (key.pad.kind == PadControl::Kind::Button && key.pad.button == button) {
            return key.bit;
        }
    }
    return 0;
}

uint32_t keys_for_axes(const PadAxes& axes) {
    uint32_t keys = 0;
    for (const HandheldKey& key : handheld_keys) {
        // The product makes a push the wanted way positive: left_y at -20000 with direction -1
        // gives 20000, past 11000, while +20000 gives -20000 and sets nothing. Exactly 11000 does
        // not count either.
        if (key.pad.kind == PadControl::Kind::Axis && axes.of(key.pad.axis) * key.pad.direction > axis_threshold) {
            keys |= key.bit;
        }
    }
    return keys;
}

}  // namespace host
