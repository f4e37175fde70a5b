/*
 * Turns a frame into a PNG file and works out which folder suits it. save_screenshot stands the
 * top screen upright, has compose_screens lay both out on black, names the file by the wall clock
 * and writes it into the folder it is given. screenshot_directory picks a folder from several
 * places in turn, and pictures_in_user_dirs reads one such setting out of text.
 */
#include "host/desktop/screenshot.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "host/common/files/files.h"
#include "host/common/files/report.h"
#include "host/common/output/picture.h"
#include "platform/screens.h"

namespace host {

using platform::bottom_height;
using platform::bottom_width;
using platform::top_height;
using platform::top_width;

namespace {

// A relative HOME counts as none, so the result must be tested for empty before a path is built on
// it.
std::string home_directory() {
    const char* home = std::getenv("HOME");
    return home != nullptr && home[0] == '/' ? home : "";
}

// Copies an image into its rectangle, each source pixel repeated to fill it.
void blit(const uint8_t* src, int src_w, int src_h, const Rect& to, uint8_t* dst, int dst_w) {
    // With 240 source rows drawn 480 high, rows 0 and 1 both read source row 0 and row 479 reads
    // 239. Nothing is clipped, so the rectangle must lie inside the destination.
    for (int y = 0; y < to.h; y++) {
        const int sy = y * src_h / to.h;
        for (int x = 0; x < to.w; x++) {
            const int sx = x * src_w / to.w;
            std::memcpy(dst + ((to.y + y) * dst_w + to.x + x) * 3, src + (sy * src_w + sx) * 3, 3);
        }
    }
}

}  // namespace

std::vector<uint8_t> compose_screens(Layout layout, const uint8_t* top_rgb, const uint8_t* bottom_rgb, Size* size) {
    *size = layout_size(layout);
    const Placement at_one = place_screens(layout, size->w, size->h);
    // Zero bytes are black, which is what stays wherever neither screen lands.
    std::vector<uint8_t> image(static_cast<size_t>(size->w) * size->h * 3, 0);
    blit(top_rgb, top_width, top_height, at_one.top, image.data(), size->w);
    blit(bottom_rgb, bottom_width, bottom_height, at_one.bottom, image.data(), size->w);
    return image;
}

std::string pictures_in_user_dirs(const std::string& text, const std::string& home) {
    std::istringstream lines(text);
    std::string line, found;
    const std::string key = "XDG_PICTURES_DIR=\"";
    while (std::getline(lines, line)) {
        const size_t start = line.find_first_not_of(" \t");
        // The key must be the first thing on the line after blanks, so a setting commented out
        // with # is passed over.
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0) {
            continue;
        }
        const size_t from = start + key.size();
        const size_t end = line.find('"', from);
        if (end == std::string::npos) {
            continue;
        }
        std::string value = line.substr(from, end - from);
        // The variable's name must end there: $HOME/Pics is expanded, while $HOMEWARD/Pics is not
        // and is dropped below for lacking a leading slash.
        if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/')) {
            value = home + value.substr(5);
        }
        // Trimmed before the comparison with home, so that "$HOME/" counts as the home folder too;
        // a lone / is kept.
        while (value.size() > 1 && value.back() == '/') {
            value.pop_back();
        }
        found = value.empty() || value[0] != '/' || value == home ? "" : value;  // the last setting counts
    }
    return found;
}

std::string screenshot_directory(const std::string& named) {
    const char* pictures = std::getenv("XDG_PICTURES_DIR");
    if (pictures != nullptr && pictures[0] == '/' && is_directory(pictures)) {
        return pictures;
    }
    if (is_directory(named)) {
        return named;
    }
    const std::string home = home_directory();
    if (!home.empty() && is_directory(home + "/Pictures")) {
        return home + "/Pictures";
    }
    return data_directory();
}

std::string screenshot_path(const std::string& dir, const timespec& when) {
    struct tm local {};
    localtime_r(&when.tv_sec, &local);
    char name[96];
    // tm counts years from 1900 and months from 0. The milliseconds are cut, not rounded, so
    // 999,999,999 ns gives 999 and stays at three digits.
    std::snprintf(name, sizeof name, "/glimby-pixel-%04d%02d%02d-%02d%02d%02d-%03ld.png", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                  static_cast<long>(when.tv_nsec / 1000000));
    return dir + name;
}

std::string save_screenshot(Layout layout, const uint8_t* top, const uint8_t* bottom_rgb, const std::string& dir) {
    // Being static keeps these 288,000 bytes off the stack; calls share the buffer, so two must
    // not run at once.
    static uint8_t top_rgb[top_width * top_height * 3];
    top_to_rgb(top, top_rgb);
    Size size{};
    const std::vector<uint8_t> image = compose_screens(layout, top_rgb, bottom_rgb, &size);
    if (dir.empty()) {
        report("no directory for the screenshot (set XDG_PICTURES_DIR)");
        return "No directory for the screenshot";
    }
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    const std::string path = screenshot_path(dir, now);
    if (write_png(path, image.data(), size.w, size.h)) {
        report("screenshot saved to " + shown(path));
        return "Screenshot saved to " + path;
    }
    report("could not save the screenshot to " + shown(path));
    return "Could not save the screenshot to " + path;
}

}  // namespace host
