// Helpers shared by the test suites: temporary directories, runs of the
// built program, the frame log it writes, a replay that saves, and the
// console as text.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/internal.h"
#include "platform/port.h"
#include "unprivileged.h"

extern char** environ;

namespace test_support {

// A fresh directory under /tmp, removed with everything in it at the end.
class TempDir {
public:
    TempDir() {
        char name[] = "/tmp/glimby-test-XXXXXX";
        path_ = ::mkdtemp(name) != nullptr ? name : "";
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The names in a directory, sorted.
inline std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

struct RunResult {
    int status;  // exit status, or 128 + signal
    std::string error_output;
    long max_rss_kb = 0;  // the program's peak memory
};

// Runs the built program with the arguments; its standard output goes to
// out_path (dropped by default) and its standard error is kept.
inline RunResult run_binary(const std::vector<std::string>& args, const TempDir& scratch,
                            const std::string& out_path = "/dev/null") {
    const std::string err_path = scratch.file("stderr.txt");
    std::vector<std::string> all{GLIMBY_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return {-1, "cannot start " + all[0]};
    }
    int wait_status = 0;
    rusage usage{};
    wait4(pid, &wait_status, 0, &usage);
    const int status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
    return {status, read_file(err_path), usage.ru_maxrss};
}

// One frame of the frame log: its number, the CRC of the top picture and,
// when the console's text changed in that frame, its 30 rows.
struct LoggedFrame {
    uint64_t number;
    std::string crc;
    std::vector<std::string> text;
};

inline std::vector<LoggedFrame> read_frame_log(const std::string& path) {
    std::vector<LoggedFrame> frames;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '|') {
            if (!frames.empty()) {
                frames.back().text.push_back(line.substr(1));
            }
            continue;
        }
        LoggedFrame frame{};
        std::istringstream fields(line);
        fields >> frame.number >> frame.crc;
        frames.push_back(frame);
    }
    return frames;
}

// Long enough for any run of the program in the tests on a loaded machine,
// far shorter than any of the hangs they guard against.
constexpr double time_bound = 60;

// The program started with the arguments, as `user` when given; its
// standard error goes to a file, its standard output is dropped.
class Program {
public:
    Program(const std::vector<std::string>& args, const std::string& error_path,
            const test_support::Unprivileged* user = nullptr)
        : error_path_(error_path) {
        std::vector<std::string> all{user != nullptr ? user->program() : GLIMBY_BINARY};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            const int err = ::open(error_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
            const int out = ::open("/dev/null", O_WRONLY);
            if (err < 0 || out < 0 || dup2(err, 2) < 0 || dup2(out, 1) < 0) _exit(120);
            if (user != nullptr && !user->become()) _exit(121);
            execv(argv[0], argv.data());
            _exit(122);
        }
    }
    ~Program() {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    pid_t pid() const { return pid_; }
    bool running() {
        if (!ended_ && waitpid(pid_, &wait_status_, WNOHANG) == pid_) ended_ = true;
        return !ended_;
    }
    // The exit status (128 + the signal when killed by one), or -1 when the
    // program is still running after the given time; it is killed then.
    int wait_for(double seconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (running()) {
            if (std::chrono::steady_clock::now() > until) return -1;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return WIFEXITED(wait_status_) ? WEXITSTATUS(wait_status_) : 128 + WTERMSIG(wait_status_);
    }
    std::string error_output() const { return read_file(error_path_); }

private:
    std::string error_path_;
    pid_t pid_ = -1;
    bool ended_ = false;
    int wait_status_ = 0;
};

// How a run of the program ended, and what it said on standard error.
struct Outcome {
    int status;
    std::string said;
};

// Runs the program to its end (killed after time_bound), its standard error
// into a file in `dir`.
inline Outcome run_program(const std::vector<std::string>& args, const TempDir& dir) {
    Program program(args, dir.file("stderr"));
    const int status = program.wait_for(time_bound);
    return {status, program.error_output()};
}

// Arguments of a table of cases, with each "$D" replaced by the path of
// the case's own directory.
inline std::vector<std::string> in_directory(const std::vector<std::string>& args, const TempDir& dir) {
    std::vector<std::string> out;
    for (std::string arg : args) {
        for (size_t at = arg.find("$D"); at != std::string::npos; at = arg.find("$D")) arg.replace(at, 2, dir.path());
        out.push_back(arg);
    }
    return out;
}

// A text's lines, without their line feeds.
inline std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Flights that each beat the last, so that every crash saves. Every clock
// reads 44: srand(44) makes the first draw r with r % 115 = 50, so every
// gap spans rows 70 to 140. Flapping every 35 frames from the first update
// keeps the glimby's top edge between heights 120 and 165, its rows within
// 75 to 133, inside the gap; flight k flaps for 5 + 2k periods, 70 updates
// (more than one pipe) longer than the one before, then falls and crashes.
inline std::string scoring_flights(int count) {
    std::string replay = "A clock=44\n";
    for (int k = 1; k <= count; k++) {
        if (k > 1) replay += "Y clock=44\n";
        for (int i = 0; i < 5 + 2 * k; i++) replay += "B clock=44\n- clock=44 *34\n";
        replay += "- clock=44 *300\n";
    }
    return replay;
}

// The score of the last game-over page that announced a new highscore: the
// highscore in memory when the run stopped. -1 when there was none.
inline int last_new_highscore(const std::string& log) {
    int last = -1;
    for (const auto& frame : read_frame_log(log)) {
        if (frame.text.size() == 30 && frame.text[15].find("NEW HIGHSCORE!") != std::string::npos) {
            last = std::stoi(frame.text[11]);
        }
    }
    return last;
}

// The console's 30 rows of 40 characters.
using Grid = std::vector<std::string>;

inline Grid blank_grid() { return Grid(platform::console_rows, std::string(platform::console_columns, ' ')); }

inline Grid console_grid() {
    Grid grid = blank_grid();
    for (int r = 0; r < platform::console_rows; r++) {
        for (int k = 0; k < platform::console_columns; k++) {
            grid[r][k] = platform::console_cell(r, k);
        }
    }
    return grid;
}

// Writes text into the grid from (row, column) rightward, as the console
// paints it.
inline void place(Grid& grid, int row, int column, const std::string& text) {
    for (size_t i = 0; i < text.size(); i++) {
        grid[row][column + i] = text[i];
    }
}

// Prints a grid with row numbers, so a failing comparison shows where.
inline std::string show(const Grid& grid) {
    std::string out = "\n";
    for (size_t r = 0; r < grid.size(); r++) {
        char number[24];
        std::snprintf(number, sizeof number, "%2zu |", r);
        out += number + grid[r] + "|\n";
    }
    return out;
}

// The colours of the top picture, red, green, blue.
struct Rgb {
    uint8_t red, green, blue;
    bool operator==(const Rgb&) const = default;
};
constexpr Rgb sky{150, 150, 255};
constexpr Rgb ground{20, 170, 20};
constexpr Rgb grass{10, 100, 10};
constexpr Rgb pipe_grey{100, 100, 100};
constexpr Rgb crashed{220, 0, 0};

// Byte offset of picture pixel (column, row), both counted from 1.
constexpr size_t pixel_offset(int column, int row) { return (static_cast<size_t>(column - 1) * 240 + (240 - row)) * 3; }

// The picture of the title page with the default settings and the first
// pipe at column 401: sky to row 224, grass line 225, ground below with one
// stripe pixel every 8 columns in rows 226 to 229, starting at columns 8, 7,
// 6 and 5.
inline Rgb default_title_pixel(int column, int row) {
    if (row <= 224) {
        return sky;
    }
    if (row == 225) {
        return grass;
    }
    const int first_stripe_column[4] = {8, 7, 6, 5};
    if (row <= 229 && column % 8 == first_stripe_column[row - 226] % 8) {
        return grass;
    }
    return ground;
}

inline std::vector<uint8_t> default_title_picture() {
    std::vector<uint8_t> fb(400 * 240 * 3);
    for (int c = 1; c <= 400; c++) {
        for (int r = 1; r <= 240; r++) {
            const Rgb colour = default_title_pixel(c, r);
            uint8_t* p = &fb[pixel_offset(c, r)];
            p[0] = colour.blue;
            p[1] = colour.green;
            p[2] = colour.red;
        }
    }
    return fb;
}

// While alive, the game's formatted output goes to the console (opened
// afresh and so cleared). Keep it to a narrow scope: the test's own output,
// failure messages included, goes to the console as well until it ends.
class ConsoleOutput {
public:
    ConsoleOutput() { platform::open_console(); }
    ~ConsoleOutput() { platform::restore_stdout(); }
    ConsoleOutput(const ConsoleOutput&) = delete;
    ConsoleOutput& operator=(const ConsoleOutput&) = delete;
};

// Runs `print` with the game's output on the console; checks come after.
template <typename Print>
void on_console(Print print) {
    const ConsoleOutput console;
    print();
}

}  // namespace test_support
