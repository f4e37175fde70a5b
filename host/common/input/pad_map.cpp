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

uint32_t key_for_pad_button(PadButton button) {
    for (const HandheldKey& key : handheld_keys) {
        if (key.pad.kind == PadControl::Kind::Button && key.pad.button == button) {
            return key.bit;
        }
    }
    return 0;
}

uint32_t keys_for_axes(const PadAxes& axes) {
    uint32_t keys = 0;
    for (const HandheldKey& key : handheld_keys) {
        if (key.pad.kind == PadControl::Kind::Axis && axes.of(key.pad.axis) * key.pad.direction > axis_threshold) {
            keys |= key.bit;
        }
    }
    return keys;
}

}  // namespace host
