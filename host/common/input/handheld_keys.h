// The handheld's keys, once for every host: each key's bit, its name in
// replays and in the configuration file, its label in the help, the keys
// that press it in the desktop window and in the page by default, and where
// a gamepad has it.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/common/input/pad_map.h"

namespace host {

struct HandheldKey {
    uint32_t bit;  // platform/input.h
    // As replays and recordings name it (in any case when read); null for a
    // key no replay holds, since the game never reads it.
    const char* replay_name;
    // As the configuration file names it; null for a key that is not bound
    // there (the sticks are always the Circle Pad and the C-stick).
    const char* config_name;
    const char* help_label;
    // The desktop's default keys by SDL's names, and the page's by the
    // browser's (KeyboardEvent.key, letters in lower case); null after the
    // last.
    const char* desktop_keys[3];
    const char* browser_keys[3];
    PadControl pad;
};

// The bindable keys first, in the order the window's actions number them
// (window_config.h), then the sticks; the replay names in the order a
// recording writes them.
extern const HandheldKey handheld_keys[22];
// How many keys, from the first, the configuration file binds.
constexpr int bindable_key_count = 14;

// The key of a replay name, in any case; null for none.
const HandheldKey* key_by_replay_name(std::string_view name);
// The bits of every key a replay can name; others are not recorded.
uint32_t replayable_keys();

}  // namespace host
