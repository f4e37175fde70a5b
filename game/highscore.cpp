#include "game/highscore.h"

#include <cstdio>

#include "game/game_state.h"
#include "platform/platform.h"

namespace game {

namespace {

constexpr const char* file_name = "glimbypixel.bin";

// A highscore as the load reads it: up to two bytes, low byte first; bytes
// the file lacks count as 0.
uint16_t value_in(FILE* f) {
    uint8_t bytes[2] = {0, 0};
    (void)std::fread(bytes, 1, 2, f);
    return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
}

// A save never lowers the stored highscore: another program on the card may
// have saved a higher one since this one loaded. A file that cannot be read
// may hold any highscore, so it stays too.
bool keeps_the_higher(FILE* stored, FILE* replacement) {
    if (stored == nullptr) {
        return true;
    }
    const uint16_t old_value = value_in(stored);
    return std::ferror(stored) == 0 && old_value <= value_in(replacement);
}

}  // namespace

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
    platform::sd_close(f, keeps_the_higher);
}

}  // namespace game
