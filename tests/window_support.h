// What the window tests share: child processes with their own environment,
// and a private virtual X display.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace window_test {

using Clock = std::chrono::steady_clock;

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void write_file(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Looks at the state again and again until `reached` says it is there: a
// test waits for the state it checks, never for a time, as a loaded machine
// under the sanitizers may take many seconds for a start-up or a frame. The
// bound only keeps a run that never gets there from hanging until CTest's
// timeout; false then.
template <class Reached>
bool eventually(Reached reached) {
    const auto until = Clock::now() + std::chrono::seconds(60);
    while (!reached()) {
        if (Clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// A child process with its own environment and its output in files.
class Process {
public:
    Process(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& out,
            const std::string& err, int keep_fd = -1) {
        // Everything the child needs is made before the fork: a process
        // with threads may only make async-signal-safe calls in the child.
        std::vector<char*> argv, envp;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        for (const std::string& v : env) envp.push_back(const_cast<char*>(v.c_str()));
        envp.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(o, 1);
            dup2(e, 2);
            for (int fd = 3; fd < 256; fd++) {
                if (fd != keep_fd) close(fd);
            }
            execvpe(argv[0], argv.data(), envp.data());
            _exit(127);
        }
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process() { kill_and_reap(); }

    // The exit status (128 + signal for a killed process), or -1 if it is
    // still running after the timeout.
    int wait_for(double seconds) {
        const auto until = Clock::now() + std::chrono::duration<double>(seconds);
        while (pid_ > 0) {
            int status = 0;
            const pid_t done = waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (Clock::now() > until) {
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return -1;
    }
    // Whether it has ended, leaving its status to wait_for.
    bool ended() {
        siginfo_t info{};
        return pid_ <= 0 ||
               (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_);
    }
    void signal(int number) {
        if (pid_ > 0) ::kill(pid_, number);
    }
    void kill_and_reap() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            if (wait_for(3) < 0 && pid_ > 0) {
                ::kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
            }
            pid_ = -1;
        }
    }

private:
    pid_t pid_ = -1;
};

// Starts Xvfb on a display number it picks itself (-displayfd); the display
// name, or "" when it did not come up in time. screen is WIDTHxHEIGHTxDEPTH. The server ends with *server.
inline std::string start_xvfb(std::unique_ptr<Process>* server, const std::string& dir,
                              const std::string& screen = "1280x1024x24") {
    int fds[2];
    if (pipe(fds) != 0) return "";
    *server = std::make_unique<Process>(
        std::vector<std::string>{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten",
                                 "tcp", "-noreset"},
        std::vector<std::string>{"PATH=/usr/bin:/bin"}, dir + "/xvfb.out", dir + "/xvfb.err", fds[1]);
    close(fds[1]);
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    const auto until = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < until && number.find('\n') == std::string::npos) {
        if (poll(&p, 1, 200) > 0) {
            char c;
            if (read(fds[0], &c, 1) != 1) break;
            number += c;
        }
    }
    close(fds[0]);
    const size_t end = number.find('\n');
    return end == std::string::npos ? "" : ":" + number.substr(0, end);
}

// Starts openbox on the display and waits until it takes events; null when
// it did not come up in time. Its configuration and session stay under dir.
// Its check window on the root is not enough: openbox names it first, and a
// window mapped before its event loop runs can have its map request read
// and then left unhandled, so the window is never shown. The command given
// to --startup runs just before that loop, and marks the root.
inline std::unique_ptr<Process> start_window_manager(const std::string& display, const std::string& dir) {
    const std::vector<std::string> env = {"PATH=/usr/bin:/bin", "DISPLAY=" + display, "HOME=" + dir,
                                          "XDG_CONFIG_HOME=" + dir + "/.wm-config"};
    const std::string mark = "GLIMBY_TEST_WM_RUNNING";
    auto wm =
        std::make_unique<Process>(std::vector<std::string>{"openbox", "--sm-disable", "--startup",
                                                           "xprop -root -f " + mark + " 8s -set " + mark + " yes"},
                                  env, dir + "/wm.out", dir + "/wm.err");
    const bool managing = eventually([&] {
        Process query({"xprop", "-root", mark}, env, dir + "/wm-query.out", "/dev/null");
        return query.wait_for(60) == 0 && read_file(dir + "/wm-query.out").find("= \"yes\"") != std::string::npos;
    });
    return managing ? std::move(wm) : nullptr;
}

// A display name that no X server answers while this lives. Servers take
// display N by binding its socket in the abstract namespace (Xvfb
// -displayfd goes up from 0 to the first it can bind, the lock files
// aside), so this binds that socket itself, without listening: a client
// is refused at once, and no server started meanwhile takes N. The socket
// file of N must not answer either (a server in another network namespace).
class UnusedDisplay {
public:
    UnusedDisplay() {
        for (int n = 97; n < 1000 && name_.empty(); n++) {
            char path[32];
            std::snprintf(path, sizeof path, "/tmp/.X11-unix/X%d", n);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::snprintf(address.sun_path + 1, sizeof address.sun_path - 1, "%s", path);
            const socklen_t length = offsetof(sockaddr_un, sun_path) + 1 + std::strlen(path);
            fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd_ >= 0 && bind(fd_, reinterpret_cast<const sockaddr*>(&address), length) == 0 && !answers(path)) {
                name_ = ":" + std::to_string(n);
            } else if (fd_ >= 0) {
                close(fd_);
                fd_ = -1;
            }
        }
    }
    ~UnusedDisplay() {
        if (fd_ >= 0) close(fd_);
    }
    UnusedDisplay(const UnusedDisplay&) = delete;
    UnusedDisplay& operator=(const UnusedDisplay&) = delete;

    // ":N", or "" when no number was free.
    const std::string& name() const { return name_; }

private:
    static bool answers(const char* path) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path);
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool connected = fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        if (fd >= 0) close(fd);
        return connected;
    }

    int fd_ = -1;
    std::string name_;
};

}  // namespace window_test
