/*
 * Turns the command line into a ServerOptions, starting from the defaults the caller's struct
 * already holds. One pass over argv handles the two flags without a value first, then takes the
 * remaining options in pairs of name and value. Numbers go through one range-checked parser, and
 * the listen address is split before its port goes there too. The first bad option stops the pass
 * with a message, and the needed options are checked once the pass is done.
 */
#include "host/server/server_options.h"

#include <charconv>
#include <cstring>
#include <string_view>

#include "host/common/files/report.h"

namespace host::server {

namespace {

// The whole text has to be a number in low..high: "12x" fails because parsing stops before the
// end, and an empty text fails outright. On failure *out keeps its value. Both bounds and *out
// must share one type, hence the 1u at the unsigned callers.
template <typename Number>
bool number(std::string_view text, Number low, Number high, Number* out) {
    Number value{};
    const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (problem != std::errc() || end != text.data() + text.size() || value < low || value > high) {
        return false;
    }
    *out = value;
    return true;
}

// Splits at the last colon, so "[::1]:8080" gives host "::1" and port 8080; ":8080" is refused for
// its empty host.
bool listen_address(std::string_view text, ServerOptions* out) {
    const size_t colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0) {
        return false;
    }
    std::string_view host = text.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    out->host = std::string(host);
    return number(text.substr(colon + 1), 0, 65535, &out->port);
}

}  // namespace

const char* server_usage() {
    return "usage: glimby-pixel-server --site DIR --db DB --listen HOST:PORT [options]\n"
           "  --site DIR          the built page (build-web/site), served at /\n"
           "  --db DB             a SQLite file, or postgresql://... shared by several servers\n"
           "  --listen HOST:PORT  where to listen; port 0 picks a free one\n"
           "  --workers N         runs checked at once (default: one a processor)\n"
           "  --queue N           runs waiting for a worker before 503 (default: four a worker)\n"
           "  --rate N            submissions an address may make a minute (default 6)\n"
           "  --burst N           ... and at once (default 10)\n"
           "  --timeout S         seconds a client may stay silent mid-request (default 10)\n"
           "  --run-seconds S     processor time one run's check may take (default 60)\n"
           "  --run-memory MB     memory one run's check may take (default 512)\n"
           "  --trust-proxy       take the client's address from X-Forwarded-For (behind a proxy)\n"
           "  --help\n";
}

bool parse_server_options(int argc, char** argv, ServerOptions* out, bool* help, Error* error) {
    *help = false;
    bool listen_given = false;
    for (int i = 1; i < argc; i++) {
        const std::string_view option = argv[i];
        // Returns at once, so --help works without the needed options.
        if (option == "--help") {
            *help = true;
            return true;
        }
        if (option == "--trust-proxy") {
            out->trust_proxy = true;
            continue;
        }
        // From here on an option needs a value. An unknown option in last place ends up here too,
        // hence the two causes in the message.
        if (i + 1 >= argc) {
            error->message = std::string(option) + ": unknown option, or its value is missing";
            return false;
        }
        const std::string_view value = argv[++i];
        bool good = true;
        if (option == "--site") {
            out->site = value;
        } else if (option == "--db") {
            out->db = value;
        } else if (option == "--listen") {
            good = listen_address(value, out);
            // A flag of its own, since port 0 is a valid request and can't mark a missing
            // --listen.
            listen_given = good;
        } else if (option == "--workers") {
            good = number(value, 1u, 1024u, &out->workers);
        } else if (option == "--queue") {
            // 0 is a real choice, no waiting runs, and differs from the default -1, which lets the
            // caller work out the size.
            good = number(value, 0, 65536, &out->queue);
        } else if (option == "--rate") {
            // Parsed as a whole number, then widened to the double that the options hold.
            unsigned rate = 0;
            good = number(value, 1u, 1000000u, &rate);
            out->rate = rate;
        } else if (option == "--burst") {
            unsigned burst = 0;
            good = number(value, 1u, 1000000u, &burst);
            out->burst = burst;
        } else if (option == "--timeout") {
            good = number(value, 1u, 3600u, &out->timeout);
        } else if (option == "--run-seconds") {
            good = number(value, 1u, 3600u, &out->run_seconds);
        } else if (option == "--run-memory") {
            good = number(value, 64u, 65536u, &out->run_memory_mb);
        } else {
            error->message = std::string(option) + ": unknown option";
            return false;
        }
        if (!good) {
            error->message = std::string(option) + ": bad value " + host::shown_token(value);
            return false;
        }
    }
    // An empty value counts as missing: --db "" passes the loop and is refused here.
    if (out->site.empty() || out->db.empty() || !listen_given) {
        error->message = "--site, --db and --listen are needed";
        return false;
    }
    return true;
}

}  // namespace host::server
