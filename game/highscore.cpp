#include "game/highscore.h"

#include <cstdio>

#include "game/game_state.h"
#include "platform/platform.h"

namespace game {

namespace {
constexpr const char* file_name = "glimbypixel.bin";
}

void load_highscore() {
    FILE* f = platform::sd_open(file_name, "rb");
    if (f == nullptr) {
        state.highscore = 0;
        return;
    }
    // Bytes the file lacks leave the matching byte of the highscore as it was.
    uint8_t bytes[2] = {static_cast<uint8_t>(state.highscore & 0xff), static_cast<uint8_t>(state.highscore >> 8)};
    (void)std::fread(bytes, 1, 2, f);
    state.highscore = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
    platform::sd_close(f);
}

void save_highscore() {
    FILE* f = platform::sd_open(file_name, "w+b");
    if (f == nullptr) {
        return;
    }
    const uint8_t bytes[2] = {static_cast<uint8_t>(state.highscore & 0xff), static_cast<uint8_t>(state.highscore >> 8)};
    (void)std::fwrite(bytes, 2, 1, f);
    platform::sd_close(f);
}

}  // namespace game
