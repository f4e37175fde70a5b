#include "host/desktop/overlay.h"

#include <algorithm>

#include "platform/port.h"

namespace host {

namespace {

constexpr int margin = 6;
constexpr int line_height = 10;
constexpr uint8_t background[4] = {16, 16, 24, 224};
constexpr uint8_t border[4] = {96, 96, 112, 255};
constexpr uint8_t ink[4] = {255, 255, 255, 255};

void put(Panel* panel, int x, int y, const uint8_t* rgba) {
    std::copy(rgba, rgba + 4, panel->rgba.begin() + (static_cast<size_t>(y) * panel->w + x) * 4);
}

}  // namespace

Panel text_panel(const std::vector<std::string>& lines) {
    Panel panel;
    size_t widest = 0;
    for (const std::string& line : lines) {
        widest = std::max(widest, line.size());
    }
    if (lines.empty()) {
        return panel;
    }
    static uint64_t panels_made = 0;
    panel.id = ++panels_made;
    panel.w = static_cast<int>(widest) * 8 + 2 * margin;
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

Rect panel_rect(const Panel& panel, int output_w, int output_h, PanelPlace place) {
    constexpr int edge = 8;
    if (panel.w <= 0 || panel.h <= 0 || output_w <= 0 || output_h <= 0) {
        return {0, 0, 0, 0};
    }
    const int room_w = std::max(output_w - 2 * edge, 1);
    const int room_h = std::max(output_h - 2 * edge, 1);
    const int whole = std::min({2, room_w / panel.w, room_h / panel.h});
    int w = panel.w * whole, h = panel.h * whole;
    if (whole < 1) {
        const double s = std::min(static_cast<double>(room_w) / panel.w, static_cast<double>(room_h) / panel.h);
        w = std::max(1, static_cast<int>(panel.w * s));
        h = std::max(1, static_cast<int>(panel.h * s));
    }
    const int x = (output_w - w) / 2;
    const int y = place == PanelPlace::Centre ? (output_h - h) / 2 : output_h - edge - h;
    return {x, y, w, h};
}

}  // namespace host
