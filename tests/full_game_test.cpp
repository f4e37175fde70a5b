// Whole games played headless from hand-written replays: title, flights that
// score and crash, the game-over page, the saved highscore and its load in
// the next run, and the settings page with its edits and keys. Checked
// through the console text of the frame log and the save file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace {

using test_support::LoggedFrame;
using test_support::TempDir;

// The gap of a roll with the default settings, straight from the
// generator's rule: seed with the clock's low 32 bits, one step, bits 32 to
// 62, then % 115 + 20.
constexpr int default_gap(uint64_t clock) {
    const uint64_t next = (clock & 0xffffffffu) * 6364136223846793005ull + 1;
    return static_cast<int>(((next >> 32) & 0x7fffffffu) % 115) + 20;
}
// The replays rely on these: flapping every 35 updates the glimby covers
// rows 80 to 138, inside an opening from 73 (to 143), outside one from 20.
static_assert(default_gap(4294967298) == 73);
static_assert(default_gap(0) == 20);

std::vector<LoggedFrame> play(const TempDir& sd, const TempDir& scratch, const char* replay) {
    const std::string log = scratch.file(std::string(replay) + ".log");
    const std::string path = std::string(GLIMBY_SOURCE_DIR) + "/tests/replays/" + replay;
    const test_support::RunResult run =
        test_support::run_binary({"--headless", "--replay", path, "--frame-log", log, "--sd", sd.path()}, scratch);
    EXPECT_EQ(run.status, 0) << run.error_output;
    return test_support::read_frame_log(log);
}

// One expected text on the console, followed by a blank.
struct Text {
    int row, column;
    std::string text;
};

// The frames whose console text changed, by number, with what they show.
struct Page {
    uint64_t frame;
    std::vector<Text> texts;
};

std::vector<uint64_t> frames_with_text(const std::vector<LoggedFrame>& frames) {
    std::vector<uint64_t> numbers;
    for (const LoggedFrame& f : frames) {
        if (!f.text.empty()) {
            numbers.push_back(f.number);
        }
    }
    return numbers;
}

void expect_pages(const std::vector<LoggedFrame>& frames, const std::vector<Page>& pages) {
    std::vector<uint64_t> expected_numbers;
    for (const Page& p : pages) {
        expected_numbers.push_back(p.frame);
        SCOPED_TRACE(testing::Message() << "frame " << p.frame);
        ASSERT_LE(p.frame, frames.size());
        const LoggedFrame& f = frames[p.frame - 1];
        ASSERT_EQ(f.text.size(), 30u);
        for (const Text& t : p.texts) {
            EXPECT_EQ(f.text[t.row].substr(t.column, t.text.size() + 1), t.text + " ") << "row " << t.row << ":\n"
                                                                                       << f.text[t.row];
        }
    }
    EXPECT_EQ(frames_with_text(frames), expected_numbers);
}

const Text intact_title{8, 13, "Glimby Pixel"};
const Text broken_title{6, 10, "You broke the game!"};
const Text broken_warning{7, 7, "Highscore won't be saved."};
const Text game_over{6, 14, "GAME OVER"};
const Text new_highscore{15, 12, "NEW HIGHSCORE!"};
const Text settings_header{1, 1, "A: Confirm   X: Default"};

Text title_highscore(const char* n) { return {19, 18, n}; }
Text flight_score(const char* n) { return {10, 18, n}; }
Text final_score(const char* n) { return {11, 18, n}; }
Text old_highscore(const char* n) { return {16, 18, n}; }
const Text old_highscore_label{14, 14, "Highscore"};
Text glimby_size(const char* n) { return {5, 18, n}; }
Text speed(const char* n) { return {21, 18, n}; }

TEST(FullGame, TwoRunsOnOneCard) {
    TempDir sd, scratch;
    const std::string save = sd.file("glimbypixel.bin");

    {
        SCOPED_TRACE("first run");
        const std::vector<LoggedFrame> frames = play(sd, scratch, "first_run.replay");
        ASSERT_EQ(frames.size(), 381u);
        expect_pages(frames, {
                                 {1, {intact_title, title_highscore("0")}},
                                 {2, {flight_score("0")}},
                                 {171, {flight_score("1")}},
                                 {209, {game_over, final_score("1"), new_highscore}},
                                 {210, {flight_score("0")}},
                                 {367, {game_over, final_score("0"), old_highscore_label, old_highscore("1")}},
                                 {368, {settings_header, glimby_size("13"), speed("2")}},
                                 {370, {glimby_size("14")}},
                                 {376, {glimby_size("15")}},
                                 {378, {glimby_size("13"), speed("2")}},
                                 {379, {speed("1")}},
                                 {381, {broken_title, broken_warning, title_highscore("1")}},
                             });
        EXPECT_EQ(frames[380].text[8].find("Glimby Pixel"), std::string::npos);
        EXPECT_EQ(test_support::read_file(save), std::string("\x01\x00", 2));
    }
    {
        SCOPED_TRACE("second run");
        const std::vector<LoggedFrame> frames = play(sd, scratch, "second_run.replay");
        ASSERT_EQ(frames.size(), 427u);  // START in frame 428 ends the run before it is shown
        expect_pages(frames, {
                                 {1, {intact_title, title_highscore("1")}},
                                 {2, {settings_header, glimby_size("13")}},
                                 {4, {glimby_size("14")}},
                                 {6, {glimby_size("13")}},
                                 {8, {broken_title, broken_warning, title_highscore("1")}},
                                 {10, {flight_score("0")}},
                                 {179, {flight_score("1")}},
                                 {229, {flight_score("2")}},
                                 {267, {game_over, final_score("2"), old_highscore_label, old_highscore("1")}},
                                 {268, {flight_score("0")}},
                                 {425, {settings_header, glimby_size("13")}},
                                 {427, {intact_title, title_highscore("1")}},
                             });
        // A broken game saves nothing, however high its score.
        EXPECT_EQ(test_support::read_file(save), std::string("\x01\x00", 2));
    }
}

}  // namespace
