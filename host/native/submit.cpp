/*
 * Sends one run to a leaderboard server over HTTP and prints its rank and a link to watch it.
 * submit_run first settles what can be settled locally, the address, which run and its data, and
 * returns 2 when one of these fails. Only then does it connect, and failures from there on return
 * 1.
 */
#include "host/native/submit.h"

#include <httplib.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "host/common/files/files.h"
#include "host/common/files/report.h"
#include "host/common/replay/runs_folder.h"
#include "host/common/replay/share_link.h"

namespace host {

namespace {

using nlohmann::json;

// The run's DATA: a link's (what follows "#run=" up to the page's options),
// or a file's, checked as --replay checks it.
bool run_data(const std::string& argument, std::string* data, Error* error) {
    std::string link = argument;
    if (!is_share_link(argument)) {
        Error problem;
        // A file is turned into a link here, so both kinds of argument go through the same cut
        // below.
        if (!share_link_of_file(argument, &link, &problem)) {
            *error = Error{problem.message, true};
            return false;
        }
    } else {
        std::string text;
        Error problem;
        // The decoded text is dropped: decoding only proves the link good, and what is sent is the
        // link's own data.
        if (!decode_share_link(argument, &text, &problem)) {
            *error = Error{share_link_name(argument) + ": " + problem.message, true};
            return false;
        }
    }
    // The 5 is the length of "#run=": "page#run=AB&t=3" gives "AB". Without the marker the whole
    // argument is taken as data, up to the first '&' if there is one.
    const size_t mark = link.find("#run=");
    *data = mark == std::string::npos ? link : link.substr(mark + 5);
    *data = data->substr(0, data->find('&'));
    return true;
}

std::string login_name() {
    const passwd* user = ::getpwuid(::getuid());
    // getpwuid gives null for a user id without an entry.
    std::string name = user != nullptr ? user->pw_name : "player";
    return name.substr(0, 16);
}

// "http(s)://HOST[:PORT]" and the path of the page under it, with a "/"
// at its end; false for an address of another kind.
bool split_address(const std::string& address, std::string* origin, std::string* path) {
    const size_t scheme = address.find("://");
    if (scheme == std::string::npos ||
        (address.compare(0, scheme, "http") != 0 && address.compare(0, scheme, "https") != 0)) {
        return false;
    }
    const size_t slash = address.find('/', scheme + 3);
    *origin = address.substr(0, slash);
    *path = slash == std::string::npos ? "/" : address.substr(slash);
    *path = path->substr(0, path->find_first_of("?#"));
    if (path->back() != '/') {
        *path = path->substr(0, path->rfind('/') + 1);
    }
    return origin->size() > scheme + 3;
}

}  // namespace

int submit_run(const SubmitRequest& request) {
    std::string origin, path;
    if (!split_address(request.server, &origin, &path)) {
        report("--submit: " + shown(request.server) + " is no http:// or https:// address");
        return 2;
    }
    std::string run = request.run;
    if (run.empty()) {
        const std::string dir = data_directory();
        if (dir.empty()) {
            report("--submit: no data directory ($XDG_DATA_HOME or $HOME) to find the best run in");
            return 2;
        }
        run = RunsFolder(dir).best_path();
        struct stat st;
        // Only a missing file is said here; another failure is left for run_data to report.
        if (::stat(run.c_str(), &st) != 0 && errno == ENOENT) {
            report("--submit: no best run kept yet (" + shown(run) + ")");
            return 2;
        }
    }
    std::string data;
    Error error;
    if (!run_data(run, &data, &error)) {
        report(error);
        return 2;
    }
    const json body = {{"run", data}, {"name", request.name.empty() ? login_name() : request.name}};
    httplib::Client client(origin);
    client.set_connection_timeout(10, 0);
    // The server plays the run before it answers.
    client.set_read_timeout(300, 0);
    const httplib::Result answer = client.Post((path + "api/runs").c_str(), body.dump(), "application/json");
    if (!answer) {
        report("--submit: " + shown(origin) + " cannot be reached: " + httplib::to_string(answer.error()));
        return 1;
    }
    // With false as the last argument a malformed body throws nothing; it gives a discarded value,
    // which fails the is_object checks below.
    const json reply = json::parse(answer->body, nullptr, false);
    if (answer->status != 200 && answer->status != 201) {
        const std::string why = reply.is_object() && reply.contains("error") && reply["error"].is_string()
                                    ? reply["error"].get<std::string>()
                                    : "status " + std::to_string(answer->status);
        report("--submit: the server refused the run: " + why);
        return 1;
    }
    // contains comes before each [], since looking up an absent key in a const json is undefined,
    // and the type checks keep get from converting something else.
    if (!reply.is_object() || !reply.contains("rank") || !reply["rank"].is_number_unsigned() ||
        !reply.contains("score") || !reply["score"].is_number_unsigned()) {
        report("--submit: the server's answer is not a leaderboard's");
        return 1;
    }
    std::printf("rank %llu with a score of %llu%s\n%s%sindex.html#run=%s\n",
                static_cast<unsigned long long>(reply["rank"].get<uint64_t>()),
                static_cast<unsigned long long>(reply["score"].get<uint64_t>()),
                answer->status == 200 ? " (sent before)" : "", origin.c_str(), path.c_str(), data.c_str());
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace host

// What the program finds in the module.
extern "C" const host::SubmitEntry glimby_submit_entry = {host::submit_run};
