// The leaderboard's rules in process: which runs rank and with what score,
// the live clock, the names, the tickets and the token bucket.
#include <sodium.h>

#include "host/common/run/run.h"
#include "host/server/clock_rule.h"
#include "host/server/player_name.h"
#include "host/server/rate_limit.h"
#include "host/server/replay_check.h"
#include "host/server/tickets.h"
#include "server_support.h"

namespace {

using namespace host::server;

// Builds a flight by hand, so that the rules can be tested on exact clock readings without playing
// a game.
Flight flight(std::vector<ClockRead> reads, bool ended, uint16_t score, bool intact = true) {
    Flight f;
    f.reads = std::move(reads);
    f.ended = ended;
    f.score = score;
    f.game_intact = intact;
    return f;
}

// Reads every 50 frames from frame 100, each `steps[i]` ms after the last.
std::vector<ClockRead> reads_with_steps(const std::vector<uint64_t>& steps) {
    // Steps of 835 and 836 give the reads (100, 1000000), (150, 1000835) and (200, 1001671). One
    // step makes two reads, the fewest that have a distance to judge.
    std::vector<ClockRead> reads{{100, 1'000'000}};
    for (uint64_t step : steps) reads.push_back({reads.back().frame + 50, reads.back().clock + step});
    return reads;
}

// `score` counts only when `ranks` is true, and `refusal` only when it is false; the other one is
// a filler.
struct JudgeCase {
    const char* what;
    std::vector<Flight> flights;
    bool ranks;
    uint16_t score;
    const char* refusal;  // a part of it
};

TEST(ServerRules, JudgesTheClockAndTheScore) {
    // A step covers 50 frames, so 835 ms is 16.7 ms a frame. The bounds are tried on both sides:
    // 400 ms (8 a frame) passes and 399 is too fast, 1250 ms (25 a frame) passes and 1251 counts
    // as a pause. One pause a flight is allowed, a second is slow motion. The clock is judged even
    // in a broken game, but the score comes only from intact flights that ended: of 3, 7 (broken),
    // 5 and 9 (not ended), 5 is taken.
    const std::vector<JudgeCase> cases = {
        {"a live clock", {flight(reads_with_steps({835, 836, 835}), true, 4)}, true, 4, ""},
        {"a frame of 8 ms and one of 25", {flight(reads_with_steps({400, 1250}), true, 2)}, true, 2, ""},
        {"one pause", {flight(reads_with_steps({835, 60000, 835}), true, 3)}, true, 3, ""},
        {"a pause in each of two flights",
         {flight(reads_with_steps({60000}), true, 1), flight(reads_with_steps({60000}), true, 2)},
         true,
         2,
         ""},
        {"the clock stands still", {flight(reads_with_steps({835, 0}), true, 4)}, false, 0, "stands still"},
        {"the clock goes backward", {flight({{100, 5000}, {150, 4000}}, true, 4)}, false, 0, "goes backward"},
        {"frames faster than 8 ms", {flight(reads_with_steps({399}), true, 4)}, false, 0, "faster"},
        {"two pauses in a flight", {flight(reads_with_steps({60000, 835, 1251}), true, 4)}, false, 0, "slow motion"},
        {"slow motion", {flight(reads_with_steps({1670, 1670, 1670}), true, 4)}, false, 0, "slow motion"},
        {"a bad clock in a broken game", {flight(reads_with_steps({0}), true, 4, false)}, false, 0, "stands still"},
        {"the highest intact flight",
         {flight(reads_with_steps({835}), true, 3), flight(reads_with_steps({835}), true, 7, false),
          flight(reads_with_steps({835}), true, 5), flight(reads_with_steps({835}), false, 9)},
         true,
         5,
         ""},
        {"a broken game alone", {flight(reads_with_steps({835}), true, 6, false)}, false, 0, "intact"},
        {"a flight that never crashed", {flight(reads_with_steps({835}), false, 6)}, false, 0, "intact"},
        {"no flight", {}, false, 0, "no flight"},
        {"a flight of score 0", {flight(reads_with_steps({835}), true, 0)}, true, 0, ""},
    };
    for (const JudgeCase& c : cases) {
        RunRecord record;
        // Well past the last read of each case, which is at frame 250 at the latest.
        record.frames = 100000;
        record.flights = c.flights;
        const Judgement judgement = judge(record);
        EXPECT_EQ(judgement.ranks, c.ranks) << c.what << ": " << judgement.refusal;
        if (c.ranks) {
            EXPECT_EQ(judgement.score, c.score) << c.what;
        } else {
            // Looks for a part of the message only, so its wording may change around the words
            // that name the reason.
            EXPECT_NE(judgement.refusal.find(c.refusal), std::string::npos) << c.what << ": " << judgement.refusal;
        }
    }
}

// The first hand-written replay, frame by frame as its comments say: the
// clock reads on each pipe's entry (frames counted from 0), two flights
// that crash with 1 and 0 in an intact game, then a broken one on the
// settings page; its made-up clock goes backward at the second pipe.
TEST(ServerRules, PlaysTheHandWrittenRunAsItsCommentsSay) {
    const std::string text =
        test_support::read_file(std::string(GLIMBY_SOURCE_DIR) + "/tests/replays/first_run.replay");
    RunRecord record;
    std::string decoded;
    host::Error error;
    ASSERT_TRUE(check_replay(server_test::link_data(text), &record, &decoded, &error)) << error.message;
    EXPECT_EQ(decoded, text);
    EXPECT_EQ(record.frames, 381u);
    // A fatal check, because both flights are indexed below.
    ASSERT_EQ(record.flights.size(), 2u);
    // Turns the reads into pairs, which googletest can compare and print when they differ.
    const auto frames_of = [](const Flight& f) {
        std::vector<std::pair<uint64_t, uint64_t>> out;
        for (const ClockRead& read : f.reads) out.emplace_back(read.frame, read.clock);
        return out;
    };
    using Reads = std::vector<std::pair<uint64_t, uint64_t>>;
    // The first time is 2^32 + 2, so it would come out as 2 if the clock were cut to 32 bits on
    // its way. The reads lie 50 frames apart, and the step from that time to 0 at frame 52 is the
    // backward one that judge() reports below.
    EXPECT_EQ(frames_of(record.flights[0]), (Reads{{2, 4294967298}, {52, 0}, {102, 1700}, {152, 2533}, {202, 3366}}));
    EXPECT_TRUE(record.flights[0].ended);
    EXPECT_EQ(record.flights[0].score, 1);
    EXPECT_TRUE(record.flights[0].game_intact);
    EXPECT_EQ(frames_of(record.flights[1]), (Reads{{210, 0}, {260, 4333}, {310, 5166}, {360, 6000}}));
    EXPECT_TRUE(record.flights[1].ended);
    EXPECT_EQ(record.flights[1].score, 0);
    const Judgement judgement = judge(record);
    EXPECT_FALSE(judgement.ranks);
    EXPECT_EQ(judgement.refusal, "the clock goes backward in flight 1 at frame 52");
}

// The check is a run of the process's one session: another run before it,
// a refused check or the last check's flights must not reach the next.
TEST(ServerRules, ChecksARunAlikeAfterOtherRunsInTheProcess) {
    const std::string text =
        test_support::read_file(std::string(GLIMBY_SOURCE_DIR) + "/tests/replays/second_run.replay");
    // Starts with an empty record each time, so anything left from an earlier check can come only
    // from the process and not from the caller.
    const auto checked = [&] {
        RunRecord record;
        std::string decoded;
        host::Error error;
        EXPECT_TRUE(check_replay(server_test::link_data(text), &record, &decoded, &error)) << error.message;
        return record;
    };
    // Compares field by field, down to each clock read. The sizes are compared before the loops,
    // which index both sides with one counter.
    const auto same = [](const RunRecord& a, const RunRecord& b) {
        if (a.frames != b.frames || a.flights.size() != b.flights.size()) return false;
        for (size_t i = 0; i < a.flights.size(); i++) {
            const Flight& x = a.flights[i];
            const Flight& y = b.flights[i];
            if (x.ended != y.ended || x.score != y.score || x.game_intact != y.game_intact ||
                x.reads.size() != y.reads.size()) {
                return false;
            }
            for (size_t j = 0; j < x.reads.size(); j++) {
                if (x.reads[j].frame != y.reads[j].frame || x.reads[j].clock != y.reads[j].clock) return false;
            }
        }
        return true;
    };
    const RunRecord first = checked();
    // Two records without flights would compare equal whatever happened between them, so there
    // must be flights for the test to mean something.
    ASSERT_FALSE(first.flights.empty());
    {
        // A run that reads the clock after the check's listener is gone.
        host::Run other(host::Run::Mode::Check);
        host::Error error;
        ASSERT_TRUE(other.open_replay_text("other", text, &error)) << error.message;
        const host::Backend none = {nullptr, nullptr, nullptr};
        other.start(&none);
        uint64_t frames = 0;
        while (other.frame()) frames++;
        bool complete = false;
        EXPECT_TRUE(other.finish(&complete).empty());
        // The same replay played directly must last as many frames as it did in the check.
        EXPECT_EQ(frames, first.frames);
    }
    RunRecord refused;
    std::string decoded;
    host::Error error;
    // Fails on its second line, so this check ends early and must leave nothing behind.
    EXPECT_FALSE(check_replay(server_test::link_data("A\nfly\n"), &refused, &decoded, &error));
    // The first repeat follows a refused check, the second a successful one; both must match the
    // very first result.
    EXPECT_TRUE(same(checked(), first));
    EXPECT_TRUE(same(checked(), first));
}

TEST(ServerRules, RefusesRunsItCannotPlay) {
    // The last case is 431001 frames long, 217 more than max_run_frames allows. Each case carries
    // a word its message must contain, so a refusal for another reason fails the test.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"not base64url!", "base64url"},
        {server_test::link_data("A\nfly\n"), "fly"},
        {server_test::link_data("A\n- *431000\n"), "two hours"},
    };
    for (const auto& [data, said] : cases) {
        RunRecord record;
        std::string text;
        host::Error error;
        EXPECT_FALSE(check_replay(data, &record, &text, &error)) << said;
        EXPECT_NE(error.message.find(said), std::string::npos) << error.message;
    }
    // 7200 s at about 59.8312 frames a second is a little over 430784, and the fraction is
    // dropped.
    EXPECT_EQ(max_run_frames, 430784u);  // two hours at 268111856 / 4481136 frames a second
}

TEST(ServerRules, TakesNamesOfOneToSixteenPrintableCharacters) {
    // The limit counts characters and not bytes: the accented and Japanese name has 11 characters
    // in 23 bytes and passes, "Glimby Champion!" has exactly 16, and the alphabet up to q has 17
    // and fails. The literal before "abc" is split because a hex escape would take in the letters
    // after it as further digits.
    const std::vector<std::pair<std::string, bool>> names = {
        {"a", true},
        {"Glimby Champion!", true},
        {"\u00e9l\u00e8ve \u30b0\u30ea\u30e0\u30d3\u30fc", true},
        {"<script>alert(1)", true},  // shown escaped, never refused for its looks
        {"x';DROP TABLE r", true},
        {"", false},
        {"    ", false},
        {"abcdefghijklmnopq", false},
        {"a\tb", false},
        {"a\x7f", false},
        {"a\xc2\x85", false},  // a C1 control
        {"\xe2\x80\xae"
         "abc",
         false},
        {"a\xef\xbb\xbf", false},
        {"\xc0\xaf", false},      // overlong
        {"\xed\xa0\x80", false},  // a surrogate
        {"a\xff", false},
        {"\xe2\x82", false},  // cut short
    };
    for (const auto& [name, good] : names) {
        host::Error error;
        EXPECT_EQ(check_player_name(name, &error), good) << "'" << name << "': " << error.message;
    }
}

TEST(ServerRules, TicketsAreSignedTimedAndOfThisServer) {
    // libsodium must be initialised before its other functions are used. It returns 0 the first
    // time, 1 if that was done before, and a negative number on failure.
    ASSERT_GE(sodium_init(), 0);
    const TicketSigner signer(TicketSigner::fresh_seed());
    // A second signer with a seed of its own stands for another server, whose tickets must not be
    // accepted here.
    const TicketSigner other(TicketSigner::fresh_seed());
    const int64_t now = 1'800'000'000'000;
    const std::string ticket = signer.issue(now);
    Ticket read;
    host::Error error;
    ASSERT_TRUE(signer.check(ticket, now + 1000, &read, &error)) << error.message;
    EXPECT_EQ(read.issued_ms, now);
    EXPECT_EQ(read.nonce.size(), 32u);
    Ticket second;
    ASSERT_TRUE(signer.check(signer.issue(now), now, &second, &error));
    // Both tickets are issued for the same millisecond, so only the nonce tells them apart.
    // Without that difference, using one would use up the other.
    EXPECT_NE(second.nonce, read.nonce);
    EXPECT_FALSE(other.check(ticket, now, &read, &error));
    // One millisecond past the ticket's life, the first moment at which it must be refused.
    EXPECT_FALSE(signer.check(ticket, now + ticket_life_ms + 1, &read, &error));
    EXPECT_NE(error.message.find("expired"), std::string::npos);
    // A ticket whose time lies a minute ahead is refused although its signature is genuine.
    EXPECT_FALSE(signer.check(signer.issue(now + 60'000), now, &read, &error));
    // One letter more, then one letter fewer: a ticket of any other length must fail too.
    EXPECT_FALSE(signer.check(ticket + "A", now, &read, &error));
    EXPECT_FALSE(signer.check(ticket.substr(1), now, &read, &error));
}

TEST(ServerRules, ALiveRunBeganNearItsTicketAndEndedBeforeItWasSent) {
    Ticket ticket;
    ticket.issued_ms = 1'000'000;
    // Frame 1000's clock at the handheld's rate from a start at t.
    const auto verdict = [](double start, uint64_t frames) {
        // Only the first and the last read matter here. They stand at frame 100 and ten frames
        // before the end, so the start of the run has to be worked back from a read and is not
        // given directly.
        Verdict v;
        v.frames = frames;
        v.first_read = {100, static_cast<uint64_t>(start + 100 * 16.7137)};
        v.last_read = {frames - 10, static_cast<uint64_t>(start + static_cast<double>(frames - 10) * 16.7137)};
        return v;
    };
    // 68 s after the ticket. A run of 4000 frames begun at 1000500 has its last read near 1067188,
    // just before this; one of 8000 frames has it near 1134042, long after.
    const int64_t sent = 1'000'000 + 4000 * 17;
    EXPECT_TRUE(run_is_live(verdict(1'000'500, 4000), ticket, sent));
    EXPECT_TRUE(run_is_live(verdict(1'000'000 - 9'000, 4000), ticket, sent));
    // This run too is over before it was sent, so only its early start can rule it out. Together
    // with the line above it puts the allowed distance from the ticket between 9 and 11 s.
    EXPECT_FALSE(run_is_live(verdict(1'000'000 - 11'000, 4000), ticket, sent));
    EXPECT_FALSE(run_is_live(verdict(1'000'000 + 11'000, 4000), ticket, sent));
    EXPECT_FALSE(run_is_live(verdict(1'000'500, 8000), ticket, sent));  // ends after it was sent
}

TEST(ServerRules, TokenBucketLetsABurstThroughThenSaysWhenToCome) {
    RateLimit limit(1, 3);  // one a minute, three at once
    int retry = 0;
    for (int i = 0; i < 3; i++) EXPECT_TRUE(limit.take("192.0.2.1", &retry));
    EXPECT_FALSE(limit.take("192.0.2.1", &retry));
    // At one token a minute an empty bucket has its next one within 60 s, and the wait is never
    // given as 0.
    EXPECT_GE(retry, 1);
    EXPECT_LE(retry, 60);
    EXPECT_TRUE(limit.take("192.0.2.2", &retry));  // each address has its own
}

}  // namespace
