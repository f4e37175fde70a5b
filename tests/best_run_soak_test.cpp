// Windows on one card, on a private Xvfb, playing replays that score 1 or 2,
// some headed "#! highscore=0" as if they had loaded the card before it
// rose, about a third of them killed (SIGKILL) at random moments: after
// every round the best run kept is whole, replays on a fresh card to the
// score it records, and is no worse than the best run a window that was not
// killed played; a clean start then leaves no temporary file in runs/ or
// on the card. The rounds and the windows are counted, never timed: only
// the kill storm falls at random moments.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/common/replay/replay.h"
#include "test_support.h"
#include "tests/window_support.h"

// The X and SDL libraries keep memory to the end of the process, which
// LeakSanitizer would report; it is not the game's.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }

namespace {

using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

// first_run.replay up to its first flight's crash with 1 point, and a few
// frames on.
std::string one_point() {
    const std::string run = read_file(std::string(GLIMBY_SOURCE_DIR) + "/tests/replays/first_run.replay");
    const size_t crash = run.find("- *32");
    return run.substr(0, run.find('\n', crash) + 1) + "- *5\n";
}

uint64_t frames_of(const std::string& replay) {
    uint64_t frames = 0;
    host::ReplayLine line;
    host::Error error;
    for (const std::string& text : test_support::lines_of(replay)) {
        if (host::parse_replay_line(text, &line, &error)) frames += line.frames;
    }
    return frames;
}

uint64_t frames_logged(const std::string& log) {
    uint64_t frames = 0;
    for (const std::string& line : test_support::lines_of(read_file(log))) {
        if (!line.empty() && line[0] >= '0' && line[0] <= '9') frames++;
    }
    return frames;
}

// The score a kept run records, -1 without the line.
int recorded_score(const std::string& run) {
    const size_t at = run.find("\n#! score=");
    return at == std::string::npos ? -1 : std::stoi(run.substr(at + 10));
}

// The highscore a run saves on a fresh card, -1 when it does not play.
int replays_to(const TempDir& dir, const std::string& run) {
    write_file(dir.file("check.replay"), run);
    std::filesystem::remove_all(dir.file("fresh"));
    std::filesystem::create_directory(dir.file("fresh"));
    const auto result =
        test_support::run_binary({"--headless", "--replay", dir.file("check.replay"), "--sd", dir.file("fresh")}, dir);
    const std::string save = read_file(dir.file("fresh/glimbypixel.bin"));
    if (result.status != 0 || save.size() != 2) return -1;
    return static_cast<uint8_t>(save[0]) | static_cast<uint8_t>(save[1]) << 8;
}

std::vector<std::string> temporaries_in(const std::string& dir) {
    std::vector<std::string> found;
    if (!std::filesystem::is_directory(dir)) return found;
    for (const std::string& name : test_support::names_in(dir)) {
        if (name.rfind(".glimby-pixel-temporary.", 0) == 0) found.push_back(name);
    }
    return found;
}

struct Window {
    std::string replay;
    int score;
    bool killed;
    std::unique_ptr<window_test::Process> process;
    std::string log, err;
    uint64_t frames;
    int64_t kill_after_ms;  // from the round's start; -1 for never
    bool done = false;
};

TEST(BestRunSoak, WindowsOnOneCardUnderKillStormsNeverLeaveAWorseRun) {
    TempDir dir;
    std::unique_ptr<window_test::Process> xvfb;
    const std::string display = window_test::start_xvfb(&xvfb, dir.path());
    if (display.empty()) GTEST_SKIP() << "no Xvfb";
    std::filesystem::create_directory(dir.file("home"));
    const std::vector<std::string> env = {"PATH=/usr/bin:/bin", "DISPLAY=" + display, "HOME=" + dir.file("home"),
                                          "XDG_DATA_HOME=" + dir.file("data"), "ASAN_OPTIONS=detect_leaks=0"};
    const std::string card = dir.file("data/glimby-pixel"), runs = card + "/runs";
    // The windows play side by side, none paused for want of the focus.
    const std::string config = dir.file("glimby-pixel.ini");
    write_file(config, "[window]\npause_on_focus_loss = no\n");
    const std::string one = one_point(), two = test_support::scoring_flights(1);
    const std::string forged = "#! highscore=0\n";
    // Each round: the replays its windows play, the score of each.
    const std::vector<std::vector<std::pair<std::string, int>>> rounds = {
        {{two, 2}, {one, 1}, {two, 2}, {one, 1}, {one, 1}},
        {{forged + one, 1}, {forged + one, 1}, {forged + two, 2}, {forged + one, 1}, {one, 1}},
        {{forged + one, 1}, {forged + two, 2}, {forged + one, 1}, {forged + one, 1}, {two, 2}},
        {{forged + one, 1}, {forged + one, 1}, {forged + one, 1}, {forged + one, 1}, {forged + one, 1}},
    };
    uint32_t seed = 12345;
    const auto next_random = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7fff;
    };
    int best_played = 0;
    int number = 0;
    for (size_t r = 0; r < rounds.size(); r++) {
        SCOPED_TRACE("round " + std::to_string(r + 1));
        std::vector<Window> windows;
        for (size_t w = 0; w < rounds[r].size(); w++) {
            Window window{rounds[r][w].first, rounds[r][w].second, false, nullptr, "", "", 0, -1};
            window.frames = frames_of(window.replay);
            // The first window of the first round is never killed, so that
            // a best run is played; about a third of the others are.
            if (!(r == 0 && w == 0) && next_random() % 3 == 0) window.kill_after_ms = 1500 + next_random() % 6000;
            const std::string name = dir.file("w" + std::to_string(number++));
            write_file(name + ".replay", window.replay);
            window.log = name + ".log";
            window.err = name + ".err";
            window.process = std::make_unique<window_test::Process>(
                std::vector<std::string>{GLIMBY_BINARY, "--config", config, "--scale", "1", "--replay",
                                         name + ".replay", "--frame-log", window.log},
                env, name + ".out", window.err);
            windows.push_back(std::move(window));
        }
        const auto start = std::chrono::steady_clock::now();
        // Each window ends by its kill or, once its whole replay has run
        // (its flight's game over among those frames), by SIGTERM.
        for (int looks = 0; looks < 6000; looks++) {
            bool all_done = true;
            const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
            for (Window& window : windows) {
                if (window.done) continue;
                if (window.kill_after_ms >= 0 && elapsed.count() >= window.kill_after_ms) {
                    window.process->signal(SIGKILL);
                    window.process->wait_for(10);
                    window.killed = true;
                    window.done = true;
                } else if (frames_logged(window.log) >= window.frames) {
                    window.process->signal(SIGTERM);
                    EXPECT_EQ(window.process->wait_for(20), 128 + SIGTERM) << read_file(window.err);
                    best_played = std::max(best_played, window.score);
                    window.done = true;
                }
                all_done = all_done && window.done;
            }
            if (all_done) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        for (const Window& window : windows) ASSERT_TRUE(window.done) << "a window that never ran its replay";

        const std::string best = read_file(runs + "/best.replay");
        ASSERT_FALSE(best.empty());
        const int recorded = recorded_score(best);
        EXPECT_EQ(replays_to(dir, best), recorded) << "whole, and as its score line says";
        EXPECT_GE(recorded, best_played) << "no worse than the best run played";
    }

    // A clean start: the window comes up, and goes.
    write_file(dir.file("idle.replay"), "-\n");
    window_test::Process clean({GLIMBY_BINARY, "--config", config, "--scale", "1", "--replay", dir.file("idle.replay"),
                                "--frame-log", dir.file("idle.log")},
                               env, dir.file("idle.out"), dir.file("idle.err"));
    for (int looks = 0; looks < 3000 && frames_logged(dir.file("idle.log")) < 1; looks++) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    clean.signal(SIGTERM);
    EXPECT_EQ(clean.wait_for(20), 128 + SIGTERM) << read_file(dir.file("idle.err"));
    EXPECT_EQ(temporaries_in(runs), std::vector<std::string>{});
    EXPECT_EQ(temporaries_in(card), std::vector<std::string>{});
}

}  // namespace
