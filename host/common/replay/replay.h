// Replay files: the input of every frame as text, one frame a line.
//
//   A B X Y L R ZL ZR START SELECT DUP DDOWN DLEFT DRIGHT CPAD_UP CSTICK_UP
//                  keys held in that frame (any case)
//   touch=X,Y      stylus down at bottom-screen pixel (X, Y)
//   clock=MS       the clock of that frame; without it frame k reads k*1000/60
//   *N             the line stands for N frames
//   -              nothing held
//   # ...          comment; blank lines are no frames
//   #! highscore=N the first such line before the first frame: the
//                  highscore on the card when the recorded session began
//                  (older readers take it for a comment); every other
//                  line that starts with #! is a comment like any other
//
// The file is read as a stream, twice: once to check it whole before any
// frame runs, then frame by frame, so its size does not bound memory. A
// replay held in memory (a share link's) is read the same way.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "platform/port.h"
#include "host/common/files/report.h"

namespace host {

using platform::HeldInput;

// One line of a replay. `frames` is 0 for a line that holds no frame.
struct ReplayLine {
    HeldInput held;
    bool has_clock;
    uint64_t clock;
    uint64_t frames;
};

// Lines longer than this are refused rather than buffered.
constexpr size_t replay_max_line = 4096;

// Parses one line (without its line feed). On failure returns false and
// says what is wrong in *error.
bool parse_replay_line(std::string_view line, ReplayLine* out, Error* error);
// Writes one line in the same format, ending in a line feed.
std::string format_replay_line(const ReplayLine& line);
// The line that says what highscore the card held when the session began.
std::string format_highscore_line(uint16_t highscore);

class ReplayReader {
public:
    ReplayReader() = default;
    ReplayReader(const ReplayReader&) = delete;
    ReplayReader& operator=(const ReplayReader&) = delete;
    ~ReplayReader();

    // Opens and checks the whole file. On failure *error is one line,
    // "FILE:LINE: what is wrong" (or "FILE: ..." when it cannot be read),
    // FILE being the path, or `name` when one is given.
    bool open(const std::string& path, Error* error, const std::string& name = "");
    // The same for a replay's text in memory; messages name it `name`, as
    // it is given.
    bool open_text(const std::string& name, std::string text, Error* error);
    // Whether no frame is left.
    bool exhausted();
    // The next frame's held input and clock; false once none is left.
    bool next(HeldInput* held, uint64_t* clock);
    // Whether the play found the file other than the check had read it (cut
    // short, grown or rewritten in place); the replay ended there.
    bool changed() const { return changed_; }
    // The highscore on the card when the recorded session began, when the
    // replay says (#! highscore=N).
    std::optional<uint16_t> start_highscore() const { return start_highscore_; }

private:
    bool check(Error* error);
    bool read_line(std::string* line, bool* too_long);
    bool fill();

    FILE* file_ = nullptr;
    std::string name_;  // as messages show it
    std::string text_;  // the replay in memory, which file_ reads
    ReplayLine current_{};
    uint64_t left_in_line_ = 0;
    uint64_t frame_index_ = 0;
    bool at_end_ = false;
    // Lines read and their running checksum: those of the check are what the
    // play must read again.
    static constexpr uint64_t fnv_offset = 0xcbf29ce484222325ull;
    uint64_t lines_read_ = 0;
    uint64_t line_sum_ = fnv_offset;
    uint64_t checked_lines_ = 0;
    uint64_t checked_sum_ = fnv_offset;
    bool changed_ = false;
    std::optional<uint16_t> start_highscore_;
};

// Lets the game load the highscore the replay says the session began with
// instead of the card's (platform::sd_set_recorded_file); saves still go to
// the card, where a stored highscore never goes down. Nothing when the
// replay does not say. Called before the game starts.
void use_start_highscore(const ReplayReader& replay);

}  // namespace host
