// The best run of a card: kept only when it is no worse than the run kept
// before and than the card's highscore at that moment, decided under the
// card's lock, with its score beside it; the runs folder written as the
// card is, never through a link, its leftovers cleared; the sessions kept;
// and a card that goes away while the game runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "host/common/run/run.h"
#include "host/common/replay/run_keeper.h"
#include "host/common/replay/runs_folder.h"
#include "host/common/files/save_failure.h"
#include "host/native/backend_headless.h"
#include "platform/file_replace.h"
#include "platform/port.h"
#include "test_support.h"

namespace {

using test_support::names_in;
using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

std::string stored(int value) { return std::string{static_cast<char>(value & 0xff), static_cast<char>(value >> 8)}; }

std::string replay_file(const char* name) {
    return read_file(std::string(GLIMBY_SOURCE_DIR) + "/tests/replays/" + name);
}

// A session played in this process as the window plays it, keeping its
// runs in the card's runs folder.
void play_keeping(const std::string& replay, const std::string& card) {
    host::RunsFolder folder(card);
    host::RunKeeper keeper(&folder);
    test_support::on_console([&] {
        host::Run run;
        platform::sd_set_directory(card.c_str());
        host::Error error;
        ASSERT_TRUE(run.open_replay_text("session", replay, &error)) << error.message;
        run.keep_runs(&keeper);
        host::run_headless(&run);
        bool complete = false;
        run.finish(&complete);
    });
}

// The score a replay reaches on a fresh card: the highscore it saves.
int replays_to(const std::string& replay) {
    TempDir dir;
    write_file(dir.file("run.replay"), replay);
    std::filesystem::create_directory(dir.file("sd"));
    const auto result = test_support::run_binary({"--headless", "--replay", dir.file("run.replay"), "--sd", dir.file("sd")}, dir);
    EXPECT_EQ(result.status, 0) << result.error_output;
    const std::string save = read_file(dir.file("sd/glimbypixel.bin"));
    return save.size() == 2 ? static_cast<uint8_t>(save[0]) | static_cast<uint8_t>(save[1]) << 8 : 0;
}

// scoring_flights(n): its flights score 2, 3 and 5.
const std::string scores_2 = test_support::scoring_flights(1);
const std::string scores_3 = test_support::scoring_flights(2);
const std::string scores_5 = test_support::scoring_flights(3);
// A session that loaded 0, whatever the card holds now: another window
// opened before the card rose, or a forged replay or link.
std::string begun_at_0(const std::string& replay) { return "#! highscore=0\n" + replay; }

TEST(BestRun, NeverReplacedByAWorseRun) {
    const struct {
        const char* what;
        std::string card_before;  // "" for none
        std::string best_before;  // "" for none
        std::vector<std::string> sessions;
        int best_after;  // the score best.replay replays to; -1 for none
    } cases[] = {
        {"two windows: B scores 3, then A, which loaded 0, scores 2", "", "", {scores_3, begun_at_0(scores_2)}, 3},
        {"a forged header over a card that holds 50", stored(50), "", {begun_at_0(replay_file("first_run.replay"))}, -1},
        {"a card set back below the kept best: its score still counts", "", "", {scores_3, "RESET", scores_2}, 3},
        {"an old best without its score: the card decides against a worse run", stored(3), scores_3, {begun_at_0(scores_2)},
         3},
        {"an old best without its score: a better run replaces it", stored(3), scores_3, {scores_5}, 5},
        {"an equal score replaces the best", "", "", {scores_3, begun_at_0(scores_3)}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir card;
        if (!c.card_before.empty()) write_file(card.file("glimbypixel.bin"), c.card_before);
        if (!c.best_before.empty()) {
            std::filesystem::create_directory(card.file("runs"));
            write_file(card.file("runs/best.replay"), c.best_before);
        }
        std::string last_kept;
        for (const std::string& session : c.sessions) {
            if (session == "RESET") {
                write_file(card.file("glimbypixel.bin"), stored(0));
                continue;
            }
            play_keeping(session, card.path());
        }
        const std::string best = card.file("runs/best.replay");
        if (c.best_after < 0) {
            EXPECT_FALSE(std::filesystem::exists(best));
            continue;
        }
        ASSERT_TRUE(std::filesystem::exists(best));
        EXPECT_EQ(replays_to(read_file(best)), c.best_after);
    }
}

// The score is kept in the run's file, beside its frames, as a line that
// every reader of replays takes for a comment; it plays as it did.
TEST(BestRun, ItsScoreIsRecordedBesideTheRun) {
    TempDir card;
    play_keeping(scores_3, card.path());
    const std::string best = read_file(card.file("runs/best.replay"));
    EXPECT_EQ(best.rfind("# glimby-pixel recording: one frame a line\n#! highscore=0\n#! score=3\n", 0), 0u) << best;
    EXPECT_EQ(replays_to(best), 3);
}

// While another program holds the card's lock nothing is decided: the run
// is not kept, and that is said once.
TEST(BestRun, DecidedUnderTheCardsLock) {
    TempDir card;
    host::RunsFolder folder(card.path());
    const int held = ::open(card.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    testing::internal::CaptureStderr();
    folder.keep_best("A\n", 3);
    const std::string said = testing::internal::GetCapturedStderr();
    ::close(held);
    EXPECT_FALSE(std::filesystem::exists(card.file("runs/best.replay")));
    EXPECT_NE(said.find("cannot keep the run: "), std::string::npos) << said;
    folder.keep_best("A\n", 3);
    EXPECT_EQ(read_file(card.file("runs/best.replay")), "#! score=3\nA\n");
}

// A link under a run's name is replaced by a file of the run's own, in the
// runs folder itself: what it pointed to stays as it was, and nothing is
// made beside it.
TEST(RunsFolder, NeverWritesThroughALink) {
    TempDir dir;
    std::filesystem::create_directories(dir.file("card/runs"));
    std::filesystem::create_directory(dir.file("notes"));
    write_file(dir.file("notes/mine.txt"), "my notes\n");
    std::filesystem::create_symlink(dir.file("notes/mine.txt"), dir.file("card/runs/best.replay"));
    host::RunsFolder folder(dir.file("card"));
    folder.keep_best("A\n", 1);
    EXPECT_EQ(read_file(dir.file("notes/mine.txt")), "my notes\n");
    EXPECT_EQ(names_in(dir.file("notes")), std::vector<std::string>{"mine.txt"});
    EXPECT_FALSE(std::filesystem::is_symlink(dir.file("card/runs/best.replay")));
    EXPECT_EQ(read_file(dir.file("card/runs/best.replay")), "#! score=1\nA\n");
    EXPECT_EQ(names_in(dir.file("card/runs")), std::vector<std::string>{"best.replay"});
}

// A temporary file of a keep that was killed (it carries the program's
// mark) goes when the folder is set up, while nobody holds its lock; the
// player's own files that look alike stay.
TEST(RunsFolder, LeftoversOfAKilledKeepAreCleared) {
    TempDir card;
    const std::string runs = card.file("runs");
    std::filesystem::create_directory(runs);
    const int dir_fd = ::open(runs.c_str(), O_RDONLY | O_DIRECTORY);
    std::vector<std::string> left;
    for (const char* of : {"best.replay", "session-20260101-120000-000.replay"}) {
        std::string name;
        const int fd = platform::create_temporary(dir_fd, of, &name);
        ASSERT_GE(fd, 0);
        (void)!::write(fd, "A\n", 2);
        ::close(fd);
        left.push_back(name);
    }
    ::close(dir_fd);
    const std::vector<std::string> users = {"best.replay.old", "notes.txt", "best.replay"};
    for (const std::string& name : users) write_file(runs + "/" + name, "mine\n");
    {
        const int held = ::open(runs.c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_EQ(::flock(held, LOCK_EX), 0);
        host::RunsFolder(card.path()).clear_leftovers();
        ::close(held);
        EXPECT_EQ(names_in(runs).size(), users.size() + left.size()) << "a keep may be under way";
    }
    host::RunsFolder(card.path()).clear_leftovers();
    std::vector<std::string> kept = users;
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(names_in(runs), kept);
}

// The last five sessions of a minute or more stay, and the last five of
// any length: quick starts push out no long session.
TEST(RunsFolder, KeepsTheLastFiveLongSessionsAndTheLastFiveOfAny) {
    const std::string minute = "- *3600\n", shorter = "- *3599\n";
    const struct {
        const char* what;
        std::string order;  // L for a session of a minute, S for a shorter one
        std::string kept;   // the ones that stay, in the order kept
    } cases[] = {
        {"seven long, then seven short", "LLLLLLLSSSSSSS", "LLLLLSSSSS"},
        {"short ones only", "SSSSSSS", "SSSSS"},
        {"long ones only", "LLLLLLL", "LLLLL"},
        {"mixed: the last five, and the long ones before them", "LSLSLSLSLSLS", "LLLSLSLS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir card;
        host::RunsFolder folder(card.path());
        for (size_t i = 0; i < c.order.size(); i++) {
            folder.keep_session("# " + std::to_string(i) + "\n" + (c.order[i] == 'L' ? minute : shorter));
        }
        std::string kept;
        for (const std::string& name : names_in(card.file("runs"))) {
            ASSERT_EQ(name.rfind("session-", 0), 0u) << name;
            kept += read_file(card.file("runs/" + name)).find("3600") != std::string::npos ? 'L' : 'S';
        }
        EXPECT_EQ(kept, c.kept);
    }
}

// The card's directory moved away while the game runs: the new highscore
// it cannot take is said in one line, and the run counts as failed; the
// runs folder is not made again in its place.
TEST(CardLoss, ANewHighscoreThatCannotBeSavedIsSaid) {
    TempDir dir;
    const std::string card = dir.file("card");
    std::filesystem::create_directory(card);
    host::RunsFolder folder(card);
    bool failed = false;
    host::RunKeeper keeper(&folder);
    testing::internal::CaptureStderr();
    test_support::on_console([&] {
        host::Run run;
        platform::sd_set_directory(card.c_str());
        host::Error error;
        ASSERT_TRUE(run.open_replay_text("session", replay_file("first_run.replay"), &error)) << error.message;
        run.keep_runs(&keeper);
        run.start(&host::headless_backend);
        for (int frame = 1; run.frame(); frame++) {
            if (frame == 100) std::filesystem::rename(card, dir.file("moved"));
        }
        bool complete = false;
        run.finish(&complete);
        failed = host::save_has_failed();
    });
    const std::vector<std::string> said = test_support::lines_of(testing::internal::GetCapturedStderr());
    EXPECT_TRUE(failed) << "the exit status is 1";
    const std::string prefix = "glimby-pixel: the highscore could not be saved in " + card + ": ";
    EXPECT_EQ(std::count_if(said.begin(), said.end(), [&](const std::string& line) { return line.rfind(prefix, 0) == 0; }),
              1)
        << testing::PrintToString(said);
    EXPECT_FALSE(std::filesystem::exists(card)) << "nothing made again where the card was";
    EXPECT_FALSE(std::filesystem::exists(dir.file("moved/glimbypixel.bin")));
}

// What looks for the best run by itself finds it in the card's runs folder.
TEST(RunsFolder, TheBestRunIsLookedForWhereItIsKept) {
    TempDir dir;
    const std::string best = dir.file("data/glimby-pixel/runs/best.replay");
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--link"}, "glimby-pixel: --link: no best run kept yet (" + best + ")\n"},
#if GLIMBY_SUBMIT
        {{"--submit", "http://127.0.0.1:9"}, "glimby-pixel: --submit: no best run kept yet (" + best + ")\n"},
#endif
    };
    ::setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);
    for (const auto& [args, said] : cases) {
        const auto result = test_support::run_binary(args, dir);
        EXPECT_EQ(result.status, 2) << args[0];
        EXPECT_EQ(result.error_output, said);
    }
    ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
