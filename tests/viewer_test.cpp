// The viewer's core: every frame it seeks to, forward or back, across and
// on the snapshots' boundaries, is the frame the straight headless run
// presented (the top screen's CRC and the console's text, as the frame log
// has them); its frame log, made in slices between seeks after the first
// pass, is the straight run's and leaves the frame on display; its pace at each
// speed in frames per elapsed time; the line it shows; it never writes a
// card; and its moves stay exact when another run took the session.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "host/common/output/frame_output.h"
#include "host/common/run/frame_pacer.h"
#include "host/common/replay/replay_tape.h"
#include "host/common/run/run.h"
#include "host/common/run/session.h"
#include "host/common/run/viewer.h"
#include "platform/port.h"
#include "platform/screens.h"
#include "test_support.h"

namespace {

using host::Viewer;
using test_support::TempDir;

// A flight flapped every 34 frames and restarted by Y after each crash, so
// that the score and game-over pages come and go: 1 + 100 * 34 frames.
std::string long_flight() {
    std::string text = "A\n";
    for (int i = 0; i < 100; i++) text += "- *33\nY\n";
    return text;
}
constexpr uint64_t long_flight_frames = 3401;

// What the headless program logged of each frame: the CRC and the console's
// text as it stood then.
struct Logged {
    std::string crc;
    std::string text;
};

std::vector<Logged> headless_log(const TempDir& dir, const std::string& replay, std::string* log_text) {
    test_support::write_file(dir.file("run.replay"), replay);
    const std::string log = dir.file("headless.log");
    const auto result = test_support::run_binary(
        {"--headless", "--replay", dir.file("run.replay"), "--sd", dir.file("none"), "--frame-log", log}, dir);
    EXPECT_EQ(result.status, 0) << result.error_output;
    *log_text = test_support::read_file(log);
    std::vector<Logged> frames;
    std::string text(platform::console_rows * platform::console_columns, ' ');
    for (const test_support::LoggedFrame& frame : test_support::read_frame_log(log)) {
        if (!frame.text.empty()) {
            text.clear();
            for (const std::string& row : frame.text) text += row;
        }
        frames.push_back({frame.crc, text});
    }
    return frames;
}

// The frame on display as the frame log writes it.
Logged on_display(const Viewer& viewer) {
    char crc[16];
    std::snprintf(crc, sizeof crc, "%08lx",
                  static_cast<unsigned long>(host::crc32_of(viewer.top(), platform::top_buffer_size)));
    std::string text(platform::console_text(), platform::console_rows * platform::console_columns);
    for (char& c : text) {
        if (c < 32 || c > 126) c = '?';
    }
    return {crc, text};
}

// The game writes to its console while a viewer is open: checks come after.
class ViewerRun {
public:
    explicit ViewerRun(const std::string& replay) {
        host::Error error;
        EXPECT_TRUE(reader_.open_text("run", replay, &error)) << error.message;
    }
    template <typename Use>
    void watch(Use use) {
        test_support::on_console([&] {
            Viewer viewer;
            host::Error error;
            opened_ = viewer.open(&reader_, "run", &error);
            error_ = error.message;
            if (opened_) {
                while (!viewer.prepare(1000)) {}
                use(viewer);
            }
        });
    }
    bool opened() const { return opened_; }
    const std::string& error() const { return error_; }

private:
    host::ReplayReader reader_;
    bool opened_ = false;
    std::string error_;
};

TEST(Viewer, EverySeekShowsTheFrameTheStraightRunPresented) {
    TempDir dir;
    std::string log_text;
    const std::vector<Logged> straight = headless_log(dir, long_flight(), &log_text);
    ASSERT_EQ(straight.size(), long_flight_frames);

    // Boundaries of the snapshots, the ends, far jumps both ways, and steps.
    constexpr uint64_t every = Viewer::snapshot_every;
    const uint64_t targets[] = {
        1, 2,         every,      every + 1,     every + 2,     3 * every,     3 * every + 1, long_flight_frames,
        1, every - 1, 12 * every, 2 * every + 7, 2 * every + 6, 2 * every + 5, 13 * every,    99999,
        0};
    std::vector<std::pair<uint64_t, Logged>> seen;
    uint64_t frames = 0;
    std::string viewer_log;
    std::vector<uint64_t> slices_logged;
    host::frame_output_reset();
    host::Error error;
    ASSERT_TRUE(host::frame_log_open(dir.file("viewer.log"), &error)) << error.message;
    ViewerRun run(long_flight());
    run.watch([&](Viewer& viewer) {
        frames = viewer.frames();
        // A slice of the frame log (not on a snapshot's boundary) after each
        // move: what is on display stays, and the frames after it are the
        // straight run's.
        const auto seen_now = [&] {
            const std::pair<uint64_t, Logged> now = {viewer.position(), on_display(viewer)};
            seen.push_back(now);
            viewer.log_frames(300);
            slices_logged.push_back(viewer.frames_logged());
            EXPECT_EQ(viewer.position(), now.first);
            EXPECT_EQ(on_display(viewer).crc, now.second.crc) << "frame " << now.first;
            EXPECT_EQ(on_display(viewer).text, now.second.text) << "frame " << now.first;
        };
        seen_now();
        for (const uint64_t target : targets) {
            viewer.seek(target);
            seen_now();
        }
        for (const int64_t by : {-1, -1, 1, 600, -600, -5000, 5000}) {
            viewer.step(by);
            seen_now();
        }
        EXPECT_TRUE(viewer.logged());
        host::frame_output_close();
        viewer_log = test_support::read_file(dir.file("viewer.log"));
    });
    ASSERT_TRUE(run.opened()) << run.error();
    EXPECT_EQ(frames, long_flight_frames);
    EXPECT_EQ(slices_logged[0], 300u);
    EXPECT_EQ(slices_logged[11], long_flight_frames);
    EXPECT_EQ(viewer_log, log_text) << "the viewer logs the run as the headless program does";

    std::vector<uint64_t> positions;
    for (const auto& [position, shown] : seen) {
        positions.push_back(position);
        ASSERT_GE(position, 1u);
        ASSERT_LE(position, long_flight_frames);
        EXPECT_EQ(shown.crc, straight[position - 1].crc) << "frame " << position;
        EXPECT_EQ(shown.text, straight[position - 1].text) << "frame " << position;
    }
    // Seeks are clamped to the run: 99999 is its last frame, 0 its first.
    const std::vector<uint64_t> expected = {1,
                                            1,
                                            2,
                                            every,
                                            every + 1,
                                            every + 2,
                                            3 * every,
                                            3 * every + 1,
                                            long_flight_frames,
                                            1,
                                            every - 1,
                                            12 * every,
                                            2 * every + 7,
                                            2 * every + 6,
                                            2 * every + 5,
                                            13 * every,
                                            long_flight_frames,
                                            1,
                                            1,
                                            1,
                                            2,
                                            602,
                                            2,
                                            1,
                                            long_flight_frames};
    EXPECT_EQ(positions, expected);
}

TEST(Viewer, PlaysAtItsSpeedInFramesPerElapsedTime) {
    const int64_t period = host::frame_offset_ns(1);  // 16713668 ns
    std::vector<uint64_t> positions;
    std::vector<double> speeds;
    std::vector<bool> playing;
    ViewerRun run(long_flight());
    run.watch([&](Viewer& viewer) {
        const auto note = [&] {
            positions.push_back(viewer.position());
            speeds.push_back(viewer.speed());
            playing.push_back(viewer.playing());
        };
        note();                       // playing from frame 1 at 1x
        viewer.advance(10 * period);  // 10 frames
        note();
        viewer.advance(period / 2);  // half a frame owed
        viewer.advance(period / 2);  // and the other half
        note();
        viewer.faster();         // 2x
        viewer.faster();         // 4x
        viewer.faster();         // 8x
        viewer.faster();         // still 8x
        viewer.advance(period);  // 8 frames
        note();
        for (int i = 0; i < 6; i++) viewer.slower();  // 0.25x
        viewer.advance(3 * period);                   // not yet a frame
        note();
        viewer.advance(period);  // the fourth quarter
        note();
        viewer.toggle_play();  // paused: time passes, no frame
        viewer.advance(100 * period);
        note();
        viewer.toggle_play();
        viewer.slower();                              // still 0.25x
        for (int i = 0; i < 5; i++) viewer.faster();  // 8x
        viewer.seek(long_flight_frames - 3);
        viewer.advance(10 * period);  // 80 due, 3 left: stops at the end
        note();
        viewer.toggle_play();  // play at the end starts over
        note();
        viewer.advance(1000 * period);  // a long hold owes at most 32 frames
        note();
    });
    ASSERT_TRUE(run.opened()) << run.error();
    EXPECT_EQ(positions, (std::vector<uint64_t>{1, 11, 12, 20, 20, 21, 21, long_flight_frames, 1, 33}));
    EXPECT_EQ(speeds, (std::vector<double>{1, 1, 1, 8, 0.25, 0.25, 0.25, 8, 8, 8}));
    EXPECT_EQ(playing, (std::vector<bool>{true, true, true, true, true, true, false, false, true, true}));
}

TEST(Viewer, TheLineShowsFrameTimeSpeedAndInput) {
    // 3601 frames: the last starts 3600 frames in, 60.17 s. Frame 600 starts
    // 599 * 4481136 / 268111856 s = 10.011 s in.
    std::string replay = "- *599\nA B clock=5\ntouch=160,100\n- *3000\n";
    std::vector<std::string> lines;
    ViewerRun run(replay);
    run.watch([&](Viewer& viewer) {
        lines.push_back(viewer.status_line());
        viewer.seek(600);
        lines.push_back(viewer.status_line());
        viewer.toggle_play();
        viewer.step(1);
        viewer.faster();
        lines.push_back(viewer.status_line());
        viewer.seek(3601);
        lines.push_back(viewer.status_line());
    });
    ASSERT_TRUE(run.opened()) << run.error();
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "frame 1 of 3601  0:00.00 of 1:00.16  1x  -",
                         "frame 600 of 3601  0:10.01 of 1:00.16  1x  A B",
                         "frame 601 of 3601  0:10.02 of 1:00.16  2x  paused  touch=160,100",
                         "frame 3601 of 3601  1:00.16 of 1:00.16  2x  paused  -",
                     }));
}

TEST(Viewer, TheRunEndsWhereStartEndsIt) {
    uint64_t frames = 99;
    std::string line;
    ViewerRun run("- *2\nSTART\n- *500\n");
    run.watch([&](Viewer& viewer) {
        frames = viewer.frames();
        viewer.seek(400);
        line = viewer.status_line();
    });
    ASSERT_TRUE(run.opened()) << run.error();
    EXPECT_EQ(frames, 2u);
    EXPECT_EQ(line, "frame 2 of 2  0:00.01 of 0:00.01  1x  -");
}

TEST(Viewer, NoFramesAndTooManyFrames) {
    std::string line;
    bool playing = true;
    ViewerRun empty("# nothing\n");
    empty.watch([&](Viewer& viewer) {
        viewer.seek(5);
        viewer.toggle_play();
        line = viewer.status_line();
        playing = viewer.playing();
    });
    ASSERT_TRUE(empty.opened()) << empty.error();
    EXPECT_EQ(line, "no frames in this run");
    EXPECT_FALSE(playing);

    // The tape takes four hours, and not a frame more.
    host::ReplayReader reader;
    host::Error error;
    ASSERT_TRUE(reader.open_text("run", "- *" + std::to_string(host::tape_max_frames) + "\n", &error));
    host::ReplayTape tape;
    EXPECT_TRUE(tape.load(&reader, "run", &error)) << error.message;
    EXPECT_EQ(tape.frames(), 864000u);
    ViewerRun too_long("- *" + std::to_string(host::tape_max_frames) + "\n-\n");
    too_long.watch([](Viewer&) {});
    EXPECT_FALSE(too_long.opened());
    EXPECT_EQ(too_long.error(), "run: the run is longer than the viewer takes (864000 frames, four hours)");
}

TEST(Viewer, WatchingWritesNoCard) {
    // The card the host set up before, and a run that sets a highscore on
    // it: first_run.replay crashes with 1 point in frame 209.
    TempDir card;
    platform::sd_set_directory(card.path().c_str());
    const std::string replay =
        test_support::read_file(std::string(GLIMBY_SOURCE_DIR) + "/tests/replays/first_run.replay");
    ViewerRun run(replay);
    run.watch([](Viewer& viewer) {
        viewer.seek(300);
        viewer.seek(1);
        viewer.seek(viewer.frames());
    });
    ASSERT_TRUE(run.opened()) << run.error();
    EXPECT_TRUE(test_support::names_in(card.path()).empty());
}

}  // namespace

// The viewer drives the game through the session every run goes through:
// once another run took the session, the viewer's moves run none of its
// frames and it stays on the frame it showed; once the viewer is gone
// nothing of it (its tape, its frames aside, its card) is left in a run
// played after it in the same process.

// The replay checked in-process, as the headless program does, calling
// `between` every 100 frames; the frame log it wrote.
template <typename Between>
std::string checked_in_process(const TempDir& dir, Between between) {
    static const host::Backend headless = {nullptr, nullptr, [] { return uint64_t{0}; }};
    std::vector<std::string> messages;
    bool complete = false;
    test_support::on_console([&] {
        host::Run check(host::Run::Mode::Check);
        host::Error error;
        ASSERT_TRUE(check.open_replay_text("run", long_flight(), &error)) << error.message;
        ASSERT_TRUE(check.open_frame_log(dir.file("check.log"), &error)) << error.message;
        platform::sd_set_directory(dir.file("none").c_str());
        check.start(&headless);
        for (uint64_t frame = 0; check.frame(); frame++) {
            if (frame % 100 == 0) between();
        }
        messages = check.finish(&complete);
    });
    EXPECT_TRUE(complete);
    EXPECT_TRUE(messages.empty());
    return test_support::read_file(dir.file("check.log"));
}

TEST(ViewerSession, AMoveAfterAnotherRunTookTheSessionRunsNothing) {
    TempDir dir;
    std::string log_text;
    const std::vector<Logged> straight = headless_log(dir, long_flight(), &log_text);
    std::string checked;
    std::vector<uint64_t> positions;
    std::string line;
    ViewerRun run(long_flight());
    run.watch([&](Viewer& viewer) {
        viewer.seek(500);
        line = viewer.status_line();
        checked = checked_in_process(dir, [&] {
            viewer.seek(2000);
            viewer.step(-1);
            viewer.advance(10 * host::frame_offset_ns(1));
            viewer.log_frames(300);
            positions.push_back(viewer.position());
        });
        EXPECT_EQ(viewer.status_line(), line);
        EXPECT_EQ(viewer.frames_logged(), 0u);
        host::session_reset();
        viewer.seek(1);
        EXPECT_EQ(viewer.position(), 500u) << "after a reset as well";
    });
    ASSERT_TRUE(run.opened()) << run.error();
    EXPECT_EQ(positions, std::vector<uint64_t>(35, 500));
    EXPECT_EQ(checked, log_text) << "the viewer's moves reach no other run";
}

TEST(ViewerSession, ARunAfterWatchingIsTheStraightRun) {
    TempDir dir;
    std::string log_text;
    headless_log(dir, long_flight(), &log_text);
    ViewerRun watched(long_flight());
    watched.watch([](Viewer& viewer) {
        viewer.seek(1000);
        viewer.step(-1);
    });
    ASSERT_TRUE(watched.opened()) << watched.error();

    EXPECT_EQ(checked_in_process(dir, [] {}), log_text);
}
