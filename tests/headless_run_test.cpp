// Whole runs of the program without a window: hand-written replays in, the
// frame log and PNG dumps out.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using test_support::LoggedFrame;
using test_support::Rgb;
using test_support::TempDir;

std::string fixture(const char* name) { return std::string(GLIMBY_SOURCE_DIR) + "/tests/fixtures/" + name; }

struct ReplayRun {
    test_support::RunResult result;
    std::vector<LoggedFrame> frames;
};

ReplayRun run_replay(const TempDir& dir, const char* replay, std::vector<std::string> extra = {}) {
    const std::string log = dir.file("frames.log");
    std::vector<std::string> args{"--headless", "--replay", fixture(replay), "--frame-log", log, "--sd", dir.path()};
    args.insert(args.end(), extra.begin(), extra.end());
    ReplayRun run{test_support::run_binary(args, dir), {}};
    run.frames = test_support::read_frame_log(log);
    return run;
}

std::string crc_of(const std::vector<uint8_t>& picture) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08lx",
                  static_cast<unsigned long>(crc32(0L, picture.data(), static_cast<uInt>(picture.size()))));
    return hex;
}

TEST(HeadlessRun, NoFramesMeansNoPage) {
    TempDir dir;
    const ReplayRun run = run_replay(dir, "no_frames.replay");
    EXPECT_EQ(run.result.status, 0) << run.result.error_output;
    EXPECT_TRUE(test_support::read_file(dir.file("frames.log")).empty());
}

// The window and --submit are modules of their own, loaded only when a
// window opens or a run is sent: a headless run, its --help aside, loads no
// SDL, no X11, and no HTTP client with its TLS and compression.
TEST(HeadlessRun, LoadsNoWindowOrSubmitLibraries) {
    TempDir dir;
    test_support::write_file(dir.file("one.replay"), "A\n");
    setenv("LD_DEBUG", "files", 1);
    const test_support::Outcome run =
        test_support::run_program({"--headless", "--replay", dir.file("one.replay"), "--sd", dir.file("card")}, dir);
    unsetenv("LD_DEBUG");
    EXPECT_EQ(run.status, 0) << run.said;
    EXPECT_NE(run.said.find("libc.so"), std::string::npos) << "the loader says what it loads";
    for (const char* library : {"libSDL2", "libX11", "glimby-pixel-window", "libcpp-httplib", "libssl", "libcrypto",
                                "libbrotli", "glimby-pixel-submit"}) {
        EXPECT_EQ(run.said.find(library), std::string::npos) << library;
    }
}

TEST(HeadlessRun, TitlePageAndPictureFromTheFirstFrame) {
    TempDir dir;
    test_support::write_file(dir.file("glimbypixel.bin"), "\x34\x12");
    const ReplayRun run = run_replay(dir, "title_idle.replay");
    EXPECT_EQ(run.result.status, 0) << run.result.error_output;

    ASSERT_EQ(run.frames.size(), 5u);
    const std::string title_crc = crc_of(test_support::default_title_picture());
    for (size_t i = 0; i < run.frames.size(); i++) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(run.frames[i].number, i + 1);
        EXPECT_EQ(run.frames[i].crc, title_crc);
        // The page is written once, in the first frame.
        EXPECT_EQ(run.frames[i].text.size(), i == 0 ? 30u : 0u);
    }
    const std::vector<std::string>& page = run.frames[0].text;
    ASSERT_EQ(page.size(), 30u);
    EXPECT_EQ(page[8].substr(13, 12), "Glimby Pixel");
    EXPECT_EQ(page[19].substr(18, 5), "4660 ");
    EXPECT_EQ(page[0].substr(0, 9), "Ver. 1.1 ");
}

TEST(HeadlessRun, NothingAfterTheStartFrame) {
    TempDir dir;
    const ReplayRun run = run_replay(dir, "start_on_third_frame.replay");
    EXPECT_EQ(run.result.status, 0) << run.result.error_output;
    ASSERT_EQ(run.frames.size(), 2u);
    EXPECT_EQ(run.frames[0].number, 1u);
    EXPECT_EQ(run.frames[1].number, 2u);
}

struct Image {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    Rgb at(int x, int y) const {
        const uint8_t* p = &rgb[(static_cast<size_t>(y) * width + x) * 3];
        return {p[0], p[1], p[2]};
    }
};

Image read_png(const std::string& path) {
    Image image;
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        ADD_FAILURE() << path << ": " << png.message;
        return image;
    }
    png.format = PNG_FORMAT_RGB;
    image.rgb.resize(PNG_IMAGE_SIZE(png));
    if (!png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr)) {
        ADD_FAILURE() << path << ": " << png.message;
        png_image_free(&png);
        return image;
    }
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    return image;
}

struct Probe {
    int column, row;  // picture coordinates, from 1
    Rgb colour;
    const char* what;
};

TEST(HeadlessRun, DumpedFramesShowTheSceneColours) {
    TempDir dir;
    const std::string dumps = dir.file("dumps");
    const ReplayRun run = run_replay(dir, "first_pipe.replay", {"--dump-dir", dumps, "--dump-frames", "1,21"});
    ASSERT_EQ(run.result.status, 0) << run.result.error_output;
    ASSERT_EQ(run.frames.size(), 21u);

    // Frame 1: the start of the flight, glimby at velocity 16, pipes off screen.
    // Frame 21, after 20 updates: pipe 0 at column 361 (to 396) with its gap
    // rows 21 to 89; the glimby has risen to height 159 (rows 81 to 94) and
    // falls with velocity -4.
    struct Dump {
        const char* file;
        std::vector<Probe> probes;
    };
    const Dump dumps_expected[] = {
        {"top-000001.png",
         {{75, 120, {176, 224, 224}, "glimby top-left"},
          {88, 133, {176, 224, 224}, "glimby bottom-right"},
          {89, 133, test_support::sky, "right of the glimby"},
          {10, 10, test_support::sky, "sky"},
          {400, 224, test_support::sky, "sky, no pipe yet"},
          {10, 225, test_support::grass, "grass line"},
          {10, 235, test_support::ground, "ground"},
          {8, 226, test_support::grass, "stripe"}}},
        {"top-000021.png",
         {{361, 1, test_support::pipe_grey, "upper part"},
          {396, 20, test_support::pipe_grey, "upper part, last row"},
          {380, 21, test_support::sky, "gap, first row"},
          {380, 89, test_support::sky, "gap, last row"},
          {380, 90, test_support::pipe_grey, "lower part"},
          {396, 224, test_support::pipe_grey, "lower part, last row"},
          {380, 225, test_support::grass, "grass under the pipe"},
          {397, 10, test_support::sky, "right of the pipe"},
          {360, 10, test_support::sky, "left of the pipe"},
          {80, 88, {206, 194, 194}, "falling glimby"},
          {80, 80, test_support::sky, "above the glimby"},
          {80, 95, test_support::sky, "below the glimby"}}},
    };
    for (const Dump& d : dumps_expected) {
        SCOPED_TRACE(d.file);
        const Image image = read_png(dumps + "/" + d.file);
        ASSERT_EQ(image.width, 400);
        ASSERT_EQ(image.height, 240);
        for (const Probe& p : d.probes) {
            const Rgb got = image.at(p.column - 1, p.row - 1);
            EXPECT_EQ(got, p.colour) << p.what << " at " << p.column << "," << p.row << ": " << int(got.red) << ","
                                     << int(got.green) << "," << int(got.blue);
        }
    }

    // The bottom image: the score page in light grey on black.
    const Image bottom = read_png(dumps + "/bottom-000001.png");
    ASSERT_EQ(bottom.width, 320);
    ASSERT_EQ(bottom.height, 240);
    int lit_in_score = 0, lit_elsewhere = 0;
    for (int y = 0; y < 240; y++) {
        for (int x = 0; x < 320; x++) {
            const Rgb p = bottom.at(x, y);
            ASSERT_TRUE(p == (Rgb{192, 192, 192}) || p == (Rgb{0, 0, 0})) << x << "," << y;
            const bool lit = p.red == 192;
            // "Score" in row 8 from column 16, "0" in row 10 at column 18
            const bool in_text = (y / 8 == 8 && x / 8 >= 16 && x / 8 <= 20) || (y / 8 == 10 && x / 8 == 18);
            (in_text ? lit_in_score : lit_elsewhere) += lit ? 1 : 0;
        }
    }
    EXPECT_GT(lit_in_score, 6 * 8);
    EXPECT_EQ(lit_elsewhere, 0);
}

// Ranges, open ranges and all dump exactly the frames they name, each top
// image the whole title picture, pixel for pixel. Frames asked for by
// number or by a closed range that the five-frame run never reaches are
// named, with status 1; an open range asks only for what the run reaches.
TEST(HeadlessRun, DumpRangesWriteTheFramesNamed) {
    const struct {
        const char* list;
        std::vector<int> frames;
        const char* unreached;  // the frames the message names, "" for none
    } cases[] = {
        {"2-3,5-", {2, 3, 5}, ""},  {"all", {1, 2, 3, 4, 5}, ""},   {"4,1-2,3-", {1, 2, 3, 4, 5}, ""},
        {"5-9", {5}, "frames 6-9"}, {"2,7,9-", {2}, "frames 7,9-"}, {"6-", {}, "frames 6-"},
        {"1,6", {1}, "frame 6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        TempDir dir;
        const std::string dumps = dir.file("dumps");
        const ReplayRun run = run_replay(dir, "title_idle.replay", {"--dump-dir", dumps, "--dump-frames", c.list});
        const std::string said =
            c.unreached[0] == '\0'
                ? ""
                : std::string("glimby-pixel: --dump-frames: the run ended at frame 5, before ") + c.unreached + "\n";
        EXPECT_EQ(run.result.error_output, said);
        ASSERT_EQ(run.result.status, said.empty() ? 0 : 1) << run.result.error_output;
        ASSERT_EQ(run.frames.size(), 5u);

        std::vector<std::string> expected;
        for (int f : c.frames) {
            char name[2][32];
            std::snprintf(name[0], sizeof name[0], "bottom-%06d.png", f);
            std::snprintf(name[1], sizeof name[1], "top-%06d.png", f);
            expected.insert(expected.end(), {name[0], name[1]});
        }
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(dumps)) {
            found.push_back(entry.path().filename().string());
        }
        std::sort(found.begin(), found.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(found, expected);
    }

    TempDir dir;
    const std::string dumps = dir.file("dumps");
    const ReplayRun run = run_replay(dir, "title_idle.replay", {"--dump-dir", dumps, "--dump-frames", "5-"});
    ASSERT_EQ(run.result.status, 0) << run.result.error_output;
    const std::vector<uint8_t> title = test_support::default_title_picture();
    const Image image = read_png(dumps + "/top-000005.png");
    ASSERT_EQ(image.width, 400);
    ASSERT_EQ(image.height, 240);
    for (int y = 0; y < 240; y++) {
        for (int x = 0; x < 400; x++) {
            // Framebuffer columns run from the bottom row up, in BGR.
            const uint8_t* p = &title[(static_cast<size_t>(x) * 240 + (239 - y)) * 3];
            ASSERT_EQ(image.at(x, y), (Rgb{p[2], p[1], p[0]})) << x << "," << y;
        }
    }
}

// A dump that cannot be written (here a file size limit below the images,
// one of them larger than the C library's write buffer, so that the write
// fails inside the PNG writer) stops the run at once with one line naming
// the image, and status 1; the frames it never reached are not named again.
TEST(HeadlessRun, UnwritableDumpIsOneLineAndStatus1) {
    TempDir dir;
    const std::string dumps = dir.file("dumps");
    // A flight with pipes and a crash or two: frame 300 shows pipes, glimby
    // and ground.
    std::string flight = "A\n";
    for (int i = 0; i < 9; i++) flight += "- *33\nY\n";
    test_support::write_file(dir.file("flight.replay"), flight);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 1000;
    setrlimit(RLIMIT_FSIZE, &small);  // the program inherits it
    const test_support::RunResult result =
        test_support::run_binary({"--headless", "--replay", dir.file("flight.replay"), "--sd", dir.path(), "--dump-dir",
                                  dumps, "--dump-frames", "1,300"},
                                 dir);
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.error_output, "glimby-pixel: " + dumps + "/top-000001.png: cannot write the frame image\n");
}

// "-" is standard output for --frame-log, --record and --write-config and
// standard input for --replay, as command-line users expect: the same
// bytes as with files, and no file called "-". Two outputs on standard
// output are refused; a bad line of standard input is named as such.
TEST(HeadlessRun, DashIsStandardOutputAndInput) {
    using test_support::read_file;
    using test_support::write_file;
    TempDir dir;
    write_file(dir.file("flight.replay"), "- *30\nA\n- *19\nA\n- *40\nSTART\n");
    ASSERT_EQ(::mkdir(dir.file("sd").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dir.file("sd2").c_str(), 0755), 0);
    const std::string in_dir = "cd '" + dir.path() + "' && '" + GLIMBY_BINARY + "' ";
    ASSERT_EQ(
        std::system(
            (in_dir + "--headless --sd sd --replay flight.replay --frame-log files.log --record files.rec").c_str()),
        0);
    ASSERT_EQ(
        std::system((in_dir + "--headless --sd sd2 --replay - --frame-log - < flight.replay > streamed.log").c_str()),
        0);
    EXPECT_EQ(read_file(dir.file("streamed.log")), read_file(dir.file("files.log")));
    EXPECT_GT(read_file(dir.file("files.log")).size(), 100u);
    std::system(("rm -rf '" + dir.file("sd2") + "' && mkdir '" + dir.file("sd2") + "'").c_str());
    ASSERT_EQ(std::system((in_dir + "--headless --sd sd2 --replay flight.replay --record - > streamed.rec").c_str()),
              0);
    EXPECT_EQ(read_file(dir.file("streamed.rec")), read_file(dir.file("files.rec")));
    ASSERT_EQ(std::system((in_dir + "--write-config - > written.ini").c_str()), 0);
    EXPECT_NE(read_file(dir.file("written.ini")).find("[keyboard]"), std::string::npos);
    struct stat st;
    EXPECT_NE(::stat(dir.file("-").c_str(), &st), 0) << "no file called -";

    EXPECT_EQ(WEXITSTATUS(std::system(
                  (in_dir + "--headless --sd sd2 --replay flight.replay --record - --frame-log - > /dev/null 2> err")
                      .c_str())),
              2);
    EXPECT_EQ(read_file(dir.file("err")), "glimby-pixel: --record - and --frame-log - are the same file\n");
    EXPECT_EQ(WEXITSTATUS(std::system((in_dir + "--headless --replay - < /dev/null 2> err").c_str())), 0)
        << "an empty replay runs no frame";
    EXPECT_EQ(WEXITSTATUS(std::system((in_dir + "--headless --replay - 2> err <<'EOF'\nA\nbogus\nEOF").c_str())), 2);
    EXPECT_EQ(read_file(dir.file("err")), "standard input:2: unknown token 'bogus'\n");
}

}  // namespace
