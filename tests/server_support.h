// A real leaderboard server for the tests: glimby-pixel-server started on
// 127.0.0.1 on a port the system picks, on a SQLite file of its own or on a
// PostgreSQL started for the test from Debian's package, in a temporary
// directory, as an unprivileged user.
#pragma once

#include <httplib.h>
#include <pwd.h>
#include <zlib.h>

#include <nlohmann/json.hpp>

#include "test_support.h"

namespace server_test {

using nlohmann::json;
using test_support::TempDir;

// The share link's DATA of a replay text: raw DEFLATE, base64url without
// padding.
inline std::string link_data(const std::string& text) {
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    std::string packed(deflateBound(&z, text.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(packed.data());
    z.avail_out = static_cast<uInt>(packed.size());
    deflate(&z, Z_FINISH);
    packed.resize(z.total_out);
    deflateEnd(&z);
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    for (unsigned char byte : packed) {
        bits = (bits << 8) | byte;
        count += 8;
        while (count >= 6) {
            out += letters[(bits >> (count - 6)) & 63];
            count -= 6;
        }
    }
    if (count > 0) out += letters[(bits << (6 - count)) & 63];
    return out;
}

// Runs a shell command, its standard output as text.
inline std::string command_output(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[65536];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

inline std::string shell_quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// tools/random_replay.py's replay of that seed, with the clock of every
// frame its default, k * 1000 / 60: a live clock.
inline std::string live_random_replay(int seed, int frames) {
    std::string text =
        command_output("python3 " + shell_quoted(std::string(GLIMBY_SOURCE_DIR) + "/tools/random_replay.py") + " " +
                       std::to_string(seed) + " " + std::to_string(frames));
    std::string out;
    for (const std::string& line : test_support::lines_of(text)) {
        std::string kept;
        std::istringstream tokens(line);
        for (std::string token; tokens >> token;) {
            if (token.rfind("clock=", 0) != 0) kept += (kept.empty() ? "" : " ") + token;
        }
        if (!kept.empty()) out += kept + "\n";
    }
    return out;
}

// The highscore a fresh card holds after the native program played the
// replay headless: by the game's own rule the highest score of a flight
// that crashed in an intact game (0 when none beat 0).
inline int native_highscore(const std::string& replay) {
    TempDir dir;
    test_support::write_file(dir.file("run.replay"), replay);
    const std::string card = dir.file("card");
    std::filesystem::create_directory(card);
    test_support::run_binary({"--headless", "--replay", dir.file("run.replay"), "--sd", card}, dir);
    const std::string saved = test_support::read_file(card + "/glimbypixel.bin");
    if (saved.size() != 2) return 0;
    return static_cast<unsigned char>(saved[0]) | static_cast<unsigned char>(saved[1]) << 8;
}

// A PostgreSQL of the test's own: initdb and pg_ctl from Debian's package,
// a data directory under /tmp owned by the user running it (nobody when
// the tests run as root, as PostgreSQL will not run as root), reached over
// a Unix socket in that directory only.
class Postgres {
public:
    Postgres() {
        const std::string bin = "/usr/lib/postgresql/15/bin";
        if (::access((bin + "/initdb").c_str(), X_OK) != 0) {
            unavailable_ = "no " + bin + "/initdb (Debian's postgresql package)";
            return;
        }
        char name[] = "/tmp/glimby-postgres-XXXXXX";
        if (::mkdtemp(name) == nullptr) {
            unavailable_ = "no directory under /tmp";
            return;
        }
        dir_ = name;
        ::chmod(name, 0755);
        std::string as = "";
        std::string user = ::getpwuid(::geteuid()) != nullptr ? ::getpwuid(::geteuid())->pw_name : "postgres";
        if (::geteuid() == 0) {
            const passwd* nobody = ::getpwnam("nobody");
            if (nobody == nullptr || ::chown(name, nobody->pw_uid, nobody->pw_gid) != 0) {
                unavailable_ = "running as root, and there is no user nobody to run PostgreSQL as";
                return;
            }
            as = "setpriv --reuid=nobody --regid=" + std::to_string(nobody->pw_gid) + " --clear-groups ";
            user = "nobody";
        }
        const std::string data = dir_ + "/data";
        const std::string log = dir_ + "/log";
        const std::string init = as + bin + "/initdb -D " + shell_quoted(data) + " -U " + user +
                                 " --auth=trust --no-sync -E UTF8 --locale=C >" + shell_quoted(dir_ + "/initdb.log") +
                                 " 2>&1";
        if (std::system(init.c_str()) != 0) {
            unavailable_ = "initdb failed: " + test_support::read_file(dir_ + "/initdb.log");
            return;
        }
        stop_ = as + bin + "/pg_ctl -D " + shell_quoted(data) + " -m immediate stop >/dev/null 2>&1";
        const std::string start = as + bin + "/pg_ctl -D " + shell_quoted(data) + " -l " + shell_quoted(log) +
                                  " -w -o " + shell_quoted("-k " + dir_ + " -c listen_addresses= -c fsync=off") +
                                  " start >/dev/null 2>&1";
        if (std::system(start.c_str()) != 0) {
            unavailable_ = "PostgreSQL did not start: " + test_support::read_file(log);
            return;
        }
        started_ = true;
        user_ = user;
        as_ = as;
    }
    ~Postgres() {
        if (started_) std::system(stop_.c_str());
        if (!dir_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(dir_, ignored);
        }
    }
    Postgres(const Postgres&) = delete;
    Postgres& operator=(const Postgres&) = delete;

    // Why it cannot be used; empty when it runs.
    const std::string& unavailable() const { return unavailable_; }
    // For --db; each test takes a database of its own.
    std::string fresh_database() {
        const std::string name = "glimby" + std::to_string(++databases_);
        const std::string sql = "CREATE DATABASE " + name;
        std::system((as_ + "/usr/lib/postgresql/15/bin/psql -q -h " + shell_quoted(dir_) + " -U " + user_ +
                     " -d postgres -c " + shell_quoted(sql) + " >/dev/null 2>&1")
                        .c_str());
        return "postgresql://" + user_ + "@/" + name + "?host=" + dir_;
    }

private:
    std::string dir_;
    std::string stop_;
    std::string user_;
    std::string as_;
    std::string unavailable_;
    bool started_ = false;
    int databases_ = 0;
};

// One server process; killed at the end if it still runs.
class Server {
public:
    Server(const std::string& db, const std::vector<std::string>& extra = {}) : db_(db) { start(extra); }
    ~Server() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    void start(const std::vector<std::string>& extra) {
        const std::string site = dir_.file("site");
        std::filesystem::create_directories(site);
        test_support::write_file(site + "/index.html", "<!doctype html><title>Glimby Pixel</title>\n");
        std::vector<std::string> all{GLIMBY_SERVER_BINARY, "--site", site, "--db", db_, "--listen", "127.0.0.1:0"};
        all.insert(all.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2];
        if (::pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addopen(&actions, 2, log_path().c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        std::string line;
        char c = 0;
        while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
        ::close(out[0]);
        first_line_ = line;
        const size_t colon = line.rfind(':');
        if (line.rfind("listening on http://127.0.0.1:", 0) == 0 && colon != std::string::npos) {
            port_ = std::stoi(line.substr(colon + 1));
        }
    }
    // Ends it with a signal (0: waits for its end); its exit status, or
    // 128 + the signal.
    int stop(int signal_number) {
        if (signal_number != 0) ::kill(pid_, signal_number);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    int port() const { return port_; }
    pid_t pid() const { return pid_; }
    const std::string& first_line() const { return first_line_; }
    std::string log_path() const { return dir_.file("server.log"); }
    std::string log() const { return test_support::read_file(log_path()); }
    httplib::Client client() const {
        httplib::Client c("127.0.0.1", port_);
        c.set_read_timeout(600, 0);
        return c;
    }
    // Waits until the log holds at least `count` lines.
    void wait_for_log_lines(size_t count) const {
        while (test_support::lines_of(log()).size() < count) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Waits until this many runs are in hand.
    void wait_for_runs_in_hand(unsigned count) const {
        for (;;) {
            auto c = client();
            const auto res = c.Get("/healthz");
            if (res && json::parse(res->body, nullptr, false).value("runs_in_hand", 0u) == count) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // Stops a worker the server started, so that its run stays in hand
    // until continue_worker(); -1 when none runs just now.
    pid_t stop_a_worker() const {
        for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
            const std::string stat = test_support::read_file(entry.path().string() + "/stat");
            const size_t end = stat.rfind(')');
            if (end == std::string::npos) continue;
            std::istringstream fields(stat.substr(end + 2));
            char state = 0;
            pid_t parent = 0;
            fields >> state >> parent;
            if (parent != pid_ || state == 'Z') continue;
            // Only once it is the worker program: a child stopped between
            // the spawn and its exec would hold the server's spawning
            // thread too, and the run would never reach its deadline.
            if (test_support::read_file(entry.path().string() + "/comm") != "glimby-pixel-ve\n") continue;
            const pid_t worker = std::stoi(entry.path().filename().string());
            ::kill(worker, SIGSTOP);
            // Stopped while alive: its run cannot end before it goes on.
            for (;;) {
                const std::string now = test_support::read_file(entry.path().string() + "/stat");
                const size_t close = now.rfind(')');
                if (close == std::string::npos || now[close + 2] == 'Z' || now[close + 2] == 'X') break;
                if (now[close + 2] == 'T' || now[close + 2] == 't') return worker;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        return -1;
    }
    static void continue_worker(pid_t worker) { ::kill(worker, SIGCONT); }
    // Waits until the log holds a line with this text.
    void wait_for_log(const std::string& text) const {
        while (log().find(text) == std::string::npos) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

private:
    std::string db_;
    TempDir dir_;
    pid_t pid_ = -1;
    int port_ = 0;
    std::string first_line_;
};

inline httplib::Result submit(const Server& server, const json& body) {
    auto c = server.client();
    return c.Post("/api/runs", body.dump(), "application/json");
}

}  // namespace server_test
