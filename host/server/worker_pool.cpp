/*
 * Plays each run in a process of its own and brings back the verdict. A caller is first counted in
 * or turned away under the mutex, waits for a free slot, then spawns a worker, feeds it the run
 * and collects its answer through two pipes on the calling thread. The worker is reaped before its
 * answer is parsed, and the slot is given up last.
 */
#include "host/server/worker_pool.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

extern char** environ;

namespace host::server {

namespace {

// A worker's verdict line is short; anything longer is no verdict.
constexpr size_t max_answer = 64 * 1024;

// Owns both ends of a pipe. A closed end becomes -1, so the destructor never closes a number that
// has since been reused, and play can tell which ends are still open.
struct Pipe {
    int read = -1;
    int write = -1;
    bool open() {
        int fds[2];
        // Close-on-exec keeps these ends out of workers spawned by other threads, where a stray
        // write end would hold back the end of file.
        if (pipe2(fds, O_CLOEXEC) != 0) {
            return false;
        }
        read = fds[0];
        write = fds[1];
        return true;
    }
    void close_read() {
        if (read >= 0) ::close(read);
        read = -1;
    }
    void close_write() {
        if (write >= 0) ::close(write);
        write = -1;
    }
    ~Pipe() {
        close_read();
        close_write();
    }
};

std::string how_it_ended(int status) {
    if (WIFSIGNALED(status)) {
        const int signal = WTERMSIG(status);
        // A processor limit can end a worker with either signal, so both read as taking too long.
        if (signal == SIGXCPU || signal == SIGKILL) {
            return "the run took too long to check";
        }
        return std::string("checking the run failed (") + strsignal(signal) + ")";
    }
    return "checking the run failed (status " + std::to_string(WEXITSTATUS(status)) + ")";
}

}  // namespace

WorkerPool::Outcome WorkerPool::verify(const std::string& data, Verdict* verdict, Error* problem) {
    {
        std::unique_lock lock(mutex_);
        // in_hand_ counts the waiting as well as the playing: with 2 workers and a queue of 3, a
        // sixth caller is turned away at once.
        if (in_hand_ >= config_.workers + config_.queue) {
            return Outcome::full;
        }
        in_hand_++;
        slot_free_.wait(lock, [this] { return playing_ < config_.workers; });
        playing_++;
    }
    // The mutex is not held while the run plays, or the runs would go one at a time.
    const Outcome outcome = play(data, verdict, problem);
    {
        std::lock_guard lock(mutex_);
        playing_--;
        in_hand_--;
    }
    slot_free_.notify_one();
    return outcome;
}

unsigned WorkerPool::in_hand() {
    std::lock_guard lock(mutex_);
    return in_hand_;
}

WorkerPool::Outcome WorkerPool::play(const std::string& data, Verdict* verdict, Error* problem) {
    Pipe input;
    Pipe output;
    if (!input.open() || !output.open()) {
        problem->message = std::string("no pipe for a worker: ") + std::strerror(errno);
        return Outcome::failed;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies at 0 and 1 do not inherit close-on-exec, so they alone of the pipes survive into
    // the worker.
    posix_spawn_file_actions_adddup2(&actions, input.read, 0);
    posix_spawn_file_actions_adddup2(&actions, output.write, 1);
    // The server holds its signals for one thread; the worker takes them
    // as any program does.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigfillset(&defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    const std::string memory = std::to_string(config_.memory_mb);
    const std::string cpu = std::to_string(config_.cpu_seconds);
    char* const argv[] = {const_cast<char*>(config_.program.c_str()), const_cast<char*>(memory.c_str()),
                          const_cast<char*>(cpu.c_str()), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, config_.program.c_str(), &actions, &attributes, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // posix_spawn returns its error number, hence strerror(spawned) and not errno.
    if (spawned != 0) {
        problem->message = "the worker " + config_.program + " could not start: " + std::strerror(spawned);
        return Outcome::failed;
    }
    // The worker has its own copies now. Were the server to keep output.write, the read below
    // would never see the end of file.
    input.close_read();
    output.close_write();
    // A blocking write to a full pipe would stop the loop from reading the answer or noticing the
    // deadline.
    fcntl(input.write, F_SETFL, O_NONBLOCK);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(config_.wall_seconds);
    size_t sent = 0;
    std::string answer;
    bool late = false;
    if (data.empty()) {
        input.close_write();
    }
    // Sends and receives in turn until the worker closes its output or the deadline comes. Closing
    // the input is what tells the worker that the run is complete.
    while (output.read >= 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Less than a millisecond left rounds to zero and counts as late. A negative timeout would
        // make poll wait without end.
        if (left.count() <= 0) {
            late = true;
            break;
        }
        pollfd fds[2] = {{output.read, POLLIN, 0}, {input.write, POLLOUT, 0}};
        const int count = input.write >= 0 ? 2 : 1;
        if (poll(fds, count, static_cast<int>(left.count())) < 0 && errno != EINTR) {
            break;
        }
        if (count == 2 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
            // The pipe may take only part: of 100000 bytes it might accept 65536, and the next
            // round sends from there.
            const ssize_t n = ::write(input.write, data.data() + sent, data.size() - sent);
            if (n > 0) {
                sent += static_cast<size_t>(n);
            }
            if ((n < 0 && errno != EAGAIN) || sent == data.size()) {
                input.close_write();
            }
        }
        if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
            char buffer[4096];
            const ssize_t n = ::read(output.read, buffer, sizeof buffer);
            // Past the cap the bytes are still read but dropped, so a talkative worker does not
            // block on a full pipe.
            if (n > 0 && answer.size() < max_answer) {
                answer.append(buffer, static_cast<size_t>(n));
            } else if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
                output.close_read();
            }
        }
    }
    if (late) {
        kill(pid, SIGKILL);
    }
    int status = 0;
    // Reaps the worker so that no zombie is left. A late one was killed just before, so this wait
    // is short.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (late) {
        problem->message = "the run took too long to check";
        return Outcome::failed;
    }
    // An answer counts only from a worker that exited with 0, however complete its line looks.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        problem->message = how_it_ended(status);
        return Outcome::failed;
    }
    if (!parse_verdict(answer, verdict)) {
        problem->message = "checking the run failed (the worker said nothing sensible)";
        return Outcome::failed;
    }
    return Outcome::played;
}

}  // namespace host::server
