// The leaderboard through its HTTP API, on SQLite and on PostgreSQL: the
// scores stored are those the runs reached, each kind of bad input is
// refused with its status and stores nothing, and no run answered 201 is
// lost to a kill -9.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <memory>

#include "server_support.h"

namespace {

using namespace server_test;

// The static local is built on the first call, so a run of the SQLite tests alone never sets it
// up. From then on it is shared by the whole test process, and tests keep apart by taking a fresh
// database each.
Postgres& postgres() {
    static Postgres instance;
    return instance;
}

// Runs each TEST_P once per store. A test sees only db_, which it hands to Server as the place to
// store scores, so the test bodies hold no code for one store or the other.
class ServerApi : public ::testing::TestWithParam<std::string> {
protected:
    // GTEST_SKIP returns from here, and googletest then leaves the test body out, so no test runs
    // with an empty db_ when PostgreSQL is unavailable.
    void SetUp() override {
        if (GetParam() == "postgresql") {
            if (!postgres().unavailable().empty()) GTEST_SKIP() << postgres().unavailable();
            db_ = postgres().fresh_database();
        } else {
            db_ = dir_.file("scores.sqlite");
        }
    }
    std::string db_;
    // googletest builds a new fixture for each test, so each SQLite file starts out absent. A
    // Server local to the test body is destroyed before this directory is.
    TempDir dir_;
};

// Puts the store's name at the end of the test's name, as in
// Stores/ServerApi.TimesOutASlowClient/sqlite. googletest takes only letters, digits and
// underscores there, which a new store's name must keep to.
std::string name_of(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

// `query` includes its question mark. With no answer the result is a null json, and a body that
// does not parse gives a discarded value instead of an exception, so the caller's own expectations
// report the failure.
json scores_of(const Server& server, const std::string& query = "") {
    auto c = server.client();
    const auto res = c.Get(("/api/scores" + query).c_str());
    return res ? json::parse(res->body, nullptr, false) : json();
}

// Flights that flap every 35 frames `flaps` times, then fall and crash:
// a different run for every count, on the default, live clock.
std::string falling_flight(int flaps) {
    // One frame of A, then 35 frames a flap (B for one, nothing for 34), then 400 frames to fall:
    // 1 + 35 * flaps + 400 in all. So falling_flight(2) is 471 frames long and falling_flight(8)
    // is 681.
    std::string replay = "A\n";
    for (int i = 0; i < flaps; i++) replay += "B\n- *34\n";
    return replay + "- *400\n";
}

// The expected score comes from playing the same replay outside the server, so the server's own
// check is compared with a second source and not with itself.
TEST_P(ServerApi, StoresTheScoreEachRunReached) {
    Server server(db_);
    ASSERT_GT(server.port(), 0) << server.first_line() << server.log();
    std::vector<std::pair<std::string, int>> sent;
    for (int seed = 1; seed <= 4; seed++) {
        const std::string replay = live_random_replay(seed, 12000);
        const int expected = native_highscore(replay);
        const auto res = submit(server, {{"run", link_data(replay)}, {"name", "seed " + std::to_string(seed)}});
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 201) << res->body;
        const json body = json::parse(res->body);
        EXPECT_EQ(body["score"], expected) << "seed " << seed;
        // The id is kept with its score: the scores check the ranks below, and the first id
        // fetches its replay at the end.
        sent.emplace_back(body["id"], expected);
        // The same run again: the same entry.
        const auto again = submit(server, {{"run", link_data(replay)}, {"name", "again"}});
        ASSERT_TRUE(again);
        // 200 instead of 201 tells a run already stored from a new one. The other name makes no
        // second entry either, which the size of the list below confirms.
        EXPECT_EQ(again->status, 200);
        EXPECT_EQ(json::parse(again->body)["id"], body["id"]);
    }
    const json list = scores_of(server);
    ASSERT_EQ(list["scores"].size(), sent.size()) << list.dump();
    // Starts above any 16-bit score, so the first entry passes and each later one must not exceed
    // the one before it.
    int last = 1 << 30;
    for (const json& entry : list["scores"]) {
        EXPECT_LE(entry["score"].get<int>(), last);
        last = entry["score"];
        // A rank is one more than the number of runs with a strictly higher score, so equal scores
        // share a rank: 7, 5, 5, 2 rank 1, 2, 2, 4.
        EXPECT_EQ(
            entry["rank"].get<int>(),
            1 + static_cast<int>(std::count_if(sent.begin(), sent.end(), [&](auto& s) { return s.second > last; })));
        // None of these runs came with a ticket, so none may be marked live.
        EXPECT_FALSE(entry["live"].get<bool>());
        EXPECT_EQ(entry["submitted"].get<std::string>().size(), 24u);
    }
    // What is kept to watch is what was sent.
    auto c = server.client();
    const auto run = c.Get(("/api/runs/" + sent[0].first).c_str());
    ASSERT_TRUE(run);
    EXPECT_EQ(run->status, 200);
    // sent[0] came from seed 1, and the same seed and length must generate the same text again for
    // this comparison to hold.
    EXPECT_EQ(json::parse(run->body)["run"], link_data(live_random_replay(1, 12000)));
}

// A score written into the replay's text must have no effect: what counts is the score reached
// when the run is played.
TEST_P(ServerApi, HighscoreLineChangesNoScore) {
    Server server(db_);
    const std::string replay = falling_flight(12);
    const int expected = native_highscore(replay);
    // No line at all, then the lowest and the highest 16-bit value, neither of which may show up
    // as the score.
    for (const char* line : {"", "#! highscore=0\n", "#! highscore=65535\n"}) {
        const auto res = submit(server, {{"run", link_data(line + replay)}, {"name", "line"}});
        ASSERT_TRUE(res);
        // Each variant is answered 201 and not 200, so texts that differ only in this line count
        // as different runs.
        ASSERT_EQ(res->status, 201) << line << res->body;
        EXPECT_EQ(json::parse(res->body)["score"], expected) << line;
    }
}

// A replay whose clock reads `start` plus `step` ms a frame, on every frame.
std::string clocked(const std::string& replay, double start, double step) {
    // Writes one line for every frame, since a repeat count could carry only one clock value. "A"
    // and "- *3" with start 1000 and step 16.7 become A clock=1000, then - with clock=1016, 1033
    // and 1050. It expects plain key lines such as falling_flight() makes; the words of a comment
    // line would be taken for keys.
    std::string out;
    uint64_t frame = 0;
    for (const std::string& line : test_support::lines_of(replay)) {
        std::istringstream tokens(line);
        std::string keys;
        uint64_t count = 1;
        for (std::string token; tokens >> token;) {
            if (token[0] == '*')
                count = std::stoull(token.substr(1));
            else
                keys += token + " ";
        }
        // `frame` runs on across the lines while `i` starts again for each, so the clock does not
        // jump back where a new line begins.
        for (uint64_t i = 0; i < count; i++, frame++) {
            // The time is worked out from the frame number and cut to whole milliseconds only
            // here, so the fractions lost do not add up over a long run. start + step * frame must
            // not fall below zero, as a negative double has no defined conversion to uint64_t.
            out += keys + "clock=" + std::to_string(static_cast<uint64_t>(start + step * static_cast<double>(frame))) +
                   "\n";
        }
    }
    return out;
}

// Reads the issue time in milliseconds out of a ticket, without checking the signature. The time
// is the first 8 bytes, lowest byte first. The ticket must have at least 11 letters, all from the
// base64url alphabet.
int64_t ticket_time(const std::string& ticket) {
    std::string bytes;
    uint32_t bits = 0;
    int count = 0;
    // Eleven letters of 6 bits hold 66 bits: the 8 bytes wanted and 2 bits left over, which are
    // ignored.
    for (char c : ticket.substr(0, 11)) {
        const char* letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
        bits = (bits << 6) | static_cast<uint32_t>(std::strchr(letters, c) - letters);
        count += 6;
        // A byte is taken as soon as 8 bits are waiting. With "AQ" the letters are 0 and 16: after
        // the second, 12 bits wait, 16 >> 4 gives the byte 1, and 4 bits stay for the next. Older
        // bits shifted out at the top of `bits` have been used already.
        if (count >= 8) {
            bytes += static_cast<char>((bits >> (count - 8)) & 0xff);
            count -= 8;
        }
    }
    int64_t time = 0;
    // Goes from the last byte to the first because the lowest byte comes first in the ticket. The
    // cast to unsigned char keeps a byte above 127 from spreading its sign over the bytes above
    // it.
    for (int i = 7; i >= 0; i--) time = (time << 8) | static_cast<unsigned char>(bytes[static_cast<size_t>(i)]);
    return time;
}

// Gives an empty string when the server does not answer.
std::string fresh_ticket(const Server& server) {
    auto c = server.client();
    const auto res = c.Get("/api/ticket");
    return res ? json::parse(res->body)["ticket"].get<std::string>() : "";
}

TEST_P(ServerApi, TicketMarksALiveRunOnce) {
    Server server(db_);
    const std::string ticket = fresh_ticket(server);
    // Begun 9 s before the ticket's time at the handheld's rate, so that
    // its 8 s have ended before it is sent.
    const std::string replay = clocked(falling_flight(2), static_cast<double>(ticket_time(ticket) - 9000), 16.7);
    // The 471 frames at 16.7 ms last about 7.9 s, so the last frame reads about 1.1 s before the
    // ticket's time. The run therefore has ended by any moment at which it can be sent.
    const auto res = submit(server, {{"run", link_data(replay)}, {"name", "live"}, {"ticket", ticket}});
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 201) << res->body;
    EXPECT_TRUE(scores_of(server)["scores"][0]["live"].get<bool>());
    // A different run on purpose: the first one sent again would be met as a run already stored,
    // and the ticket's second use would not be what is tested.
    const std::string other = clocked(falling_flight(3), static_cast<double>(ticket_time(ticket) - 9000), 16.7);
    const auto reused = submit(server, {{"run", link_data(other)}, {"name", "live"}, {"ticket", ticket}});
    ASSERT_TRUE(reused);
    EXPECT_EQ(reused->status, 409) << reused->body;
    // A run with a used ticket is refused outright, not stored without its live mark.
    EXPECT_EQ(scores_of(server)["scores"].size(), 1u);
}

// One request to refuse: `what` names it when an expectation fails, and `status` is the answer it
// must get.
struct BadInput {
    const char* what;
    int status;
    // Text and not json, so that a case can be broken JSON or hold bytes that are no UTF-8.
    std::string body;  // as sent
};

// Taking a json parameter is what turns a braced list of pairs at the callers into an object.
// dump() throws on a string that is no UTF-8, so the case with such a name is written out by hand.
std::string body_of(const json& j) { return j.dump(); }

// `ticket` must be a fresh one from the server under test: the ticket cases are damaged copies of
// it, and the last case sends it whole with a run that does not fit it.
std::vector<BadInput> bad_inputs(const std::string& ticket) {
    // A run that could be stored, so a case that uses it can be refused only for the one thing
    // wrong beside it.
    const std::string good = link_data(falling_flight(4));
    const auto with = [&](const json& run, const json& name) { return body_of({{"run", run}, {"name", name}}); };
    const std::string broken_game =
        "touch=100,220\n-\ntouch=180,40\n-\nA\n-\n" + falling_flight(4);  // Glimby Size + 1, then A to the title
    // 70 MB of a single letter shrinks to so little that the body passes the 256 KB limit; the
    // refusal has to come while inflating, with 422 and not 413.
    const std::string bomb(70u << 20, '\n');
    // 33.4 ms is twice the usual 16.7 ms a frame, and 5.6 ms about a third of it. Over 50 frames
    // that makes 1670 ms and 280 ms, beyond the 1250 ms and below the 400 ms that the rules' tests
    // take as the bounds of normal play.
    const std::string slowed = clocked(falling_flight(8), 1e6, 33.4);
    const std::string fast_forward = clocked(falling_flight(8), 1e6, 5.6);
    const std::string frozen = clocked(falling_flight(8), 1e6, 0);
    // The 681 frames take only some 11,400 ms off the start, so the clock falls all the way
    // without reaching zero.
    const std::string backward = clocked(falling_flight(8), 1e9, -16.7);
    // A letter of the signature changed.
    std::string forged = ticket;
    // Whichever letter stands there, the other is put in, so the ticket is certain to change.
    forged[80] = forged[80] == 'A' ? 'B' : 'A';
    std::string retimed = ticket;
    // The first letter holds the upper six bits of the time's lowest byte, so the time moves by
    // 252 ms at most. The ticket is still fresh by its new time, and only the signature can give
    // the change away.
    retimed[0] = retimed[0] == 'A' ? 'B' : 'A';
    // In these cases 400 is for a request that is malformed, 413 for a body that is too big, and
    // 422 for a well-formed request whose run is not accepted. The ticket of the wrong size loses
    // four letters, which are three whole bytes, so what is left still decodes and only its length
    // is wrong.
    return {
        {"a body that is no JSON", 400, "{\"run\": "},
        {"a JSON array", 400, "[1, 2]"},
        {"no run", 400, body_of({{"name", "x"}})},
        {"a run that is a number", 400, with(5, "x")},
        {"an empty run", 400, with("", "x")},
        {"a run with a letter outside base64url", 400, with(good + "=", "x")},
        {"a run with a blank", 400, with("AB CD", "x")},
        {"no name", 400, body_of({{"run", good}})},
        {"a name that is a number", 400, with(good, 7)},
        {"an empty name", 400, with(good, "")},
        {"a name of blanks", 400, with(good, "   ")},
        {"a name of 17 characters", 400, with(good, "abcdefghijklmnopq")},
        {"a huge name", 400, with(good, std::string(100000, 'x'))},
        {"a name with a line feed", 400, with(good, "a\nb")},
        {"a name with an escape", 400, with(good, "\x1b[2Jx")},
        {"a name that turns text around", 400, with(good, "abc\u202edcb")},
        {"a name with a zero-width space", 400, with(good, "a\u200bb")},
        {"a name that is no UTF-8", 400, "{\"run\": \"" + good + "\", \"name\": \"a\xff\"}"},
        {"a forged score beside the run", 400, body_of({{"run", good}, {"name", "x"}, {"score", 9999}})},
        {"a forged rank beside the run", 400, body_of({{"run", good}, {"name", "x"}, {"live", true}})},
        {"a body over 256 KB", 413, with(std::string(300000, 'A'), "x")},
        {"DATA that is no DEFLATE", 422, with("AAAAAAAA", "x")},
        {"DATA cut short", 422, with(good.substr(0, good.size() / 2), "x")},
        {"DATA that inflates past the cap", 422, with(link_data(bomb), "x")},
        {"a replay with a bad token", 422, with(link_data("A\nfly\n"), "x")},
        {"a run over two hours", 422, with(link_data("A\n- *431000\n"), "x")},
        {"a run with no flight", 422, with(link_data("- *600\n"), "x")},
        {"a broken game", 422, with(link_data(broken_game), "x")},
        {"a frozen clock", 422, with(link_data(frozen), "x")},
        {"a clock that goes backward", 422, with(link_data(backward), "x")},
        {"a slowed clock", 422, with(link_data(slowed), "x")},
        {"a fast-forwarded clock", 422, with(link_data(fast_forward), "x")},
        {"a ticket that is a number", 400, body_of({{"run", good}, {"name", "x"}, {"ticket", 5}})},
        {"a ticket that is no base64url", 400, body_of({{"run", good}, {"name", "x"}, {"ticket", "!!!"}})},
        {"a ticket of the wrong size", 400, body_of({{"run", good}, {"name", "x"}, {"ticket", ticket.substr(4)}})},
        {"a forged ticket", 400, body_of({{"run", good}, {"name", "x"}, {"ticket", forged}})},
        {"a ticket with its time changed", 400, body_of({{"run", good}, {"name", "x"}, {"ticket", retimed}})},
        {"a ticket the run does not fit", 422, body_of({{"run", good}, {"name", "x"}, {"ticket", ticket}})},
    };
}

TEST_P(ServerApi, RefusesBadInputAndStoresNothing) {
    // The burst and rate are far above the number of requests sent here; with a small bucket the
    // later cases would be answered 429 before their input was looked at.
    Server server(db_, {"--burst", "1000", "--rate", "100000", "--timeout", "2"});
    const std::vector<BadInput> cases = bad_inputs(fresh_ticket(server));
    // Guards against a list that has shrunk, with which the loop would pass while testing little.
    ASSERT_GE(cases.size(), 30u);
    for (const BadInput& bad : cases) {
        // A new connection for each case, so none depends on the state in which the refusal before
        // it left the connection.
        auto c = server.client();
        const auto res = c.Post("/api/runs", bad.body, "application/json");
        ASSERT_TRUE(res) << bad.what;
        EXPECT_EQ(res->status, bad.status) << bad.what << ": " << res->body;
        // Parsed without exceptions, so an answer that is no JSON fails the next expectation and
        // prints its case.
        const json body = json::parse(res->body, nullptr, false);
        EXPECT_TRUE(body.is_object() && body.contains("error") && body["error"].is_string())
            << bad.what << ": " << res->body;
    }
    // The queries' bad input.
    const std::vector<std::pair<std::string, int>> queries = {
        {"/api/scores?limit=0", 400},   {"/api/scores?limit=101", 400}, {"/api/scores?limit=ten", 400},
        {"/api/scores?offset=-1", 400}, {"/api/runs/zzz", 404},         {"/api/runs/" + std::string(32, 'a'), 404},
        {"/api/nothing", 404},
    };
    for (const auto& [path, status] : queries) {
        auto c = server.client();
        const auto res = c.Get(path.c_str());
        ASSERT_TRUE(res) << path;
        EXPECT_EQ(res->status, status) << path << ": " << res->body;
    }
    EXPECT_EQ(scores_of(server)["scores"].size(), 0u);
    // One line in the log for each.
    server.wait_for_log_lines(cases.size() + queries.size());
    // Only lines that begin with the server's name and a status in the 400s are counted. All the
    // statuses expected above begin with 4, while the requests that succeeded, for the ticket and
    // the scores, do not count. The equality below catches a refusal logged twice as well as one
    // not logged.
    size_t refusals = 0;
    for (const std::string& line : test_support::lines_of(server.log())) {
        refusals += line.rfind("glimby-pixel-server: 4", 0) == 0;
    }
    EXPECT_EQ(refusals, cases.size() + queries.size()) << server.log();
}

// Uses a bare socket because an HTTP client would send the whole body it announces.
TEST_P(ServerApi, TimesOutASlowClient) {
    Server server(db_, {"--timeout", "1"});
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(server.port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Announces 1000 bytes of body and sends 8, so the server is left waiting for 992 that never
    // come.
    const std::string start = "POST /api/runs HTTP/1.1\r\nHost: x\r\nContent-Length: 1000\r\n\r\n{\"run\": ";
    ASSERT_EQ(::write(fd, start.data(), start.size()), static_cast<ssize_t>(start.size()));
    // The server gives up on the rest and closes the connection.
    char buffer[4096];
    ssize_t n = 0;
    // Reads past an error answer, if one is sent, and blocks until the connection ends.
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {}
    // 0 is an orderly close by the server; a reset connection would leave -1.
    EXPECT_EQ(n, 0);
    ::close(fd);
    EXPECT_EQ(scores_of(server)["scores"].size(), 0u);
}

TEST_P(ServerApi, LimitsSubmissionsPerAddress) {
    Server server(db_, {"--burst", "2", "--rate", "1"});
    for (int i = 0; i < 2; i++) {
        // i gives a different run each time, so both are new and answered 201. They use up the
        // burst of two, and at a rate of 1 the bucket does not refill before the third request.
        const auto res = submit(server, {{"run", link_data(falling_flight(i))}, {"name", "x"}});
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 201) << res->body;
    }
    // A forged X-Forwarded-For changes nothing without --trust-proxy.
    auto c = server.client();
    const auto res = c.Post("/api/runs", {{"X-Forwarded-For", "203.0.113.9"}},
                            json{{"run", link_data(falling_flight(5))}, {"name", "x"}}.dump(), "application/json");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 429) << res->body;
    // A wait of 0 would invite the client to come back at once and be refused again.
    EXPECT_GE(std::stoi(res->get_header_value("Retry-After")), 1);
    EXPECT_EQ(scores_of(server)["scores"].size(), 2u);
}

// Submits runs one after another until a worker playing one of them is
// caught and stopped; then that run stays in hand until the worker goes on.
// Returns the worker and the thread that waits for the run's answer.
std::pair<pid_t, std::thread> run_held_in_hand(const Server& server, std::atomic<int>* status) {
    // The 400000 idle frames keep a worker busy long enough to be caught. Each try has one flap
    // more, since a run sent before would be answered without being stored anew. The total stays
    // below max_run_frames for some 860 tries.
    for (int flaps = 0;; flaps++) {
        // 0 means no answer yet. It must be set before the thread starts, or the last try's status
        // would end the wait below at once.
        status->store(0);
        std::thread sender([&server, status, flaps] {
            const auto res =
                submit(server, {{"run", link_data(falling_flight(flaps) + "- *400000\n")}, {"name", "held"}});
            // -1 stands for no answer at all, so the wait ends even when the request fails.
            status->store(res ? res->status : -1);
        });
        pid_t worker = -1;
        while (status->load() == 0 && (worker = server.stop_a_worker()) < 0) std::this_thread::yield();
        // The caller must let the worker go on, or let the server kill it, and then join the
        // thread: destroying a thread that is still joinable ends the whole process. `server` and
        // `status` must outlive that thread, which uses both.
        if (worker > 0) return {worker, std::move(sender)};
        // The answer came before a worker could be stopped, so this try is over and the next run
        // is sent.
        sender.join();
    }
}

TEST_P(ServerApi, FullQueueSaysTryLater) {
    // With one worker and no places to wait, the held run takes up all the server can accept, and
    // the next submission has to be turned away.
    Server server(db_, {"--workers", "1", "--queue", "0"});
    std::atomic<int> first_status{0};
    auto [worker, first] = run_held_in_hand(server, &first_status);
    const auto res = submit(server, {{"run", link_data(falling_flight(3))}, {"name", "second"}});
    // Must come before the join: the sender waits for an answer that a stopped worker cannot give.
    Server::continue_worker(worker);
    first.join();
    EXPECT_EQ(first_status, 201);
    // Checked only after the join, because a failed ASSERT returns from the test and would destroy
    // a thread still joinable.
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 503) << res->body;
    EXPECT_EQ(res->get_header_value("Retry-After"), "1");
    EXPECT_EQ(scores_of(server)["scores"].size(), 1u);
}

// A worker that outlives its deadline, or runs out of memory, costs its run
// only: the server answers 422 and goes on.
TEST_P(ServerApi, AWorkerPastItsLimitsCostsItsRunOnly) {
    // One second a run and 64 MB a worker: the held run goes past the first limit, the big one
    // past the second.
    Server server(db_, {"--run-seconds", "1", "--run-memory", "64"});
    std::atomic<int> status{0};
    auto [worker, held] = run_held_in_hand(server, &status);
    held.join();  // the pool kills the stopped worker at its deadline
    EXPECT_EQ(status, 422);
    Server::continue_worker(worker);
    // Its line, which the server writes once the answer is sent.
    server.wait_for_log("the run took too long to check");

    // 60 MB of blank lines: more than the worker may hold (where memory is
    // bounded; the sanitizers' builds bound none, and the run has no flight).
    const auto big = submit(server, {{"run", link_data(std::string(60u << 20, '\n'))}, {"name", "big"}});
    ASSERT_TRUE(big);
    EXPECT_EQ(big->status, 422) << big->body;

    // Shows that runs are still checked and stored after both failures; the list below holds this
    // run alone.
    const auto good = submit(server, {{"run", link_data(falling_flight(3))}, {"name", "after"}});
    ASSERT_TRUE(good);
    EXPECT_EQ(good->status, 201) << good->body;
    EXPECT_EQ(scores_of(server)["scores"].size(), 1u);
}

// The order matters: the worker is held first, so that the signal is sure to arrive with a run
// unfinished.
TEST_P(ServerApi, SigtermFinishesTheRunsInHand) {
    Server server(db_);
    std::atomic<int> status{0};
    auto [worker, first] = run_held_in_hand(server, &status);
    ::kill(server.pid(), SIGTERM);
    // The worker goes on only once the server has said that it is shutting down; otherwise the run
    // might finish before the signal took effect.
    server.wait_for_log("finishing the runs in hand");
    Server::continue_worker(worker);
    // SIGTERM was sent above, so stop() gets 0 in place of a signal. The expected 0 is a normal
    // exit.
    EXPECT_EQ(server.stop(0), 0) << server.log();
    first.join();
    EXPECT_EQ(status, 201);
    // A second process on the same store can know the run only if the first one saved it before it
    // ended.
    Server again(db_);
    EXPECT_EQ(scores_of(again)["scores"].size(), 1u);
}

// Eight threads send 48 different runs, and the server is killed once 24 are answered 201. Each id
// answered by then, or just after, must be found by a new server on the same store.
TEST_P(ServerApi, KillNineLosesNoRunAnswered201) {
    constexpr int runs = 48;
    constexpr int at_once = 8;
    // Held by pointer so that a new server can take the place of the killed one. The high limits
    // keep 429 from thinning out the load.
    auto server = std::make_unique<Server>(db_, std::vector<std::string>{"--burst", "1000", "--rate", "100000"});
    std::mutex mutex;
    std::vector<std::string> stored;
    std::atomic<int> next{0};
    std::atomic<bool> killed{false};
    // Copied once so that the threads need nothing from the server object while it is being
    // stopped.
    const int port = server->port();
    std::vector<std::thread> senders;
    for (int t = 0; t < at_once; t++) {
        senders.emplace_back([&] {
            // The atomic counter gives each number to one thread only, so no run is sent twice.
            for (int i; (i = next++) < runs;) {
                httplib::Client c("127.0.0.1", port);
                // A long wait, so that a slow check on a busy machine is not taken for a lost
                // answer.
                c.set_read_timeout(600, 0);
                const auto res =
                    c.Post("/api/runs", json{{"run", link_data(falling_flight(i))}, {"name", "load"}}.dump(),
                           "application/json");
                // Once the server is dead the remaining requests get no answer and are passed
                // over. Such a run may be stored or not; only a 201 is a promise.
                if (res && res->status == 201) {
                    std::lock_guard lock(mutex);
                    stored.push_back(json::parse(res->body)["id"]);
                }
            }
        });
    }
    // Half way through, the server dies at once.
    for (;;) {
        {
            std::lock_guard lock(mutex);
            // The lock is held for the look alone and let go before the sleep, so the senders can
            // add their ids.
            if (stored.size() >= runs / 2) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // 128 plus the signal's number, as a shell reports it: 137 for SIGKILL. It shows that the
    // server died of the signal and did not close down by itself.
    EXPECT_EQ(server->stop(SIGKILL), 128 + SIGKILL);
    killed = true;
    // After the joins no thread writes to `stored`, so it is read below without the lock.
    for (std::thread& t : senders) t.join();
    server = std::make_unique<Server>(db_);
    for (const std::string& id : stored) {
        auto c = server->client();
        const auto res = c.Get(("/api/runs/" + id).c_str());
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200) << id;
    }
}

TEST_P(ServerApi, ServesThePageAndSaysWhereItListens) {
    Server server(db_);
    EXPECT_EQ(server.first_line(), "listening on http://127.0.0.1:" + std::to_string(server.port()) + "/");
    auto c = server.client();
    const auto page = c.Get("/");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("Glimby Pixel"), std::string::npos);
    const auto health = c.Get("/healthz");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
}

INSTANTIATE_TEST_SUITE_P(Stores, ServerApi, ::testing::Values("sqlite", "postgresql"), name_of);

// Several processes on one PostgreSQL share one table and one ticket key.
TEST(ServerPostgres, ProcessesShareTheTable) {
    // Skips by itself because it is a plain TEST and does not go through the fixture's SetUp.
    if (!postgres().unavailable().empty()) GTEST_SKIP() << postgres().unavailable();
    const std::string db = postgres().fresh_database();
    Server one(db);
    Server two(db);
    // The ticket is signed by one process and used at the other, which accepts it only if both
    // check with the same key.
    const std::string ticket = fresh_ticket(one);
    const std::string replay = clocked(falling_flight(2), static_cast<double>(ticket_time(ticket) - 9000), 16.7);
    const auto res = submit(two, {{"run", link_data(replay)}, {"name", "shared"}, {"ticket", ticket}});
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 201) << res->body;
    EXPECT_EQ(scores_of(one)["scores"].size(), 1u);
    // A different run with the spent ticket, now sent to the process that issued it. The test asks
    // only that it is not stored as a new run and leaves the status open.
    const auto again = submit(one, {{"run", link_data(falling_flight(5))}, {"name", "shared"}, {"ticket", ticket}});
    ASSERT_TRUE(again);
    EXPECT_NE(again->status, 201);
}

}  // namespace

namespace {

// glimby-pixel --submit: a file, a link, a refused run and a server that is
// gone, each with its status and what it prints.
TEST(ServerSubmit, SendsARunAndPrintsItsRankAndLink) {
    // Runs the player's program against a live server and checks its exit status: 0 for a run that
    // was stored or had been sent before, 1 when the server refuses or is gone, 2 for a bad replay
    // or bad options.
    TempDir dir;
    Server server(dir.file("scores.sqlite"));
    const std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/";
    const std::string replay = falling_flight(6);
    test_support::write_file(dir.file("run.replay"), replay);
    const auto submitted = test_support::run_binary(
        {"--submit", url, "--name", "from the shell", dir.file("run.replay")}, dir, dir.file("out"));
    EXPECT_EQ(submitted.status, 0) << submitted.error_output;
    const std::vector<std::string> said = test_support::lines_of(test_support::read_file(dir.file("out")));
    ASSERT_EQ(said.size(), 2u);
    EXPECT_EQ(said[0], "rank 1 with a score of " + std::to_string(native_highscore(replay)));
    // The link holds the whole run after the #, so it can be given back to --submit below in place
    // of a file.
    EXPECT_EQ(said[1], url + "index.html#run=" + link_data(replay));
    const json list = scores_of(server);
    ASSERT_EQ(list["scores"].size(), 1u);
    EXPECT_EQ(list["scores"][0]["name"], "from the shell");

    // The same run as a link: stored before.
    const auto again = test_support::run_binary({"--submit", url, said[1]}, dir, dir.file("out"));
    EXPECT_EQ(again.status, 0) << again.error_output;
    EXPECT_NE(test_support::read_file(dir.file("out")).find("(sent before)"), std::string::npos);

    // 601 frames that all read the same time, so the replay is well formed and only the server's
    // clock rule stands against it.
    test_support::write_file(dir.file("frozen.replay"), "A clock=5\n- clock=5 *600\n");
    const auto refused = test_support::run_binary({"--submit", url, dir.file("frozen.replay")}, dir);
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.error_output.find("the server refused the run: the clock stands still"), std::string::npos)
        << refused.error_output;

    test_support::write_file(dir.file("bad.replay"), "A\nfly\n");
    const auto bad = test_support::run_binary({"--submit", url, dir.file("bad.replay")}, dir);
    EXPECT_EQ(bad.status, 2);
    // The message names the file and its second line, where the bad token is, so the program finds
    // the mistake in the file itself.
    EXPECT_NE(bad.error_output.find("bad.replay:2:"), std::string::npos) << bad.error_output;

    // The same file was accepted before, so the failure that follows can come only from the
    // missing server.
    server.stop(SIGTERM);
    const auto gone = test_support::run_binary({"--submit", url, dir.file("run.replay")}, dir);
    EXPECT_EQ(gone.status, 1);
    EXPECT_NE(gone.error_output.find("cannot be reached"), std::string::npos) << gone.error_output;
    // --name without --submit, and --submit together with --headless, are refused as bad options.
    EXPECT_EQ(test_support::run_binary({"--name", "x"}, dir).status, 2);
    EXPECT_EQ(test_support::run_binary({"--submit", url, "--headless"}, dir).status, 2);
}

}  // namespace
