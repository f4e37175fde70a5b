// Kept runs: the highscore a session began with, carried at the start of its
// replay, decides the pages exactly as the player saw them; the keeper hands
// on the session up to the game over of a new highscore, which replays on a
// fresh card to that highscore, and the whole session at its end; the runs
// folder replaces the best run atomically and keeps the last five sessions
// (best_run_test.cpp has which runs it keeps).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/common/run/run.h"
#include "host/common/replay/run_keeper.h"
#include "host/common/replay/runs_folder.h"
#include "host/native/backend_headless.h"
#include "platform/port.h"
#include "test_support.h"

namespace {

using test_support::TempDir;

std::string replay_file(const char* name) {
    return test_support::read_file(std::string(GLIMBY_SOURCE_DIR) + "/tests/replays/" + name);
}

struct Played {
    int status;
    std::vector<test_support::LoggedFrame> frames;
    std::string log;
    std::string card;  // the save file afterwards, "(none)" when there is none
};

Played play(const TempDir& dir, const std::string& replay, const std::string& card_before) {
    const std::string sd = dir.file("sd"), log = dir.file("frames.log"), path = dir.file("run.replay");
    // The card folder is rebuilt on every call, so a save written by an earlier play in the same
    // TempDir cannot reach this one. Tests that call play several times with one dir rely on it.
    std::filesystem::remove_all(sd);
    std::filesystem::create_directory(sd);
    // An empty card_before means no save file at all, not a file of zero bytes.
    if (!card_before.empty()) test_support::write_file(sd + "/glimbypixel.bin", card_before);
    test_support::write_file(path, replay);
    const auto result = test_support::run_binary({"--headless", "--replay", path, "--sd", sd, "--frame-log", log}, dir);
    EXPECT_EQ(result.error_output, "");
    const std::string save = sd + "/glimbypixel.bin";
    return {result.status, test_support::read_frame_log(log), test_support::read_file(log),
            std::filesystem::exists(save) ? test_support::read_file(save) : "(none)"};
}

// The page in the frame, as the log has it: row, column.
std::string page_text(const Played& played, uint64_t frame, int row, int column, int length) {
    // Walks back from the asked frame to the nearest one whose log entry has text. Frames count
    // from 1 and the vector from 0, hence f - 1; f is unsigned, so the loop ends at 0 and never
    // goes below it. The caller must have checked that the log holds that many frames.
    for (uint64_t f = frame; f >= 1; f--) {
        const auto& text = played.frames[f - 1].text;
        if (!text.empty()) return text[row].substr(column, length);
    }
    return "";
}

// The save bytes for a highscore of 1, low byte first. The length is passed because the second
// byte is zero, where a plain C string would end.
const std::string one(std::string("\x01\x00", 2));

// first_run.replay's first flight crashes in frame 209 with 1 point.
TEST(KeptRuns, TheHighscoreLineDecidesThePages) {
    TempDir dir;
    const std::string run = replay_file("first_run.replay");
    const struct {
        const char* what;
        std::string replay;
        std::string card_before;
        std::string title_highscore;  // frame 1
        std::string game_over;        // frame 209: NEW HIGHSCORE! or the highscore kept
        std::string card_after;
    } cases[] = {
        {"no line, empty card", run, "", "0", "NEW HIGHSCORE!", one},
        {"begun at 5: 1 point is no new highscore", "#! highscore=5\n" + run, "", "5", "5", "(none)"},
        {"begun at 0 on a card that holds 9 now", "#! highscore=0\n" + run, std::string("\x09\x00", 2), "0",
         "NEW HIGHSCORE!", std::string("\x09\x00", 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Played played = play(dir, c.replay, c.card_before);
        ASSERT_EQ(played.status, 0);
        // page_text indexes the frames without a check of its own, so a short log must end the
        // test here.
        ASSERT_GE(played.frames.size(), 209u);
        // The number is padded to five columns: a 0 must be followed by four blanks, so stray
        // digits behind it fail.
        EXPECT_EQ(page_text(played, 1, 19, 18, 5), c.title_highscore + std::string(5 - c.title_highscore.size(), ' '));
        // game_over holds either the words for row 15 or the digit for row 16, and the row not
        // chosen must be blank. Begun at 5, a flight with 1 point leaves row 15 empty and shows 5
        // in row 16.
        const bool new_highscore = c.game_over == "NEW HIGHSCORE!";
        EXPECT_EQ(page_text(played, 209, 15, 12, 14), new_highscore ? "NEW HIGHSCORE!" : std::string(14, ' '));
        EXPECT_EQ(page_text(played, 209, 16, 18, 1), new_highscore ? " " : c.game_over);
        // In the third case the page celebrates 1 point against the 0 the session began with,
        // while the card keeps its 9.
        EXPECT_EQ(played.card, c.card_after) << "a stored highscore never goes down";
    }
}

TEST(KeptRuns, RecordingsSayTheHighscoreTheirSessionBeganWith) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("sd"));
    // Only the card says 7; the input replay has no highscore line, so the 7 in the recording must
    // come from the save file.
    test_support::write_file(dir.file("sd/glimbypixel.bin"), std::string("\x07\x00", 2));
    test_support::write_file(dir.file("in.replay"), "A\n- *3\n");
    const auto result = test_support::run_binary(
        {"--headless", "--replay", dir.file("in.replay"), "--sd", dir.file("sd"), "--record", dir.file("out.replay")},
        dir);
    ASSERT_EQ(result.status, 0) << result.error_output;
    EXPECT_EQ(test_support::read_file(dir.file("out.replay")),
              "# glimby-pixel recording: one frame a line\n#! highscore=7\nA clock=0\nclock=16 *3\n");
}

// What a keeper hands on, kept in memory.
struct Sink : host::RunSink {
    std::vector<std::string> best, sessions;
    void keep_best(const std::string& run, uint16_t) override { best.push_back(run); }
    void keep_session(const std::string& run) override { sessions.push_back(run); }
};

// A session played in this process with a keeper, on a card of its own.
struct KeptSession {
    Sink sink;
    std::string to_last_game_over;
};

KeptSession keep(const std::string& replay, const std::string& card) {
    KeptSession kept;
    // The keeper points into kept, which is declared first and so outlives it.
    host::RunKeeper keeper(&kept.sink);
    test_support::on_console([&] {
        host::Run run;
        platform::sd_set_directory(card.c_str());
        host::Error error;
        // This leaves only the lambda: keep still returns, with an empty sink, and a test that
        // expects a session then fails its size check.
        if (!run.open_replay_text("session", replay, &error)) return;
        run.keep_runs(&keeper);
        host::run_headless(&run);
        bool complete = false;
        run.finish(&complete);
    });
    // Taken out here because the keeper ends with this function.
    kept.to_last_game_over = keeper.to_last_game_over();
    return kept;
}

std::string first_frames_of(const std::string& log, uint64_t frames) {
    // Log lines begin with the frame number and a space. For 209 frames the search is for 210
    // between a newline and a space, so 1210 or 2100 cannot match, and the cut falls just after
    // the newline. With no later frame the log is returned whole.
    const size_t next = log.find("\n" + std::to_string(frames + 1) + " ");
    return next == std::string::npos ? log : log.substr(0, next + 1);
}

TEST(KeptRuns, TheBestRunReplaysOnAFreshCardToTheHighscoreItSaved) {
    TempDir dir;
    const std::string session = replay_file("first_run.replay");
    TempDir card;
    const KeptSession kept = keep(session, card.path());
    ASSERT_EQ(kept.sink.best.size(), 1u) << "one flight raised the highscore";
    ASSERT_EQ(kept.sink.sessions.size(), 1u);
    EXPECT_EQ(test_support::read_file(card.file("glimbypixel.bin")), one);

    const Played whole = play(dir, session, "");
    const Played best = play(dir, kept.sink.best[0], "");
    EXPECT_EQ(best.status, 0);
    EXPECT_EQ(best.card, one) << "the highscore that was saved";
    ASSERT_EQ(best.frames.size(), 209u) << "up to the game over that set it";
    EXPECT_EQ(best.log, first_frames_of(whole.log, 209));
    // rfind with position 0 matches only at the very start. The 0 is the highscore of the empty
    // card, not the 1 that this run goes on to save.
    EXPECT_EQ(kept.sink.best[0].rfind("# glimby-pixel recording: one frame a line\n#! highscore=0\n", 0), 0u);

    // The whole session, and the session up to the last game over (the
    // second flight crashes in frame 367 with no point).
    EXPECT_EQ(play(dir, kept.sink.sessions[0], "").log, whole.log);
    const Played to_last = play(dir, kept.to_last_game_over, "");
    EXPECT_EQ(to_last.frames.size(), 367u);
    EXPECT_EQ(to_last.log, first_frames_of(whole.log, 367));
}

TEST(KeptRuns, NoBestRunWithoutANewHighscoreAndNoSessionWithoutFrames) {
    TempDir card;
    // With 1 stored beforehand, the highscore line checked below shows that the session carries
    // the card's value.
    test_support::write_file(card.file("glimbypixel.bin"), one);
    // A broken game scores 2 and sets nothing.
    const KeptSession broken = keep(replay_file("second_run.replay"), card.path());
    EXPECT_TRUE(broken.sink.best.empty());
    ASSERT_EQ(broken.sink.sessions.size(), 1u);
    EXPECT_NE(broken.sink.sessions[0].find("#! highscore=1\n"), std::string::npos);
    const KeptSession none = keep("# no frames\n", card.path());
    EXPECT_TRUE(none.sink.sessions.empty());
    EXPECT_TRUE(none.to_last_game_over.empty());
}

TEST(RunsFolder, ReplacesTheBestAndKeepsTheLastFiveSessions) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("data"));
    host::RunsFolder folder(dir.file("data"));
    folder.keep_best("first\n", 1);
    folder.keep_best("second\n", 2);
    EXPECT_EQ(test_support::read_file(dir.file("data/runs/best.replay")), "#! score=2\nsecond\n");
    for (int i = 1; i <= 7; i++) folder.keep_session("session " + std::to_string(i) + "\n");
    const std::vector<std::string> names = test_support::names_in(dir.file("data/runs"));
    ASSERT_EQ(names.size(), 6u) << "best.replay and five sessions, no temporary file";
    EXPECT_EQ(names[0], "best.replay");
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(names[1 + i].rfind("session-", 0), 0u) << names[1 + i];
        EXPECT_EQ(test_support::read_file(dir.file("data/runs/" + names[1 + i])),
                  "session " + std::to_string(3 + i) + "\n")
            << "the newest five, in order of their names";
    }
}

TEST(RunsFolder, AFolderThatCannotBeMadeIsSaidOnce) {
    TempDir dir;
    test_support::write_file(dir.file("file"), "");
    host::RunsFolder folder(dir.file("file"));
    testing::internal::CaptureStderr();
    folder.keep_best("a\n", 1);
    folder.keep_session("b\n");
    folder.keep_best("c\n", 2);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "glimby-pixel: cannot keep the run: " + dir.file("file/runs") + ": cannot create the directory\n");
    EXPECT_EQ(test_support::names_in(dir.path()), std::vector<std::string>{"file"});
}

}  // namespace
