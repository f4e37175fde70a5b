// Many programs at once on one card, as the red team ran them: a dozen at a
// time, a good part of them killed at random moments, one in each round
// frozen (SIGSTOP) for over a second and then killed, and in some rounds
// the card's lock held throughout by another program. Through all of it no
// stored highscore ever goes down, no program waits for ever (each that is
// not killed ends by itself, well within a generous bound), a save that
// meets a lock held too long is dropped and said once, no save that was not
// said to fail is lost, and a clean start leaves no temporary file.
//
// The kills come at random times, so which call each lands on depends on
// the machine; what is checked holds wherever they land.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "test_support.h"

namespace {

using test_support::Program;
using test_support::read_file;
using test_support::TempDir;
using test_support::time_bound;
using test_support::write_file;

constexpr int rounds = 8;
constexpr int programs_per_round = 12;
// Round r plays from 3 + 2r to 6 + 3r flights, more than any round before
// it could reach, so that some saves raise the highscore in every round.
constexpr int fewest_flights(int round) { return 3 + 2 * round; }
constexpr int most_flights(int round) { return 6 + 3 * round; }
constexpr int most_flights_of_all = most_flights(rounds - 1);
const std::string busy_line = ": another program has held the directory's lock for a second";

using Clock = std::chrono::steady_clock;

// The highscore each flight of scoring_flights reaches: the k-th "NEW
// HIGHSCORE!" page of one run of them all, on a card of its own.
std::vector<int> flight_scores(const TempDir& dir) {
    write_file(dir.file("all.replay"), test_support::scoring_flights(most_flights_of_all));
    const test_support::RunResult run =
        test_support::run_binary({"--headless", "--replay", dir.file("all.replay"), "--sd", dir.file("own-card"),
                                  "--frame-log", dir.file("all.log")},
                                 dir);
    EXPECT_EQ(run.status, 0) << run.error_output;
    std::vector<int> scores{0};
    bool on_page = false;
    for (const auto& frame : test_support::read_frame_log(dir.file("all.log"))) {
        if (frame.text.size() == 30) {
            const bool page = frame.text[15].find("NEW HIGHSCORE!") != std::string::npos;
            if (page && !on_page) scores.push_back(std::stoi(frame.text[11]));
            on_page = page;
        }
    }
    return scores;
}

// The highscore on the card; -1 while there is none. Every look finds the
// file whole: two bytes.
int stored(const std::string& card) {
    const std::string path = card + "/glimbypixel.bin";
    if (!std::filesystem::exists(path)) return -1;
    const std::string bytes = read_file(path);
    EXPECT_EQ(bytes.size(), 2u) << "a torn save file";
    return bytes.size() == 2 ? static_cast<uint8_t>(bytes[0]) | static_cast<uint8_t>(bytes[1]) << 8 : -2;
}

class HeldLock {
public:
    explicit HeldLock(const std::string& dir) : fd_(::open(dir.c_str(), O_RDONLY | O_DIRECTORY)) {
        EXPECT_EQ(::flock(fd_, LOCK_EX), 0);
    }
    ~HeldLock() { ::close(fd_); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;

private:
    int fd_;
};

using test_support::lines_of;

struct Started {
    std::unique_ptr<Program> program;
    int flights;
    bool killed = false;
};

struct Event {
    Clock::time_point at;
    size_t which;
    int signal_number;
};

TEST(CardSoak, ConcurrentKilledAndLockedRunsLoseNothing) {
    TempDir dir;
    const std::string card = dir.file("card");
    std::filesystem::create_directory(card);
    const std::vector<int> scores = flight_scores(dir);
    ASSERT_EQ(scores.size(), static_cast<size_t>(most_flights_of_all + 1));
    for (int n = fewest_flights(0); n <= most_flights_of_all; n++) {
        write_file(dir.file("flights-" + std::to_string(n)), test_support::scoring_flights(n));
    }

    std::mt19937 random(20260101);
    int highest_seen = -1;
    const auto look = [&] {
        const int now = stored(card);
        EXPECT_GE(now, highest_seen) << "the stored highscore went down";
        highest_seen = std::max(highest_seen, now);
    };
    int busy_said = 0;
    for (int round = 0; round < rounds; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        const bool lock_held = round % 3 == 2;
        std::unique_ptr<HeldLock> other = lock_held ? std::make_unique<HeldLock>(card) : nullptr;
        const int at_start = stored(card);

        std::vector<Started> started;
        std::vector<Event> storm;
        const Clock::time_point begin = Clock::now();
        for (int i = 0; i < programs_per_round; i++) {
            // The second plays the most and is never killed: it raises the
            // highscore, or meets the held lock.
            const int flights =
                i == 1 ? most_flights(round)
                       : std::uniform_int_distribution<int>(fewest_flights(round), most_flights(round))(random);
            const std::string name = std::to_string(round) + "-" + std::to_string(i);
            started.push_back(
                {std::make_unique<Program>(
                     std::vector<std::string>{"--headless", "--replay", dir.file("flights-" + std::to_string(flights)),
                                              "--sd", card},
                     dir.file("err-" + name)),
                 flights});
            const auto after = std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 400)(random));
            if (i == 0) {
                // Frozen, perhaps in the middle of a save, for longer than
                // any save waits; then killed.
                storm.push_back({begin + after, started.size() - 1, SIGSTOP});
                storm.push_back({begin + after + std::chrono::milliseconds(1500), started.size() - 1, SIGKILL});
            } else if (i > 1 && std::uniform_int_distribution<int>(0, 2)(random) == 0) {
                storm.push_back({begin + after, started.size() - 1, SIGKILL});
            }
        }
        std::sort(storm.begin(), storm.end(), [](const Event& a, const Event& b) { return a.at < b.at; });
        for (const Event& event : storm) {
            while (Clock::now() < event.at) {
                look();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            Started& target = started[event.which];
            if (target.program->running()) {
                kill(target.program->pid(), event.signal_number);
                target.killed = target.killed || event.signal_number == SIGKILL;
            }
        }

        // Every program that was not killed ends by itself, having said at
        // most that a save met a lock held too long.
        int best_kept = -1;
        for (Started& s : started) {
            const int status = s.program->wait_for(time_bound);
            ASSERT_NE(status, -1) << "a program waited for ever";
            if (s.killed) continue;
            const std::vector<std::string> said = lines_of(s.program->error_output());
            EXPECT_LE(said.size(), 1u) << s.program->error_output();
            for (const std::string& line : said) {
                EXPECT_EQ(line, "glimby-pixel: the highscore could not be saved in " + card + busy_line);
                busy_said++;
            }
            EXPECT_EQ(status, said.empty() ? 0 : 1);
            if (lock_held) {
                // It loaded what the card held at the start, which its
                // flights beat or not: a save, dropped, or none.
                EXPECT_EQ(said.size(), scores[s.flights] > std::max(at_start, 0) ? 1u : 0u);
            } else if (said.empty()) {
                best_kept = std::max(best_kept, scores[s.flights]);
            }
        }
        look();
        if (lock_held) {
            EXPECT_EQ(stored(card), at_start) << "nothing was saved past the held lock";
        }
        EXPECT_GE(stored(card), best_kept) << "a save that was not said to fail was lost";
    }
    EXPECT_GT(busy_said, 0) << "some saves met the held lock";
    EXPECT_GT(highest_seen, 0) << "some saves were made";

    // A clean start clears what the killed saves left.
    write_file(dir.file("idle.replay"), "-\n");
    const test_support::RunResult clean =
        test_support::run_binary({"--headless", "--replay", dir.file("idle.replay"), "--sd", card}, dir);
    EXPECT_EQ(clean.status, 0);
    EXPECT_EQ(clean.error_output, "");
    EXPECT_EQ(test_support::names_in(card), std::vector<std::string>{"glimbypixel.bin"});
    EXPECT_EQ(stored(card), highest_seen);
}

}  // namespace
