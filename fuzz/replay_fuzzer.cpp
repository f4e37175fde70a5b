// Replay files from anywhere: every line through the line parser, the whole
// input as a file through the streaming reader, and the input as a share
// link, whose replay is read from memory the same way. A comment ("#" and
// so "#!" lines too) is never what makes a replay bad, but for its length.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/common/replay/replay.h"
#include "host/common/replay/share_link.h"

namespace {

bool same_line(const host::ReplayLine& a, const host::ReplayLine& b) {
    return a.held.keys == b.held.keys && a.held.touched == b.held.touched && a.held.px == b.held.px &&
           a.held.py == b.held.py && a.has_clock == b.has_clock && a.clock == b.clock && a.frames == b.frames;
}

// A line that parses must read back the same after the recorder's formatting.
void check_line(std::string_view line) {
    host::ReplayLine parsed{};
    host::Error error;
    if (!host::parse_replay_line(line, &parsed, &error)) {
        if (error.message.empty() || error.message.find('\n') != std::string::npos) __builtin_trap();
        return;
    }
    if (parsed.frames == 0) return;
    std::string formatted = host::format_replay_line(parsed);
    if (formatted.empty() || formatted.back() != '\n') __builtin_trap();
    formatted.pop_back();
    host::ReplayLine again{};
    if (!host::parse_replay_line(formatted, &again, &error) || !same_line(parsed, again)) __builtin_trap();
}

// An error NAME:LINE: never names a line that starts with "#", unless the
// line is too long.
void check_error_line(std::string_view text, const std::string& name, const std::string& error) {
    size_t at = name.size() + 1;
    uint64_t number = 0;
    while (at < error.size() && error[at] >= '0' && error[at] <= '9') {
        number = number * 10 + static_cast<uint64_t>(error[at++] - '0');
        if (number > text.size() + 1) return;
    }
    if (number == 0 || at >= error.size() || error[at] != ':') return;  // no line named
    size_t start = 0;
    for (uint64_t line = 1; line < number; line++) {
        start = text.find('\n', start);
        if (start == std::string_view::npos) __builtin_trap();  // a line the input does not have
        start++;
    }
    if (start < text.size() && text[start] == '#' && error.find("longer than") == std::string::npos) {
        __builtin_trap();
    }
}

// A long *N would run for ever; a few thousand frames show the reader works.
constexpr int frames_read = 5000;

// The file of the whole input, under $TMPDIR (or /tmp when that is unset),
// where `make fuzz` checks that nothing is left behind.
std::string input_file() {
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/glimby-replay-fuzz-" +
           std::to_string(::getpid());
}

void check_file(const uint8_t* data, size_t size) {
    static const std::string path = input_file();
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return;
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    {
        host::ReplayReader reader;
        host::Error error;
        if (reader.open(path, &error)) {
            platform::HeldInput held{};
            uint64_t clock = 0;
            for (int i = 0; i < frames_read && reader.next(&held, &clock); i++) {
                if (held.touched && (held.px > 319 || held.py > 239)) __builtin_trap();
            }
        } else if (error.message.rfind(path + ":", 0) != 0 || error.message.find('\n') != std::string::npos) {
            __builtin_trap();  // the message names the file, on one line
        } else {
            check_error_line(std::string_view(reinterpret_cast<const char*>(data), size), path, error.message);
        }
    }
    std::remove(path.c_str());
}

// A link decodes or says why in one line; what it holds reads like a file.
void check_link(std::string_view text) {
    std::string replay;
    host::Error error;
    if (!host::decode_share_link(text, &replay, &error)) {
        if (error.message.empty() || error.message.find('\n') != std::string::npos) __builtin_trap();
        return;
    }
    if (replay.size() > host::share_link_max_text) __builtin_trap();
    host::ReplayReader reader;
    if (reader.open_text("link", replay, &error)) {
        platform::HeldInput held{};
        uint64_t clock = 0;
        for (int i = 0; i < frames_read && reader.next(&held, &clock); i++) {}
        if (reader.changed()) __builtin_trap();  // memory does not change
    } else if (error.message.rfind("link:", 0) != 0 || error.message.find('\n') != std::string::npos) {
        __builtin_trap();
    } else {
        check_error_line(replay, "link", error.message);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start <= text.size()) {
        const size_t end = text.find('\n', start);
        check_line(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    check_file(data, size);
    check_link(text);
    return 0;
}
