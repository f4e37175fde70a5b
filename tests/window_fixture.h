// The window tests' fixture: a private Xvfb (and, where asked, a window
// manager on it), the game started on it as a user starts it, the tools
// that read it from outside (xdotool, ImageMagick), and the headless replay
// of what a window run recorded.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/port.h"
#include "tests/window_support.h"

namespace window_test {

struct Image {
    int w = 0, h = 0;
    std::string rgb;
    std::string at(int x, int y) const {
        if (x < 0 || y < 0 || x >= w || y >= h) return "outside";
        const size_t i = (static_cast<size_t>(y) * w + x) * 3;
        return std::to_string(static_cast<uint8_t>(rgb[i])) + "," + std::to_string(static_cast<uint8_t>(rgb[i + 1])) +
               "," + std::to_string(static_cast<uint8_t>(rgb[i + 2]));
    }
};

// A binary PPM as ImageMagick writes it, with any comment lines in its
// header (the window's name, from an X window dump).
inline Image read_ppm(const std::string& path) {
    Image image;
    const std::string data = read_file(path);
    std::istringstream in(data);
    const auto field = [&](auto* value) {
        while (in >> std::ws && in.peek() == '#') in.ignore(data.size(), '\n');
        in >> *value;
    };
    std::string magic;
    int maxval = 0;
    field(&magic);
    field(&image.w);
    field(&image.h);
    field(&maxval);
    if (magic != "P6" || maxval != 255) return Image{};
    in.get();
    image.rgb = data.substr(static_cast<size_t>(in.tellg()));
    if (image.rgb.size() < static_cast<size_t>(image.w) * image.h * 3) return Image{};
    return image;
}

// What the window shows, read from the X server into dir; empty when the
// window is not there. ImageMagick's import, asked for a window that is
// gone, waits for the user to pick another by hand: xwd fails at once.
inline Image capture_window(const std::string& window, const std::string& dir, const std::vector<std::string>& env) {
    const std::string dump = dir + "/shot.xwd", path = dir + "/shot.ppm";
    std::remove(path.c_str());
    Process xwd({"xwd", "-silent", "-id", window, "-out", dump}, env, dir + "/xwd.out", dir + "/xwd.err");
    if (xwd.wait_for(60) != 0) return Image{};
    Process convert({"convert", "xwd:" + dump, "-depth", "8", "ppm:" + path}, env, dir + "/convert.out",
                    dir + "/convert.err");
    if (convert.wait_for(60) != 0) return Image{};
    return read_ppm(path);
}

// A panel of text over the screens as the window shows it, read back from
// a capture: where it is, at which factor it is drawn, and its rows as
// text, each cell matched against the console's font pixel for pixel.
struct ShownPanel {
    int x = 0, y = 0, k = 0, w = 0, h = 0;
    std::vector<std::string> rows;
};

// The panel whose grey border has its top left corner highest and
// leftmost at or below `from_y`; k 0 when there is none.
inline ShownPanel read_panel(const Image& shot, int from_y = 0) {
    const std::string border = "96,96,112";
    ShownPanel p;
    for (int y = from_y; y < shot.h && p.k == 0; y++) {
        for (int x = 0; x < shot.w && p.k == 0; x++) {
            if (shot.at(x, y) == border && shot.at(x + 1, y) == border && shot.at(x, y + 1) == border) {
                p.x = x;
                p.y = y;
                p.k = shot.at(x + 1, y + 1) == border ? 2 : 1;
            }
        }
    }
    if (p.k == 0) return p;
    while (shot.at(p.x + p.w, p.y) == border) p.w++;
    while (shot.at(p.x, p.y + p.h) == border) p.h++;
    const int columns = (p.w / p.k - 12) / 8, rows = (p.h / p.k - 12 + 2) / 10;
    for (int row = 0; row < rows; row++) {
        std::string text;
        for (int column = 0; column < columns; column++) {
            char seen = '?';
            for (int c = 32; c < 127 && seen == '?'; c++) {
                const uint8_t* glyph = platform::console_glyph(static_cast<char>(c));
                bool same = true;
                for (int gy = 0; gy < 8 && same; gy++) {
                    for (int gx = 0; gx < 8 && same; gx++) {
                        const bool ink = shot.at(p.x + (6 + column * 8 + gx) * p.k, p.y + (6 + row * 10 + gy) * p.k) ==
                                         "255,255,255";
                        same = ink == ((glyph[gy] & (0x80 >> gx)) != 0);
                    }
                }
                if (same) seen = static_cast<char>(c);
            }
            text += seen;
        }
        p.rows.push_back(text.substr(0, text.find_last_not_of(' ') + 1));
    }
    return p;
}

class WindowOnXvfb : public ::testing::Test {
protected:
    void SetUp() override {
        char dir_template[] = "/tmp/glimby-window-XXXXXX";
        ASSERT_NE(mkdtemp(dir_template), nullptr);
        dir_ = dir_template;
        display_ = start_xvfb(&xvfb_, dir_, screen());
        ASSERT_NE(display_, "") << "Xvfb did not start: " << read_file(dir_ + "/xvfb.err");
        ASSERT_EQ(mkdir((dir_ + "/sd").c_str(), 0755), 0);
    }

    virtual std::string screen() const { return "1280x1024x24"; }

    void TearDown() override {
        game_.reset();
        wm_.reset();
        xvfb_.reset();
        if (!HasFailure()) {
            std::system(("rm -rf " + dir_).c_str());
        } else {
            std::fprintf(stderr, "files kept in %s\n", dir_.c_str());
        }
    }

    std::vector<std::string> env() const {
        // Leak reports from the X and SDL libraries are not the game's. Mesa
        // keeps its shader cache in the home directory of the user's passwd
        // entry, not $HOME, unless XDG_CACHE_HOME says where.
        return {"PATH=/usr/bin:/bin",
                "DISPLAY=" + display_,
                "HOME=" + dir_,
                "XDG_CACHE_HOME=" + dir_ + "/cache",
                "XDG_PICTURES_DIR=" + dir_,
                "ASAN_OPTIONS=detect_leaks=0"};
    }

    // Waits until no window of the game is left on the display: the X
    // server destroys an ended game's window only as it handles the closed
    // connection, and the next game's must not be taken for it.
    bool no_window_left() {
        return eventually([&] { return tool({"xdotool", "search", "--name", "Glimby Pixel"}) != 0; });
    }

    void start_game(const std::vector<std::string>& options) {
        ASSERT_TRUE(no_window_left()) << "an earlier game's window is still there";
        std::vector<std::string> args = {GLIMBY_BINARY, "--sd", dir_ + "/sd"};
        args.insert(args.end(), options.begin(), options.end());
        game_ = std::make_unique<Process>(args, env(), dir_ + "/game.out", dir_ + "/game.err");
    }

    // Runs a tool to its end; its exit status, -1 on a timeout.
    int tool(const std::vector<std::string>& args, std::string* out = nullptr) {
        Process p(args, env(), dir_ + "/tool.out", dir_ + "/tool.err");
        const int status = p.wait_for(60);
        if (out != nullptr) *out = read_file(dir_ + "/tool.out");
        return status;
    }

    std::string find_window() {
        std::string out;
        eventually([&] { return tool({"xdotool", "search", "--name", "Glimby Pixel"}, &out) == 0 && !out.empty(); });
        return out.substr(0, out.find('\n'));
    }

    Image capture(const std::string& window) { return capture_window(window, dir_, env()); }

    // The window's size as the X server has it, "WxH".
    std::string geometry(const std::string& window) {
        std::string out;
        tool({"xdotool", "getwindowgeometry", window}, &out);
        const size_t at = out.find("Geometry: ");
        return at == std::string::npos ? "" : out.substr(at + 10, out.find('\n', at) - at - 10);
    }

    // Where the window's own area (inside any frame) is on the screen,
    // "X,Y", as xwininfo has it: under a window manager xdotool adds the
    // frame's offset in once more.
    std::string position(const std::string& window) {
        std::string out;
        tool({"xwininfo", "-id", window}, &out);
        const auto field = [&out](const std::string& name) {
            const size_t at = out.find(name);
            if (at == std::string::npos) return std::string("?");
            const size_t from = out.find_first_not_of(' ', at + name.size());
            return out.substr(from, out.find('\n', from) - from);
        };
        return field("Absolute upper-left X:") + "," + field("Absolute upper-left Y:");
    }

    // Waits until the window has the size; the last size seen.
    std::string wait_for_geometry(const std::string& window, const std::string& wanted) {
        std::string seen;
        eventually([&] { return (seen = geometry(window)) == wanted; });
        return seen;
    }

    // Waits until the window's own area is where `placed` says it should be
    // (a window manager places it in a configure of its own, after the size);
    // the last place seen, "X,Y".
    template <class Placed>
    std::string wait_for_position(const std::string& window, Placed placed) {
        std::string seen;
        eventually([&] { return placed(seen = position(window)); });
        return seen;
    }

    // Waits until the window shows the colour at x, y (the top screen's sky
    // at its place in the layout: then a frame has been drawn); whether it did.
    bool wait_for_colour(const std::string& window, int x, int y, const std::string& rgb) {
        return eventually([&] { return capture(window).at(x, y) == rgb; });
    }

    // The game has handled every event the X server sent it before this:
    // the pause key (P) goes to it after them, and the dimmed screens show
    // that it got there. The window manager's configures that came before
    // are among them. The sky at x, y shows before and no more after; the
    // game is left paused.
    bool game_caught_up(const std::string& window, int x, int y) {
        const std::string sky = "150,150,255";
        return wait_for_colour(window, x, y, sky) && tool({"xdotool", "key", "--window", window, "p"}) == 0 &&
               eventually([&] { return capture(window).at(x, y) != sky; });
    }

    // Whether the window asks "Press Return again to quit".
    bool asks_to_quit(const std::string& window) {
        for (const std::string& row : read_panel(capture(window)).rows) {
            if (row.find("Press Return again to quit") != std::string::npos) return true;
        }
        return false;
    }

    // START (Enter) pressed after `before` (xdotool key's arguments) and
    // answered, as a player does: the second Enter once the window asks
    // and half a second has gone by, the least the question takes (it
    // asked before it showed). The program judges by its own clock: an
    // answer it takes up four seconds after asking or later, as it may on
    // a loaded machine, only asks again, and the next is the answer.
    // Whether the game ended.
    bool quit_by_start(const std::string& window, std::vector<std::string> before = {}) {
        before.insert(before.begin(), {"xdotool", "key"});
        before.push_back("Return");
        if (tool(before) != 0) return false;
        return eventually([&] {
            if (!eventually([&] { return game_->ended() || asks_to_quit(window); })) return false;
            if (game_->ended()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            return tool({"xdotool", "key", "Return"}) == 0 && eventually([&] {
                       return game_->ended() || asks_to_quit(window);
                   }) && game_->ended();
        });
    }

    // openbox on the display, until the test ends.
    bool start_wm() {
        wm_ = start_window_manager(display_, dir_);
        return wm_ != nullptr;
    }

    // Whether the recording, played headless on a card as empty as the
    // window's was, gives the same frame log as the window run; a message
    // when not.
    std::string replays_alike(const std::string& recording, const std::string& window_log) {
        const std::string card = dir_ + "/replay-card";
        std::system(("rm -rf '" + card + "'").c_str());
        mkdir(card.c_str(), 0755);
        Process headless(
            {GLIMBY_BINARY, "--headless", "--sd", card, "--replay", recording, "--frame-log", dir_ + "/headless.log"},
            env(), dir_ + "/headless.out", dir_ + "/headless.err");
        if (headless.wait_for(60) != 0) return "the headless run failed: " + read_file(dir_ + "/headless.err");
        const std::string log = read_file(window_log);
        if (log.empty()) return "no frame log from the window";
        if (log != read_file(dir_ + "/headless.log")) return "frame logs differ; see " + dir_;
        return "";
    }

    int count_in_errors(const std::string& text) {
        const std::string said = read_file(dir_ + "/game.err");
        int n = 0;
        for (size_t at = said.find(text); at != std::string::npos; at = said.find(text, at + 1)) n++;
        return n;
    }

    std::string dir_;
    std::string display_;
    std::unique_ptr<Process> xvfb_;
    std::unique_ptr<Process> wm_;
    std::unique_ptr<Process> game_;
};

// A desktop of the usual size, on which the large layout at scale 2 does
// not fit.
class WindowOnFullHd : public WindowOnXvfb {
protected:
    std::string screen() const override { return "1920x1080x24"; }
};

}  // namespace window_test
