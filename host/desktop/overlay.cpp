/*
 * Builds text panels and the pointer's mark as RGBA images, and works out where panels go and how
 * text is broken into lines and pages. The steps fit together by their sizes: text_room gives the
 * columns for wrapped and the rows for text_page, text_panel draws the resulting lines, and
 * panel_rect places the image. The margins and line spacing used for drawing are used again for
 * measuring, so they must change together. Ids come from static counters, and the two marks are
 * kept once made.
 */
#include "host/desktop/overlay.h"

#include <algorithm>

#include "platform/port.h"

namespace host {

namespace {

constexpr int margin = text_margin;
constexpr int line_height = text_line_height;
constexpr int glyph_size = text_glyph_size;
// The room left around a panel in the output.
constexpr int edge = 8;
constexpr uint8_t background[4] = {16, 16, 24, 224};
constexpr uint8_t border[4] = {96, 96, 112, 255};
constexpr uint8_t ink[4] = {255, 255, 255, 255};

// Overwrites the pixel instead of blending, so ink replaces the background's alpha as well. The
// caller keeps x and y inside the panel: with w = 28, the pixel (2, 1) starts at byte (28 + 2) * 4
// = 120.
void put(Panel* panel, int x, int y, const uint8_t* rgba) {
    std::copy(rgba, rgba + 4, panel->rgba.begin() + (static_cast<size_t>(y) * panel->w + x) * 4);
}

}  // namespace

Panel text_panel(const std::vector<std::string>& lines) {
    Panel panel;
    size_t widest = 0;
    for (const std::string& line : lines) {
        // Width is counted in bytes, and each byte gets a cell of its own below.
        widest = std::max(widest, line.size());
    }
    if (lines.empty()) {
        return panel;
    }
    static uint64_t panels_made = 0;
    // Counting starts at 1, which leaves 0 to the empty panel returned above.
    panel.id = ++panels_made;
    panel.w = static_cast<int>(widest) * 8 + 2 * margin;
    // The last line has no gap below it, hence the 2 taken off: one line of two characters makes a
    // panel of 28 x 20.
    panel.h = static_cast<int>(lines.size()) * line_height - 2 + 2 * margin;
    panel.rgba.resize(static_cast<size_t>(panel.w) * panel.h * 4);
    for (int y = 0; y < panel.h; y++) {
        for (int x = 0; x < panel.w; x++) {
            const bool edge = x == 0 || y == 0 || x == panel.w - 1 || y == panel.h - 1;
            put(&panel, x, y, edge ? border : background);
        }
    }
    for (size_t row = 0; row < lines.size(); row++) {
        for (size_t column = 0; column < lines[row].size(); column++) {
            const uint8_t* glyph = platform::console_glyph(lines[row][column]);
            for (int gy = 0; gy < 8; gy++) {
                for (int gx = 0; gx < 8; gx++) {
                    // A glyph is eight bytes, one per row from the top, with the highest bit at
                    // the left: 0x81 lights the first and last pixel of its row.
                    if (glyph[gy] & (0x80 >> gx)) {
                        put(&panel, margin + static_cast<int>(column) * 8 + gx,
                            margin + static_cast<int>(row) * line_height + gy, ink);
                    }
                }
            }
        }
    }
    return panel;
}

const Panel& pointer_mark(bool touching) {
    static Panel marks[2];
    Panel& mark = marks[touching ? 1 : 0];
    // A width of 0 means this mark has not been drawn yet. Each is drawn once, so the reference
    // and the id stay the same from call to call.
    if (mark.w == 0) {
        constexpr int size = 9, middle = 4;
        constexpr uint8_t clear[4] = {0, 0, 0, 0}, dark[4] = {0, 0, 0, 255};
        mark.w = mark.h = size;
        mark.rgba.resize(size * size * 4);
        static uint64_t marks_made = 0;
        mark.id = ~(++marks_made);  // apart from the text panels' ids
        for (int y = 0; y < size; y++) {
            for (int x = 0; x < size; x++) {
                const int dx = x - middle, dy = y - middle;
                // Untouched, the arms stop two pixels from the centre: in the middle row dx = -1
                // to 1 fails the test and turns dark, while -4 to -2 and 2 to 4 are white.
                const bool arm = (dx == 0 || dy == 0) && (touching || dx * dx + dy * dy > 1);
                const bool edge = !arm && ((dx >= -1 && dx <= 1) || (dy >= -1 && dy <= 1));
                put(&mark, x, y, arm ? ink : edge ? dark : clear);
            }
        }
    }
    return mark;
}

Rect panel_rect(const Panel& panel, int output_w, int output_h, PanelPlace place) {
    return panel_rect_in(panel, {0, 0, output_w, output_h}, place);
}

Rect panel_rect_in(const Panel& panel, const Rect& area, PanelPlace place) {
    const int output_w = area.w, output_h = area.h;
    if (panel.w <= 0 || panel.h <= 0 || output_w <= 0 || output_h <= 0) {
        return {0, 0, 0, 0};
    }
    const int room_w = std::max(output_w - 2 * edge, 1);
    const int room_h = std::max(output_h - 2 * edge, 1);
    // With an output of 400 x 240 the room is 384 x 224: a panel of 150 x 100 fits twice both ways
    // and is doubled, one 200 wide stays at 1. The outer max lifts the 0 of a panel that is too
    // big.
    const int whole = std::max(1, std::min({2, room_w / panel.w, room_h / panel.h}));
    const int w = panel.w * whole, h = panel.h * whole;
    const int x = (output_w - w) / 2;
    const int y = place == PanelPlace::Centre ? (output_h - h) / 2
                  : place == PanelPlace::Top  ? edge
                                              : std::max(0, output_h - edge - h);
    // A panel larger than the area starts at its top left corner, so the beginning of the text
    // stays visible and the right and bottom run over.
    return {area.x + std::max(0, x), area.y + std::max(0, y), w, h};
}

TextRoom text_room(int output_w, int output_h) {
    // The rows get back the gap that the last line does not need. An output of 400 x 240 holds 372
    // / 8 = 46 columns and 214 / 10 = 21 rows.
    return {std::max(1, (output_w - 2 * edge - 2 * margin) / glyph_size),
            std::max(1, (output_h - 2 * edge - 2 * margin + line_height - glyph_size) / line_height)};
}

std::vector<std::string> wrapped(const std::vector<std::string>& lines, int columns) {
    const size_t width = static_cast<size_t>(std::max(columns, 4));
    std::vector<std::string> out;
    for (const std::string& line : lines) {
        std::string rest = line;
        bool first = true;
        while (rest.size() > width) {
            size_t cut = rest.find_last_of(" ,", width);
            // A cut below 3 could fall in the two-blank indent and take off no more than the
            // indent puts back. From 3 on the rest shrinks each round, so the loop ends; the
            // minimum width of 4 serves the same end.
            if (cut == std::string::npos || cut < 3) {
                cut = width;
            } else if (rest[cut] == ',') {
                cut++;  // the comma stays with its word
            }
            out.push_back(rest.substr(0, cut));
            const size_t next = rest.find_first_not_of(' ', cut);
            rest = "  " + (next == std::string::npos ? std::string() : rest.substr(next));
            first = false;
        }
        // An empty line of the input is kept, but a rest of blanks alone after a break is dropped.
        if (first || rest.find_first_not_of(' ') != std::string::npos) {
            out.push_back(rest);
        }
    }
    return out;
}

namespace {

// Where each page starts: rows - 1 lines a page (the last row says how to
// go on), but a page never ends on a label (a line ending in ':', as
// "Highscore:" is where its path did not fit beside it), which goes on to
// the next page with what it names.
std::vector<size_t> page_starts(const std::vector<std::string>& lines, int rows) {
    const size_t per_page = static_cast<size_t>(std::max(1, rows - 1));
    std::vector<size_t> starts = {0};
    while (lines.size() - starts.back() > per_page) {
        size_t next = starts.back() + per_page;
        const std::string& last = lines[next - 1];
        const size_t end = last.find_last_not_of(' ');
        if (end != std::string::npos && last[end] == ':' && next - 1 > starts.back()) next--;
        starts.push_back(next);
    }
    return starts;
}

}  // namespace

int page_count(const std::vector<std::string>& lines, int rows) {
    return static_cast<int>(page_starts(lines, rows).size());
}

std::vector<std::string> text_page(const std::vector<std::string>& lines, int rows, int page,
                                   const std::string& more_line, const std::string& last_line) {
    const std::vector<size_t> starts = page_starts(lines, rows);
    const int count = static_cast<int>(starts.size());
    // There is at least one page even without lines, so the range is valid; that page holds just
    // last_line.
    page = std::clamp(page, 0, count - 1);
    const size_t from = starts[page];
    const size_t to = page + 1 < count ? starts[page + 1] : lines.size();
    std::vector<std::string> out(lines.begin() + static_cast<long>(from), lines.begin() + static_cast<long>(to));
    out.push_back(page + 1 < count ? more_line : last_line);
    return out;
}

}  // namespace host
