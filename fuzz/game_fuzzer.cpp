// Whole games driven by fuzzed input through the real frame loop.
//
// Input layout: byte 0 bit 0 set means that 12 setting bytes follow, put in
// place before the first frame as if edited on the settings page (the
// editor reaches every value, within its bounds for the floor height and
// X position). Then 5-byte records, each one held input for 1 to 128
// frames: keys, touch flag and frame count, touch column (2 bytes) and row.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/frame_loop.h"
#include "game/game_state.h"
#include "platform/port.h"
#include "state_invariants.h"
#include "stub_backend.h"

namespace {

// Enough for long holds and flights, few enough to keep the runs quick.
constexpr uint64_t max_frames = 3000;

const uint8_t* input = nullptr;
size_t input_size = 0;
size_t cursor = 0;
bool settings_pending = false;
uint8_t setting_bytes[12];
platform::HeldInput held{};
int held_left = 0;
uint64_t frames = 0;

// Bit i of a record's key byte holds key_bits[i]; START only with all of them.
constexpr uint32_t key_bits[8] = {
    platform::KEY_A, platform::KEY_B,   platform::KEY_X,       platform::KEY_Y,
    platform::KEY_L, platform::KEY_DUP, platform::KEY_CPAD_UP, platform::KEY_SELECT,
};

void apply_settings() {
    const uint8_t* b = setting_bytes;
    game::Settings& s = game::state.settings;
    s.glimby_size = b[0];
    s.pipe_width = b[1];
    s.pipe_spacing = static_cast<uint16_t>(b[2] | b[3] << 8);
    s.gap_height = b[4];
    s.floor_height = static_cast<uint8_t>(5 + b[5] % 233);
    s.flap_power = static_cast<int8_t>(b[6]);
    s.velocity_divider = static_cast<int8_t>(b[7]);
    s.gravity = static_cast<int8_t>(b[8]);
    s.speed = static_cast<int8_t>(b[9]);
    s.glimby_x = static_cast<uint16_t>(1 + (b[10] | b[11] << 8) % 400);
    game::state.game_intact = 0;
}

bool next_record() {
    if (cursor + 5 > input_size) return false;
    const uint8_t* r = input + cursor;
    cursor += 5;
    held = platform::HeldInput{};
    for (int i = 0; i < 8; i++) {
        if (r[0] & (1u << i)) held.keys |= key_bits[i];
    }
    if (r[0] == 0xff) held.keys |= platform::KEY_START;
    held.touched = (r[1] & 0x80) != 0;
    held_left = 1 + (r[1] & 0x7f);
    if (held.touched) {
        held.px = static_cast<uint16_t>((r[2] << 8 | r[3]) % 320);
        held.py = static_cast<uint16_t>(r[4] % 240);
    }
    return true;
}

bool fuzz_running() {
    const std::string broken = test_support::broken_invariant(game::state);
    if (!broken.empty()) {
        std::fprintf(stderr, "after frame %llu: %s\n", static_cast<unsigned long long>(frames), broken.c_str());
        __builtin_trap();
    }
    if (frames >= max_frames) return false;
    return held_left > 0 || next_record();
}

void fuzz_read_input(platform::HeldInput* out) {
    if (settings_pending) {
        apply_settings();
        settings_pending = false;
    }
    *out = held;
    held_left--;
    frames++;
}

uint64_t fuzz_clock() { return frames * 1000 / 60; }

const test_support::StubBackend fuzz_backend = {{}, fuzz_running, fuzz_read_input, fuzz_clock};

// A card of each input's own, made empty before the game and removed after
// it, so that each game starts alike and no run leaves a directory behind
// (only an input that fails can, and it stops the run). Under $TMPDIR, or
// /tmp when that is unset.
std::string make_card() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/glimby-game-fuzz-XXXXXX";
    return ::mkdtemp(pattern.data()) != nullptr ? pattern : "";
}

void remove_card(const std::string& card) {
    std::remove((card + "/glimbypixel.bin").c_str());
    ::rmdir(card.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    input = data;
    input_size = size;
    cursor = 0;
    settings_pending = size >= 13 && (data[0] & 1) != 0;
    if (settings_pending) {
        for (int i = 0; i < 12; i++) setting_bytes[i] = data[1 + i];
        cursor = 13;
    } else if (size > 0) {
        cursor = 1;
    }
    held_left = 0;
    frames = 0;

    const std::string card = make_card();
    test_support::start_stub(fuzz_backend);
    platform::sd_set_directory(card.c_str());
    game::main();
    std::fflush(stdout);
    host::session_reset();
    if (!card.empty()) {
        remove_card(card);
    }
    return 0;
}
