#include "host/common/replay/replay.h"

#include "host/common/files/files.h"
#include "host/common/input/handheld_keys.h"
#include "host/common/files/report.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

// A replay (or a frame log) over 2 GiB opens on 32-bit targets too: the
// build sets _FILE_OFFSET_BITS=64 for every target.
static_assert(sizeof(off_t) == 8, "file offsets must be 64 bits wide");

namespace host {

namespace {

bool same_name(std::string_view token, const char* name) {
    if (token.size() != std::strlen(name)) {
        return false;
    }
    for (size_t i = 0; i < token.size(); i++) {
        char c = token[i];
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
        if (c != name[i]) {
            return false;
        }
    }
    return true;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

bool parse_token(std::string_view token, ReplayLine* out, bool* dash, bool* has_touch, bool* has_repeat,
                 Error* error) {
    if (token == "-") {
        if (*dash) {
            error->message = "'-' given twice";
            return false;
        }
        *dash = true;
        return true;
    }
    if (token.size() > 6 && same_name(token.substr(0, 6), "TOUCH=")) {
        if (*has_touch) {
            error->message = "touch given twice";
            return false;
        }
        const std::string_view point = token.substr(6);
        const size_t comma = point.find(',');
        uint64_t x = 0, y = 0;
        if (comma == std::string_view::npos || !parse_decimal(point.substr(0, comma), 319, &x) ||
            !parse_decimal(point.substr(comma + 1), 239, &y)) {
            error->message = "bad touch point " + shown_token(token) + " (want touch=X,Y with X 0..319 and Y 0..239)";
            return false;
        }
        *has_touch = true;
        out->held.touched = true;
        out->held.px = static_cast<uint16_t>(x);
        out->held.py = static_cast<uint16_t>(y);
        return true;
    }
    if (token.size() > 6 && same_name(token.substr(0, 6), "CLOCK=")) {
        if (out->has_clock) {
            error->message = "clock given twice";
            return false;
        }
        if (!parse_decimal(token.substr(6), std::numeric_limits<uint64_t>::max(), &out->clock)) {
            error->message = "bad clock " + shown_token(token) + " (want clock=MS, a whole number of milliseconds)";
            return false;
        }
        out->has_clock = true;
        return true;
    }
    if (token[0] == '*') {
        if (*has_repeat) {
            error->message = "repeat count given twice";
            return false;
        }
        uint64_t n = 0;
        if (!parse_decimal(token.substr(1), std::numeric_limits<uint64_t>::max(), &n) || n < 1) {
            error->message = "bad repeat count " + shown_token(token) + " (want *N with N 1 or more)";
            return false;
        }
        *has_repeat = true;
        out->frames = n;
        return true;
    }
    if (const HandheldKey* key = key_by_replay_name(token)) {
        if (out->held.keys & key->bit) {
            error->message = std::string("key ") + key->replay_name + " given twice";
            return false;
        }
        out->held.keys |= key->bit;
        return true;
    }
    error->message = "unknown token " + shown_token(token);
    return false;
}

// "#! highscore=N" (blanks around its parts as in any line, N 0..65535):
// whether the line is one. Any other line that starts with "#!" is a
// comment, as "#" makes every line, so that a replay written by hand or by
// another tool plays whatever its comments say.
bool parse_highscore_line(std::string_view line, uint16_t* highscore) {
    if (line.substr(0, 2) != "#!") {
        return false;
    }
    std::string_view rest = line.substr(2);
    while (!rest.empty() && is_blank(rest.front())) rest.remove_prefix(1);
    while (!rest.empty() && is_blank(rest.back())) rest.remove_suffix(1);
    uint64_t value = 0;
    if (rest.substr(0, 10) != "highscore=" || !parse_decimal(rest.substr(10), 65535, &value)) {
        return false;
    }
    *highscore = static_cast<uint16_t>(value);
    return true;
}

}  // namespace

bool parse_replay_line(std::string_view line, ReplayLine* out, Error* error) {
    *out = ReplayLine{};
    const size_t hash = line.find('#');
    if (hash != std::string_view::npos) {
        line = line.substr(0, hash);
    }
    bool dash = false, has_touch = false, has_repeat = false, any = false;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && is_blank(line[i])) {
            i++;
        }
        size_t end = i;
        while (end < line.size() && !is_blank(line[end])) {
            end++;
        }
        if (end > i) {
            const std::string_view token = line.substr(i, end - i);
            if (std::memchr(token.data(), '\0', token.size()) != nullptr) {
                error->message = "binary data";
                return false;
            }
            if (!parse_token(token, out, &dash, &has_touch, &has_repeat, error)) {
                return false;
            }
            any = true;
        }
        i = end;
    }
    if (!any) {
        out->frames = 0;
        return true;
    }
    if (dash && (out->held.keys != 0 || has_touch)) {
        error->message = "'-' means nothing held: it takes no keys or touch";
        return false;
    }
    if (!has_repeat) {
        out->frames = 1;
    }
    return true;
}

std::string format_replay_line(const ReplayLine& line) {
    std::string text;
    const auto add = [&text](const std::string& token) {
        if (!text.empty()) {
            text += ' ';
        }
        text += token;
    };
    for (const HandheldKey& key : handheld_keys) {
        if (key.replay_name != nullptr && (line.held.keys & key.bit)) {
            add(key.replay_name);
        }
    }
    if (line.held.touched) {
        char token[32];
        std::snprintf(token, sizeof token, "touch=%u,%u", static_cast<unsigned>(line.held.px),
                      static_cast<unsigned>(line.held.py));
        add(token);
    }
    if (line.has_clock) {
        char token[32];
        std::snprintf(token, sizeof token, "clock=%llu", static_cast<unsigned long long>(line.clock));
        add(token);
    }
    if (line.frames > 1) {
        char token[32];
        std::snprintf(token, sizeof token, "*%llu", static_cast<unsigned long long>(line.frames));
        add(token);
    }
    if (text.empty()) {
        text.push_back('-');
    }
    text += '\n';
    return text;
}

std::string format_highscore_line(uint16_t highscore) { return "#! highscore=" + std::to_string(highscore) + "\n"; }

void use_start_highscore(const ReplayReader& replay) {
    if (const std::optional<uint16_t> highscore = replay.start_highscore()) {
        // The save file's two bytes, low byte first.
        const uint8_t bytes[2] = {static_cast<uint8_t>(*highscore & 0xff), static_cast<uint8_t>(*highscore >> 8)};
        platform::sd_set_recorded_file("glimbypixel.bin", bytes, sizeof bytes);
    }
}

ReplayReader::~ReplayReader() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

// Reads one line without its line feed. A line longer than replay_max_line
// is reported as too long as soon as that is clear, without reading on: a
// line that never ends must not keep the reader busy. Every line read joins
// the count and the running checksum that tell the two passes apart.
bool ReplayReader::read_line(std::string* line, bool* too_long) {
    line->clear();
    *too_long = false;
    int c = std::getc(file_);
    if (c == EOF) {
        return false;
    }
    while (c != EOF && c != '\n') {
        if (line->size() == replay_max_line) {
            *too_long = true;
            break;
        }
        line->push_back(static_cast<char>(c));
        c = std::getc(file_);
    }
    lines_read_++;
    // FNV-1a over the line and its end.
    for (const char byte : *line) {
        line_sum_ = (line_sum_ ^ static_cast<unsigned char>(byte)) * 0x100000001b3ull;
    }
    line_sum_ = (line_sum_ ^ '\n') * 0x100000001b3ull;
    return true;
}

bool ReplayReader::open(const std::string& path, Error* error, const std::string& name) {
    name_ = shown(name.empty() ? path : name);
    // Read twice, so it must be a plain file; a pipe would also block here.
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        error->message = name_ + ": not a plain file (a replay is read twice)";
        return false;
    }
    file_ = std::fopen(path.c_str(), "rb");
    if (file_ == nullptr) {
        error->message = name_ + ": cannot open replay: " + std::strerror(errno);
        return false;
    }
    return check(error);
}

bool ReplayReader::open_text(const std::string& name, std::string text, Error* error) {
    name_ = name;
    text_ = std::move(text);
    // An empty text holds no frame, and there is no stream of no bytes.
    if (text_.empty()) {
        return true;
    }
    file_ = fmemopen(text_.data(), text_.size(), "rb");
    if (file_ == nullptr) {
        error->message = name_ + ": cannot read replay: " + std::strerror(errno);
        return false;
    }
    return check(error);
}

// Reads the whole replay once, line by line, and goes back to its start.
bool ReplayReader::check(Error* error) {
    std::string line;
    bool too_long = false;
    uint64_t number = 0;
    ReplayLine parsed{};
    bool frames_seen = false;
    uint16_t highscore = 0;
    while (read_line(&line, &too_long)) {
        number++;
        Error what;
        if (too_long) {
            what.message = "line longer than " + std::to_string(replay_max_line) + " bytes";
        } else if (!frames_seen && !start_highscore_ && parse_highscore_line(line, &highscore)) {
            // Only the first, before any frame; a later one is a comment.
            start_highscore_ = highscore;
            continue;
        } else if (!parse_replay_line(line, &parsed, &what)) {
            // what is set
        } else {
            frames_seen = frames_seen || parsed.frames > 0;
            continue;
        }
        error->message = name_ + ":" + std::to_string(number) + ": " + what.message;
        return false;
    }
    if (std::ferror(file_)) {
        error->message = name_ + ": cannot read replay: " + std::strerror(errno);
        return false;
    }
    checked_lines_ = lines_read_;
    checked_sum_ = line_sum_;
    lines_read_ = 0;
    line_sum_ = fnv_offset;
    std::rewind(file_);
    return true;
}

// Moves to the next line that holds frames. The play reads exactly the
// lines the check counted; a file cut short, grown or rewritten since then
// ends the replay there and counts as changed.
bool ReplayReader::fill() {
    std::string line;
    Error ignored;
    bool too_long = false;
    while (left_in_line_ == 0) {
        if (at_end_ || file_ == nullptr) {
            return false;
        }
        at_end_ = lines_read_ == checked_lines_;
        if (at_end_) {
            changed_ = line_sum_ != checked_sum_ || std::getc(file_) != EOF;
            return false;
        }
        if (!read_line(&line, &too_long) || too_long || !parse_replay_line(line, &current_, &ignored)) {
            at_end_ = true;
            changed_ = true;
            return false;
        }
        left_in_line_ = current_.frames;
    }
    return true;
}

bool ReplayReader::exhausted() { return !fill(); }

bool ReplayReader::next(HeldInput* held, uint64_t* clock) {
    if (!fill()) {
        return false;
    }
    *held = current_.held;
    *clock = current_.has_clock ? current_.clock : frame_index_ * 1000 / 60;
    left_in_line_--;
    frame_index_++;
    return true;
}

}  // namespace host
