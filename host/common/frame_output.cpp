/*
 * Records presented frames as log lines and PNG images. frame_log_open and frame_dumps_set prepare
 * the shared state, frame_output_present uses it for each frame, and frame_output_close reports
 * failures and switches both outputs off. Write errors do not stop a run: the stream's error flag
 * and dump_failed hold them until the close.
 */
#include "host/common/frame_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/console.h"
#include "platform/screens.h"

namespace platform {

namespace {

FILE* log_file = nullptr;
std::string log_path;
char logged_text[console_rows][console_columns];
uint64_t checked_version;  // console_version() at the last text check
std::string dump_dir;
FrameSet dump_frames;
bool dump_failed = false;

void log_frame(uint64_t frame, const uint8_t* top) {
    const uint32_t crc = crc32_of(top, top_buffer_size);
    std::fprintf(log_file, "%llu %08lx\n", static_cast<unsigned long long>(frame), static_cast<unsigned long>(crc));

    // The text can only differ from the logged page when the console's
    // contents changed; most frames skip the comparison.
    if (console_version() == checked_version) {
        return;
    }
    checked_version = console_version();
    char text[console_rows][console_columns];
    for (int r = 0; r < console_rows; r++) {
        for (int k = 0; k < console_columns; k++) {
            const char c = console_cell(r, k);
            // Cells outside printable ASCII become '?', so each logged row keeps its fixed width
            // and stays on one line.
            text[r][k] = (c >= 32 && c <= 126) ? c : '?';
        }
    }
    // A new version does not prove new text, as the same page may have been written again. One
    // differing cell logs all rows.
    if (std::memcmp(text, logged_text, sizeof text) != 0) {
        std::memcpy(logged_text, text, sizeof text);
        // Room for the two bars or line ends around the cells; fwrite takes a length, so no
        // terminating null is needed.
        char line[console_columns + 3];
        for (int r = 0; r < console_rows; r++) {
            line[0] = '|';
            std::memcpy(line + 1, text[r], console_columns);
            line[console_columns + 1] = '\n';
            std::fwrite(line, 1, console_columns + 2, log_file);
        }
    }
}

void dump_frame(uint64_t frame, const uint8_t* top, const uint8_t* bottom_rgb) {
    // Static because 400 x 240 x 3 = 288000 bytes is a lot for the stack; each dump overwrites it.
    static uint8_t top_rgb[top_width * top_height * 3];
    char name[32];
    top_to_rgb(top, top_rgb);
    std::snprintf(name, sizeof name, "/top-%06llu.png", static_cast<unsigned long long>(frame));
    if (!write_png(dump_dir + name, top_rgb, top_width, top_height)) {
        dump_failed = true;
    }
    std::snprintf(name, sizeof name, "/bottom-%06llu.png", static_cast<unsigned long long>(frame));
    if (!write_png(dump_dir + name, bottom_rgb, bottom_width, bottom_height)) {
        dump_failed = true;
    }
}

}  // namespace

bool frame_log_open(const std::string& path, std::string* error) {
    log_path = path;
    log_file = std::fopen(path.c_str(), "w");
    if (log_file == nullptr) {
        *error = path + ": cannot write the frame log: " + std::strerror(errno);
        return false;
    }
    // The console starts blank, so the first page always shows in the log.
    std::memset(logged_text, ' ', sizeof logged_text);
    // The complement differs from the current version, which forces a text comparison on the first
    // frame. A page still blank then matches logged_text and adds no rows.
    checked_version = ~console_version();
    return true;
}

void frame_dumps_set(const std::string& dir, const FrameSet& frames) {
    dump_dir = dir;
    dump_frames = frames;
    dump_failed = false;
}

void frame_output_present(uint64_t frame, const uint8_t* top, const uint8_t* bottom_rgb) {
    if (log_file != nullptr) {
        log_frame(frame, top);
    }
    if (dump_frames.contains(frame)) {
        dump_frame(frame, top, bottom_rgb);
    }
}

bool frame_output_close(std::string* error) {
    bool ok = true;
    if (log_file != nullptr) {
        // Read before fclose, after which the stream may not be touched. fclose can fail by itself
        // when it flushes the last buffered lines.
        const bool failed = std::ferror(log_file) != 0;
        if (std::fclose(log_file) != 0 || failed) {
            *error = log_path + ": the frame log could not be written completely";
            ok = false;
        }
        // Null makes later frames skip the log and a second close leave it alone.
        log_file = nullptr;
    }
    if (dump_failed) {
        *error = dump_dir + ": some frame images could not be written";
        ok = false;
    }
    dump_frames = FrameSet{};
    return ok;
}

void top_to_rgb(const uint8_t* top, uint8_t* rgb) {
    for (int y = 0; y < top_height; y++) {
        for (int x = 0; x < top_width; x++) {
            // The source runs column by column, each from the bottom up. The upper left pixel (x
            // 0, y 0) is thus the last of the first column, at byte 239 * 3 = 717.
            const uint8_t* src = top + (static_cast<size_t>(x) * top_height + (top_height - 1 - y)) * 3;
            uint8_t* dst = rgb + (static_cast<size_t>(y) * top_width + x) * 3;
            // The source stores blue first, so the outer two bytes swap places.
            dst[0] = src[2];
            dst[1] = src[1];
            dst[2] = src[0];
        }
    }
}

}  // namespace platform
