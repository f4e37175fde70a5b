#include "host/common/output/frame_output.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/common/files/report.h"
#include "host/common/output/frame_crc_worker.h"
#include "host/common/output/output_failure.h"
#include "host/common/output/output_file.h"
#include "host/common/output/picture.h"
#include "host/common/output/picture_crc.h"
#include "platform/port.h"
#include "platform/screens.h"

namespace host {

namespace {

using platform::bottom_height;
using platform::bottom_width;
using platform::console_cell;
using platform::console_columns;
using platform::console_rows;
using platform::console_version;
using platform::top_buffer_size;
using platform::top_height;
using platform::top_width;

OutputFile log;
char logged_text[console_rows][console_columns];
uint64_t checked_version;  // console_version() at the last text check
std::string dump_dir;
FrameSet dump_frames;
bool dump_failed = false;
uint64_t last_presented = 0;

// The frame whose line waits for its CRC (frame_crc_worker.h), and the
// page that follows it in the log.
bool line_pending = false;
uint64_t pending_frame = 0;
std::string pending_page;

// The picture logged last: where it lies (it stays there until the frame
// after the next one paints that buffer), its CRC and what it was painted
// from. The next picture's CRC is this one's updated through the blocks
// that may differ.
struct LoggedPicture {
    bool known = false;
    const uint8_t* top = nullptr;
    uint32_t crc = 0;
    game::SceneView view{};
};
LoggedPicture logged;

// GLIMBY_CHECK_FRAME_CRC=1: every updated CRC, by each way this CPU has
// (so the tables too where the CPU multiplies), is checked against the
// whole picture's, which a fault in the changed blocks would make differ.
bool checking_updates() {
    static const bool checking = [] {
        const char* value = std::getenv("GLIMBY_CHECK_FRAME_CRC");
        return value != nullptr && std::strcmp(value, "1") == 0;
    }();
    return checking;
}

void check_update(uint64_t frame, uint32_t crc_before, const uint8_t* before, const uint8_t* top,
                  const game::PictureBlocks& changed) {
    const uint32_t whole = crc32_of(top, top_buffer_size);
    const PictureCrcPath* paths = nullptr;
    const int count = picture_crc_paths(&paths);
    for (int p = 0; p < count; p++) {
        const uint32_t crc = paths[p].update(crc_before, before, top, changed);
        if (crc != whole) {
            std::fprintf(stderr,
                         "GLIMBY_CHECK_FRAME_CRC: frame %llu: the CRC-32 updated through the changed blocks (%s) is "
                         "%08lx, the picture's %08lx\n",
                         static_cast<unsigned long long>(frame), paths[p].name, static_cast<unsigned long>(crc),
                         static_cast<unsigned long>(whole));
            std::abort();
        }
    }
}

void write_line(uint64_t frame, uint32_t crc, const std::string& page) {
    char crc_line[32];
    const int length = std::snprintf(crc_line, sizeof crc_line, "%llu %08lx\n", static_cast<unsigned long long>(frame),
                                     static_cast<unsigned long>(crc));
    log.write(std::string_view(crc_line, static_cast<size_t>(length)));
    log.write(page);
}

void write_pending_line() {
    if (!line_pending) {
        return;
    }
    line_pending = false;
    const uint32_t crc = frame_crc_finish();
    logged.crc = crc;
    write_line(pending_frame, crc, pending_page);
}

void drop_pending_line() {
    if (line_pending) {
        line_pending = false;
        (void)frame_crc_finish();
    }
}

// The console's 30 rows as the log writes them, when the text differs from
// the page logged last; empty otherwise.
std::string changed_page() {
    // The text can only differ from the logged page when the console's
    // contents changed; most frames skip the comparison.
    if (console_version() == checked_version) {
        return "";
    }
    checked_version = console_version();
    char text[console_rows][console_columns];
    for (int r = 0; r < console_rows; r++) {
        for (int k = 0; k < console_columns; k++) {
            const char c = console_cell(r, k);
            text[r][k] = (c >= 32 && c <= 126) ? c : '?';
        }
    }
    if (std::memcmp(text, logged_text, sizeof text) == 0) {
        return "";
    }
    std::memcpy(logged_text, text, sizeof text);
    std::string page;
    for (int r = 0; r < console_rows; r++) {
        page += '|';
        page.append(text[r], console_columns);
        page += '\n';
    }
    return page;
}

// The line of the frame before goes out now: where other cores work out the
// CRC, this frame's has the next frame's time to be ready (the top buffer
// stays as it is until the frame after next paints it).
void log_frame(uint64_t frame, const uint8_t* top) {
    write_pending_line();
    const game::SceneView view = game::scene_view();
    if (logged.known && top != logged.top) {
        game::PictureBlocks changed;
        game::scene_changes(logged.view, view, &changed);
        if (!changed.whole) {
            const uint32_t crc = picture_crc_path().update(logged.crc, logged.top, top, changed);
            if (checking_updates()) {
                check_update(frame, logged.crc, logged.top, top, changed);
            }
            logged = {true, top, crc, view};
            write_line(frame, crc, changed_page());
            return;
        }
    }
    logged = {true, top, 0, view};
    frame_crc_start(top, top_buffer_size);
    line_pending = true;
    pending_frame = frame;
    pending_page = changed_page();
    if (!frame_crc_overlapped()) {
        write_pending_line();
    }
}

void dump_frame(uint64_t frame, const uint8_t* top, const uint8_t* bottom_rgb) {
    static uint8_t top_rgb[top_width * top_height * 3];
    top_to_rgb(top, top_rgb);
    std::string path = dump_dir + "/" + frame_image_name("top", frame);
    bool written = write_png(path, top_rgb, top_width, top_height);
    if (written) {
        path = dump_dir + "/" + frame_image_name("bottom", frame);
        written = write_png(path, bottom_rgb, bottom_width, bottom_height);
    }
    if (!written && !dump_failed) {
        dump_failed = true;
        output_failed(shown(path) + ": cannot write the frame image");
    }
}

}  // namespace

std::string frame_image_name(const char* screen, uint64_t frame) {
    char number[24];
    std::snprintf(number, sizeof number, "%06llu", static_cast<unsigned long long>(frame));
    return std::string(screen) + "-" + number + ".png";
}

bool frame_log_open(const std::string& path, Error* error) {
    // The first failed write ends the log: a log with a gap would pass for
    // the record of another run.
    if (!log.open(path, "the frame log", error)) {
        return false;
    }
    logged.known = false;
    // The console starts blank, so the first page always shows in the log.
    std::memset(logged_text, ' ', sizeof logged_text);
    checked_version = ~console_version();
    return true;
}

void frame_dumps_set(const std::string& dir, const FrameSet& frames) {
    dump_dir = dir;
    dump_frames = frames;
    dump_failed = false;
    last_presented = 0;
}

bool frame_output_wants_picture() { return log.is_open() || dump_frames.contains(last_presented + 1); }

void frame_output_present(uint64_t frame, const uint8_t* top, const uint8_t* bottom_rgb) {
    last_presented = frame;
    if (log.is_open()) {
        log_frame(frame, top);
    }
    if (dump_frames.contains(frame)) {
        dump_frame(frame, top, bottom_rgb);
    }
}

void frame_log_flush() {
    if (log.is_open()) {
        write_pending_line();
    }
    logged.known = false;
}

bool frame_dumps_reached(Error* error) {
    const std::string unreached = dump_frames.unreached_after(last_presented);
    if (unreached.empty()) {
        return true;
    }
    const bool several = unreached.find_first_of(",-") != std::string::npos;
    error->message = "--dump-frames: the run ended at frame " + std::to_string(last_presented) + ", before frame" +
             (several ? "s " : " ") + unreached;
    return false;
}

void frame_output_close() {
    write_pending_line();
    log.close();
    dump_frames = FrameSet{};
}

void frame_output_reset() {
    drop_pending_line();
    logged.known = false;
    log.discard();
    dump_dir.clear();
    dump_frames = FrameSet{};
    dump_failed = false;
    last_presented = 0;
}

}  // namespace host
