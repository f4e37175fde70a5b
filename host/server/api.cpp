/*
 * Answers the leaderboard's HTTP requests by passing them to the store, the worker pool, the rate
 * limit and the ticket signer that Services points to. A submission passes the rate limit, the
 * checks of its fields and ticket, the replay by a worker, the ranking verdict and the store in
 * that order, and the first stage to fail answers through refuse and ends it. Handlers that use
 * the store run inside guarded, which turns a StoreError into a 503. They hold copies of Services
 * but not of what it points to, so those objects must outlive the server's requests.
 */
#include "host/server/api.h"

#include <chrono>
#include <ctime>

#include <nlohmann/json.hpp>

#include "host/server/player_name.h"
#include "host/server/server_log.h"

namespace host::server {

namespace {

using nlohmann::json;

// Both the ceiling and the default of limit; the refusal text in scores repeats the number and
// must change with it.
constexpr uint64_t max_scores_page = 100;

// Wall-clock time and not a steady clock, because it is stored, shown as a date and compared with
// ticket times.
int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// UTC with milliseconds: 1500 becomes 1970-01-01T00:00:01.500Z. gmtime_r fills the caller's
// struct, so concurrent requests share no buffer.
std::string iso_time(int64_t ms) {
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[80];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1,
                  utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(ms % 1000));
    return text;
}

void answer(httplib::Response& res, int status, const json& body) {
    res.status = status;
    res.set_header("Cache-Control", "no-store");
    // A page served elsewhere may use this server (its Scores setting).
    res.set_header("Access-Control-Allow-Origin", "*");
    res.set_content(body.dump(), "application/json");
}

// Where the request came from: the peer, or behind a proxy we were told to
// trust, the address it last added to X-Forwarded-For.
std::string client_address(const httplib::Request& req, bool trust_proxy) {
    // The last entry is the one the nearest proxy appended; those before it came with the request.
    // "a, b" gives "b", and a last entry of blanks alone falls through to the peer's address.
    if (trust_proxy && req.has_header("X-Forwarded-For")) {
        std::string chain = req.get_header_value("X-Forwarded-For");
        const size_t comma = chain.rfind(',');
        std::string last = comma == std::string::npos ? chain : chain.substr(comma + 1);
        const size_t begin = last.find_first_not_of(' ');
        const size_t end = last.find_last_not_of(' ');
        if (begin != std::string::npos) {
            return last.substr(begin, end - begin + 1);
        }
    }
    return req.remote_addr;
}

// Set once, when the routes are installed.
bool trust_proxy_header = false;

// An error answer, and its one line in the log.
void refuse(const httplib::Request& req, httplib::Response& res, int status, const std::string& why) {
    answer(res, status, {{"error", why}});
    log_line(std::to_string(status) + " " + req.method + " " + req.path + " from " +
             client_address(req, trust_proxy_header) + ": " + why);
}

// Leaves out the replay data, which only one_run adds, so that a page of scores stays small.
json entry_json(const StoredRun& run, uint64_t rank) {
    return {{"rank", rank},
            {"name", run.name},
            {"score", run.score},
            {"frames", run.frames},
            {"id", run.id},
            {"live", run.live},
            {"submitted", iso_time(run.submitted_ms)}};
}

// Upper-case hex digits do not match. Anything else is turned away before the store is asked.
bool is_run_id(const std::string& id) {
    return id.size() == 32 && id.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// A query parameter as a number in [low, high], or the default when absent.
bool query_number(const httplib::Request& req, const char* key, uint64_t low, uint64_t high, uint64_t fallback,
                  uint64_t* out) {
    if (!req.has_param(key)) {
        *out = fallback;
        return true;
    }
    const std::string text = req.get_param_value(key);
    // Ten digits at most keep stoull from overflowing, so it cannot throw. A parameter that is
    // present but empty is refused and does not get the default.
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    *out = std::stoull(text);
    // *out is already written when the range check fails, so callers must not use it after false.
    return *out >= low && *out <= high;
}

void submit(const Services& services, const httplib::Request& req, httplib::Response& res) {
    // Taken before the replay, so that time spent with a worker does not count against the ticket
    // or the live check.
    const int64_t received = now_ms();
    int retry_after = 0;
    // Comes before any parsing, so a malformed submission costs a token too.
    if (!services.rate_limit->take(client_address(req, services.trust_proxy), &retry_after)) {
        res.set_header("Retry-After", std::to_string(retry_after));
        refuse(req, res, 429,
               "too many submissions from this address: try again in " + std::to_string(retry_after) + " s");
        return;
    }
    // The false makes a syntax error come back as a discarded value and not as an exception;
    // guarded catches StoreError alone.
    const json body = json::parse(req.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) {
        refuse(req, res, 400, "the body is not a JSON object");
        return;
    }
    // Refusing unknown fields makes a misspelt "ticket" an error; otherwise the run would quietly
    // be stored as not live.
    for (const auto& [key, value] : body.items()) {
        if (key != "run" && key != "name" && key != "ticket") {
            refuse(req, res, 400, "unknown field \"" + key + "\"");
            return;
        }
    }
    // contains must come first here and in the checks below: body is const, and operator[] on a
    // const json may not be given a missing key.
    if (!body.contains("run") || !body["run"].is_string() || body["run"].get_ref<const std::string&>().empty()) {
        refuse(req, res, 400, "\"run\" must be the share link's DATA");
        return;
    }
    const std::string& data = body["run"].get_ref<const std::string&>();
    // The padding sign "=" is outside this alphabet too, so padded data is refused.
    if (data.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_") !=
        std::string::npos) {
        refuse(req, res, 400, "\"run\" holds a letter outside base64url");
        return;
    }
    if (!body.contains("name") || !body["name"].is_string()) {
        refuse(req, res, 400, "\"name\" must be a string");
        return;
    }
    const std::string& name = body["name"].get_ref<const std::string&>();
    Error problem;
    if (!check_player_name(name, &problem)) {
        refuse(req, res, 400, problem.message);
        return;
    }
    Ticket ticket;
    const bool has_ticket = body.contains("ticket");
    if (has_ticket) {
        if (!body["ticket"].is_string()) {
            refuse(req, res, 400, "\"ticket\" must be a string");
            return;
        }
        // Checked before the replay, so a bad ticket takes no worker. Whether it was used before
        // is found out only when the store adds the run.
        if (!services.tickets->check(body["ticket"].get<std::string>(), received, &ticket, &problem)) {
            refuse(req, res, 400, problem.message);
            return;
        }
    }

    Verdict verdict;
    // A full pool is a passing state and gets a 503 with Retry-After; a failed replay is the run's
    // own fault and gets a 422. Only played goes on to the verdict.
    switch (services.pool->verify(data, &verdict, &problem)) {
        case WorkerPool::Outcome::full:
            res.set_header("Retry-After", "1");
            refuse(req, res, 503, "every worker is busy: try again in a second");
            return;
        case WorkerPool::Outcome::failed: refuse(req, res, 422, problem.message); return;
        case WorkerPool::Outcome::played: break;
    }
    if (!verdict.ranks) {
        refuse(req, res, 422, verdict.refusal);
        return;
    }
    // Starts as not live. The submission time is read anew, after the replay, and so is not the
    // same as received.
    StoredRun run{verdict.id, name, verdict.score, verdict.frames, false, now_ms(), data};
    if (has_ticket) {
        // A run sent with a ticket that does not fit it is refused outright, not stored as an
        // ordinary run; only one sent without a ticket is kept with live false.
        if (!run_is_live(verdict, ticket, received)) {
            refuse(req, res, 422, "the run did not begin when its ticket was given, or ended after it was sent");
            return;
        }
        run.live = true;
    }
    switch (services.store->add(run, has_ticket ? ticket.nonce : std::string())) {
        case Store::Added::ticket_used: refuse(req, res, 409, "the ticket has been used"); return;
        case Store::Added::existed: {
            // Answers with the stored run's score and status 200, so sending a run again is
            // harmless. Should the lookup find nothing, the run just replayed stands in.
            const std::optional<StoredRun> stored = services.store->run(run.id);
            const StoredRun& known = stored ? *stored : run;
            answer(res, 200,
                   {{"id", known.id}, {"score", known.score}, {"rank", services.store->rank_of(known.score)}});
            return;
        }
        case Store::Added::added:
            answer(res, 201, {{"id", run.id}, {"score", run.score}, {"rank", services.store->rank_of(run.score)}});
            return;
    }
}

void scores(const Services& services, const httplib::Request& req, httplib::Response& res) {
    uint64_t limit = 0;
    uint64_t offset = 0;
    if (!query_number(req, "limit", 1, max_scores_page, max_scores_page, &limit)) {
        refuse(req, res, 400, "limit must be a number from 1 to 100");
        return;
    }
    if (!query_number(req, "offset", 0, 1000000000, 0, &offset)) {
        refuse(req, res, 400, "offset must be a number from 0 to 1000000000");
        return;
    }
    // An explicit array, so that a page without runs is sent as [] and not as null.
    json list = json::array();
    for (const RankedRun& ranked : services.store->scores(limit, offset)) {
        list.push_back(entry_json(ranked.run, ranked.rank));
    }
    answer(res, 200, {{"scores", list}});
}

void one_run(const Services& services, const httplib::Request& req, httplib::Response& res) {
    // The route's capture also matches an empty id, which is_run_id then turns into a 404.
    const std::string id = req.matches[1];
    if (!is_run_id(id)) {
        refuse(req, res, 404, "no such run");
        return;
    }
    const std::optional<StoredRun> run = services.store->run(id);
    if (!run) {
        refuse(req, res, 404, "no such run");
        return;
    }
    json body = entry_json(*run, services.store->rank_of(run->score));
    body["run"] = run->data;
    answer(res, 200, body);
}

// Catches what the store throws, so that a database that went away costs a
// 503 and not the connection.
template <typename Handler>
httplib::Server::Handler guarded(const Services& services, Handler handler) {
    // Captures by value, because the returned handler is called long after install_api has
    // returned.
    return [services, handler](const httplib::Request& req, httplib::Response& res) {
        try {
            handler(services, req, res);
        } catch (const StoreError& failure) {
            // The store's own message goes to the log only; the client gets a general one.
            log_line(failure.what());
            res.set_header("Retry-After", "5");
            refuse(req, res, 503, "the scores cannot be reached just now");
        }
    };
}

}  // namespace

void install_api(httplib::Server* server, const Services& services) {
    // The library answers a larger body with a 413 before submit runs; the error handler below
    // words it.
    server->set_payload_max_length(max_body_bytes);
    server->Post("/api/runs", guarded(services, submit));
    server->Get("/api/scores", guarded(services, scores));
    server->Get(R"(/api/runs/([^/]*))", guarded(services, one_run));
    // Browsers send this preflight before a cross-origin POST of JSON. It bypasses answer, having
    // no body, and so sets the origin header itself. 86400 seconds let the browser remember it for
    // a day.
    server->Options(R"(/api/.*)", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Access-Control-Allow-Origin", "*");
        res.set_header("Access-Control-Allow-Methods", "GET, POST");
        res.set_header("Access-Control-Allow-Headers", "Content-Type");
        res.set_header("Access-Control-Max-Age", "86400");
        res.status = 204;
    });
    // Needs only the signer and not the store, so it is not wrapped in guarded.
    server->Get("/api/ticket", [services](const httplib::Request&, httplib::Response& res) {
        answer(res, 200, {{"ticket", services.tickets->issue(now_ms())}});
    });
    server->Get("/healthz",
                guarded(services, [](const Services& s, const httplib::Request& req, httplib::Response& res) {
                    if (s.store->healthy()) {
                        answer(res, 200, {{"ok", true}, {"runs_in_hand", s.pool->in_hand()}});
                    } else {
                        refuse(req, res, 503, "the scores cannot be reached");
                    }
                }));
    // The statuses the HTTP library sets itself (a body too large, a
    // request it cannot read, an address with nothing there) get an error
    // body of ours too.
    server->set_error_handler(
        httplib::Server::HandlerWithResponse([](const httplib::Request& req, httplib::Response& res) {
            // A body means that refuse has already answered and logged. Without this test a "no
            // such run" would become "nothing here" and be logged twice.
            if (!res.body.empty()) {
                return httplib::Server::HandlerResponse::Unhandled;
            }
            const char* why = res.status == 413   ? "the body is larger than 256 KB"
                              : res.status == 404 ? "nothing here"
                              : res.status == 405 ? "not allowed here"
                                                  : "the request cannot be read";
            refuse(req, res, res.status, why);
            return httplib::Server::HandlerResponse::Handled;
        }));
    // refuse reads this without a lock while requests are handled, so install_api must return
    // before the server starts to listen.
    trust_proxy_header = services.trust_proxy;
}

}  // namespace host::server
