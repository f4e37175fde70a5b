// What the window tests share: child processes with their own environment,
// and a private virtual X display.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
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
    const auto until = Clock::now() + std::chrono::seconds(15);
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

}  // namespace window_test
