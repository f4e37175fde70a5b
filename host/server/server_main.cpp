// glimby-pixel-server: the leaderboard. It serves the page and the API on
// one origin and ranks only runs that a worker has played through itself.
#include <signal.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <thread>

#include "host/server/api.h"
#include "host/server/server_log.h"

namespace {

using namespace host::server;

// The worker sits beside the server in the build tree, and in the
// package's library directory once installed.
std::string worker_program() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const std::filesystem::path beside = self.parent_path() / "glimby-pixel-verify";
        if (::access(beside.c_str(), X_OK) == 0) {
            return beside;
        }
    }
    return GLIMBY_VERIFY_INSTALLED;
}

bool is_directory(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

int main(int argc, char** argv) {
    ServerOptions options;
    bool help = false;
    host::Error error;
    if (!parse_server_options(argc, argv, &options, &help, &error)) {
        log_line(error.message);
        std::fputs(server_usage(), stderr);
        return 2;
    }
    if (help) {
        std::fputs(server_usage(), stdout);
        return 0;
    }
    if (!is_directory(options.site)) {
        log_line("--site " + options.site + ": no such directory");
        return 2;
    }
    if (sodium_init() < 0) {
        log_line("libsodium cannot start");
        return 1;
    }
    // Every thread started from here on leaves SIGTERM and SIGINT to the
    // main thread, which waits for them below; a peer gone away is an
    // error of the write, not a signal.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    std::unique_ptr<Store> store;
    std::unique_ptr<TicketSigner> tickets;
    try {
        store = open_store(options.db);
        tickets = std::make_unique<TicketSigner>(store->signing_seed(TicketSigner::fresh_seed()));
    } catch (const StoreError& failure) {
        log_line(failure.what());
        return 1;
    }
    const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
    PoolConfig pool_config;
    pool_config.program = worker_program();
    pool_config.workers = options.workers != 0 ? options.workers : processors;
    pool_config.queue = options.queue >= 0 ? static_cast<unsigned>(options.queue) : 4 * pool_config.workers;
    pool_config.memory_mb = options.run_memory_mb;
    pool_config.cpu_seconds = options.run_seconds;
    pool_config.wall_seconds = 2 * options.run_seconds;
    WorkerPool pool(pool_config);
    RateLimit rate_limit(options.rate, options.burst);

    httplib::Server server;
    // A thread for every run that may be in hand, and some for the rest.
    const size_t threads = pool_config.workers + pool_config.queue + 8;
    server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    server.set_read_timeout(options.timeout, 0);
    server.set_write_timeout(options.timeout, 0);
    server.set_keep_alive_timeout(options.timeout);
    install_api(&server, {store.get(), &pool, &rate_limit, tickets.get(), options.trust_proxy});
    if (!server.set_mount_point("/", options.site)) {
        log_line("--site " + options.site + ": cannot be served");
        return 2;
    }
    server.set_file_extension_and_mimetype_mapping("wasm", "application/wasm");
    server.set_file_extension_and_mimetype_mapping("webmanifest", "application/manifest+json");

    const int port = options.port == 0 ? server.bind_to_any_port(options.host)
                                       : (server.bind_to_port(options.host, options.port) ? options.port : -1);
    if (port < 0) {
        log_line("cannot listen on " + options.host + ":" + std::to_string(options.port));
        return 1;
    }
    const bool bracket = options.host.find(':') != std::string::npos;
    std::cout << "listening on http://" << (bracket ? "[" : "") << options.host << (bracket ? "]" : "") << ":" << port
              << "/" << std::endl;

    std::thread serving([&server] { server.listen_after_bind(); });
    int signal_number = 0;
    sigwait(&stop_signals, &signal_number);
    log_line(std::string("stopping on ") + strsignal(signal_number) + ": finishing the runs in hand");
    // Stops taking connections; the requests in hand, and the runs they
    // wait for, are answered before the serving thread returns.
    server.stop();
    serving.join();
    log_line("stopped");
    return 0;
}
