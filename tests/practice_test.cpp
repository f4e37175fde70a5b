// Practice in the window, on a private Xvfb, driven frame by frame as the
// window's loop drives it: a saved state loaded again gives the frames of
// the run that made it; a practice flight that sets a highscore changes
// neither the player's card nor runs/, and none of its frames is recorded;
// leaving practice puts the game back on the player's card as it was, and
// the session goes on from there; a rewind shows the frames before again.
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "host/common/replay/replay.h"
#include "host/common/replay/run_keeper.h"
#include "host/common/replay/runs_folder.h"
#include "host/common/run/run.h"
#include "host/desktop/backend_sdl.h"
#include "host/desktop/practice.h"
#include "host/desktop/window.h"
#include "host/desktop/window_input.h"
#include "host/desktop/window_view.h"
#include "platform/port.h"
#include "platform/screens.h"
#include "tests/window_support.h"

extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

using namespace host;
using namespace window_test;

struct Frame {
    HeldInput held;
    uint64_t clock;
};

// first_run.replay to a few frames past its first flight's crash in frame
// 209 with 1 point, a new highscore.
std::vector<Frame> first_flight() {
    ReplayReader reader;
    Error error;
    EXPECT_TRUE(reader.open(std::string(GLIMBY_SOURCE_DIR) + "/tests/replays/first_run.replay", &error))
        << error.message;
    std::vector<Frame> frames;
    Frame frame{};
    while (frames.size() < 209 && reader.next(&frame.held, &frame.clock)) frames.push_back(frame);
    return frames;
}

class Practice : public ::testing::Test {
protected:
    void SetUp() override {
        char dir_template[] = "/tmp/glimby-practice-XXXXXX";
        ASSERT_NE(mkdtemp(dir_template), nullptr);
        dir_ = dir_template;
        display_ = start_xvfb(&xvfb_, dir_);
        ASSERT_NE(display_, "") << "Xvfb did not start";
        setenv("DISPLAY", display_.c_str(), 1);
        card_ = dir_ + "/card";
        std::filesystem::create_directory(card_);
        write_file(card_ + "/glimbypixel.bin", std::string("\0\0", 2));
        platform::sd_set_directory(card_.c_str());
        WindowConfig config;
        config.pause_on_focus_loss = false;
        config.save_dir = card_;
        Error error;
        ASSERT_TRUE(open_window(config, &error)) << error.message;
        opened_ = true;
    }
    void TearDown() override {
        if (opened_) close_window();
        xvfb_.reset();
        std::filesystem::remove_all(dir_);
    }

    // One turn of the window's loop, the frame reading this input and clock.
    void step(const Frame& frame) {
        force_next_input(desktop_window(), frame.held, frame.clock);
        practice_before_frame(desktop_window());
        run_.frame();
        practice_after_frame(desktop_window());
    }
    // A key pressed and let go between two frames; the frame after takes it.
    void key(SDL_Keycode code) {
        for (const Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            SDL_Event event{};
            event.type = type;
            event.key.keysym.sym = code;
            SDL_PushEvent(&event);
        }
        step(Frame{});
    }
    std::string shown() {
        const uint8_t *top = nullptr, *bottom = nullptr;
        if (!view_frame(desktop_window(), &top, &bottom)) return "";
        return std::to_string(std::hash<std::string_view>{}(
                   std::string_view(reinterpret_cast<const char*>(top), platform::top_buffer_size))) +
               "/" +
               std::to_string(std::hash<std::string_view>{}(std::string_view(
                   reinterpret_cast<const char*>(bottom), platform::bottom_width * platform::bottom_height * 3)));
    }
    std::vector<std::string> play(const std::vector<Frame>& frames, size_t from) {
        std::vector<std::string> seen;
        for (size_t i = from; i < frames.size(); i++) {
            step(frames[i]);
            seen.push_back(shown());
        }
        return seen;
    }

    std::string dir_, display_, card_;
    std::unique_ptr<Process> xvfb_;
    bool opened_ = false;
    host::Run run_;
};

TEST_F(Practice, StatesReplayTheirFramesAndPracticeKeepsNothing) {
    const std::vector<Frame> flight = first_flight();
    ASSERT_EQ(flight.size(), 209u);
    RunsFolder runs(card_);
    RunKeeper keeper(&runs);
    run_.keep_runs(&keeper);
    run_.start(&window_backend());

    for (size_t i = 0; i < 10; i++) step(flight[i]);
    SDL_Event save{};
    save.type = SDL_KEYDOWN;
    save.key.keysym.sym = SDLK_F5;
    SDL_PushEvent(&save);
    save.type = SDL_KEYUP;
    SDL_PushEvent(&save);
    step(flight[10]);  // takes F5: the state is saved before the next frame
    const std::vector<std::string> first = play(flight, 11);
    EXPECT_TRUE(desktop_window().practice.on);
    EXPECT_EQ(read_file(card_ + "/glimbypixel.bin"), std::string("\0\0", 2)) << "the practice highscore is not kept";
    EXPECT_FALSE(std::filesystem::exists(card_ + "/runs")) << "nor the practice flight";

    key(SDLK_F7);
    EXPECT_EQ(play(flight, 11), first) << "the state loaded gives the frames of the run that made it";

    // Held, the rewind key takes a frame back at each turn of the loop and
    // shows it again, run with the input and the clock it had: back over
    // frame 53 too, which reads the clock for a pipe's opening.
    for (size_t back = 2; back <= 190; back++) {
        ASSERT_TRUE(rewind_frame(desktop_window()));
        practice_before_frame(desktop_window());
        run_.frame();
        practice_after_frame(desktop_window());
        EXPECT_EQ(shown(), first[first.size() - back]) << back - 1 << " back";
    }

    key(SDLK_F8);  // back to the game as it was before the save, on the card
    step(flight[11]);
    EXPECT_FALSE(desktop_window().practice.on);
    EXPECT_EQ(shown(), first[0]);
    play(flight, 12);
    bool complete = false;
    run_.finish(&complete);
    EXPECT_TRUE(complete);
    EXPECT_EQ(read_file(card_ + "/glimbypixel.bin"), std::string("\1\0", 2)) << "the player's own flight is kept";
    // The recording holds the session's own frames only: the flight, whole.
    ReplayReader best;
    Error error;
    ASSERT_TRUE(best.open(card_ + "/runs/best.replay", &error)) << error.message;
    HeldInput held{};
    uint64_t clock = 0;
    size_t frames = 0;
    while (best.next(&held, &clock)) {
        EXPECT_EQ(held.keys, flight[frames].held.keys) << "frame " << frames + 1;
        frames++;
    }
    EXPECT_EQ(frames, flight.size());
}

}  // namespace
