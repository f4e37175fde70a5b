// Bad command lines: each gets one line on standard error that names what
// is wrong, and exit status 2, before any frame runs or any file is
// touched. The cases carry --headless and a replay where they can, so that
// a wrongly accepted option runs headless instead of opening a window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/common/files/files.h"
#include "host/common/output/frame_output.h"
#include "host/common/output/picture_crc.h"
#include "host/native/startup.h"
#include "platform/system.h"
#include "test_support.h"

namespace {

// Checks the command line at three levels. The table of bad options goes through the real program:
// expand turns the placeholders into paths in a fresh directory, run_binary starts it, and the
// status and error text are compared. The number parser is called directly, with limits around its
// edges. The start-up tests call host_run inside the test process, so they can capture its streams
// and look at the platform's state after it returns.
struct OptionCase {
    std::vector<std::string> args;  // $R stands for a good replay, $F for a plain file, $D for a directory
    const char* named;              // what the message must name
};

// Each row has one thing wrong and is otherwise complete, so the name in the message can only come
// from that mistake. The bad frame lists carry a usable --dump-dir for this reason. When one of
// two options that belong together is absent, the absent one must be named: --dump-frames 1 alone
// expects --dump-dir.
const OptionCase cases[] = {
    {{"--bogus", "--headless", "--replay", "$R"}, "--bogus"},
    {{"stray", "--headless", "--replay", "$R"}, "stray"},
    {{"-x", "--headless", "--replay", "$R"}, "-x"},
    {{"--headless", "--replay"}, "--replay"},
    {{"--headless", "--replay="}, "--replay"},
    {{"--headless", "--replay", "$R", "--sd"}, "--sd"},
    {{"--headless", "--replay", "$R", "--scale", "0"}, "--scale"},
    {{"--headless", "--replay", "$R", "--scale", "17"}, "--scale"},
    {{"--headless", "--replay", "$R", "--scale", "-1"}, "--scale"},
    {{"--headless", "--replay", "$R", "--scale", "2x"}, "--scale"},
    {{"--headless", "--replay", "$R", "--scale", "99999999999999999999999"}, "--scale"},
    {{"--headless", "--replay", "$R", "--scale="}, "--scale"},
    {{"--headless", "--replay", "$R", "--layout", "diagonal"}, "--layout"},
    {{"--headless", "--replay", "$R", "--dump-dir", "$D", "--dump-frames", "junk"}, "--dump-frames"},
    {{"--headless", "--replay", "$R", "--dump-dir", "$D", "--dump-frames", "0"}, "--dump-frames"},
    {{"--headless", "--replay", "$R", "--dump-dir", "$D", "--dump-frames", "1,,2"}, "--dump-frames"},
    {{"--headless", "--replay", "$R", "--dump-dir", "$D", "--dump-frames", "1,"}, "--dump-frames"},
    {{"--headless", "--replay", "$R", "--dump-dir", "$D", "--dump-frames", ",1"}, "--dump-frames"},
    {{"--headless", "--replay", "$R", "--dump-dir", "$D", "--dump-frames", "-5"}, "--dump-frames"},
    {{"--headless", "--replay", "$R", "--dump-dir", "$D", "--dump-frames", "99999999999999999999999"}, "--dump-frames"},
    {{"--headless", "--replay", "$R", "--dump-dir", "$D", "--dump-frames", "20-10"}, "--dump-frames"},
    {{"--headless", "--replay", "$R", "--dump-dir", "$D", "--dump-frames", "1,5-x"}, "--dump-frames"},
    {{"--headless", "--replay", "$R", "--dump-frames", "1"}, "--dump-dir"},
    {{"--headless", "--replay", "$R", "--dump-frames", "all"}, "--dump-dir"},
    {{"--headless", "--replay", "$R", "--dump-dir", "$D"}, "--dump-frames"},
    {{"--headless", "--replay", "$R", "--dump-dir", "$F", "--dump-frames", "1"}, "--dump-dir"},
    {{"--headless", "--replay", "$R", "--sd", "$F"}, "--sd"},
    {{"--headless", "--replay", "$R", "--sd", "$F/below"}, "--sd"},
    {{"--headless"}, "--replay"},
    {{"--headless=yes", "--replay", "$R"}, "--headless"},
    {{"--headless", "--replay", "$R", "--frame-log", "$D/missing/log"}, "frame log"},
    {{"--headless", "--replay", "$R", "--record", "$D"}, "recording"},
    {{"--headless", "--replay", "$R", "--record", "$R"}, "--record"},
    {{"--headless", "--replay", "$R", "--frame-log", "$R"}, "--frame-log"},
    {{"--headless", "--replay", "$R", "--config"}, "--config"},
    {{"--write-config", "$F"}, "--write-config"},  // the player's file stays
    {{"--write-config", "$D/missing/new.ini"}, "--write-config"},
#if !GLIMBY_WINDOW
    // Without a window only a headless run is left; the window's options
    // above are refused by name.
    {{"--replay", "$R"}, "--headless"},
    {{}, "--headless"},
#endif
};

// Replaces each placeholder wherever it stands in the argument, so $F/below becomes a path beneath
// the plain file, where no directory can exist.
std::string expand(std::string arg, const test_support::TempDir& dir) {
    const std::pair<std::string, std::string> names[] = {
        {"$R", dir.file("good.replay")}, {"$F", dir.file("plain")}, {"$D", dir.file("dir")}};
    for (const auto& [token, path] : names) {
        // The 2 is the length of every token. The search starts again from the front after each
        // replacement, so the loop ends only if the path put in doesn't contain the token itself.
        for (size_t at = arg.find(token); at != std::string::npos; at = arg.find(token)) arg.replace(at, 2, path);
    }
    return arg;
}

TEST(Options, BadCommandLineGetsOneLineAndStatus2) {
    for (const OptionCase& c : cases) {
        // A new directory for each case, so that a file one run leaves behind can't change the
        // outcome of the next.
        test_support::TempDir dir;
        test_support::write_file(dir.file("good.replay"), "- *3\n");
        test_support::write_file(dir.file("plain"), "");
        std::filesystem::create_directory(dir.file("dir"));
        std::vector<std::string> args;
        std::string shown;
        for (const std::string& a : c.args) {
            args.push_back(expand(a, dir));
            // The trace keeps the placeholders, so a failing case reads as it does in the table
            // and not with temporary paths.
            shown += " " + a;
        }
        SCOPED_TRACE(shown);

        const test_support::RunResult result = test_support::run_binary(args, dir);
        EXPECT_EQ(result.status, 2);
        const std::string& said = result.error_output;
        // With 0 as the start position rfind can match only at the front, so this is a prefix
        // test. It is also the check that fails on empty output: there find gives npos and size()
        // - 1 wraps to the same value, so the next check would pass.
        EXPECT_EQ(said.rfind("glimby-pixel: ", 0), 0u) << said;
        // The first newline must be the last character, which means exactly one line, and an ended
        // one.
        EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
        EXPECT_NE(said.find(c.named), std::string::npos) << said;
        // Matters most for the rows that give $R to --record or --frame-log as well: opening that
        // output before the refusal would empty the replay.
        EXPECT_EQ(test_support::read_file(dir.file("good.replay")), "- *3\n") << "the replay is left alone";
    }
}

struct DecimalCase {
    const char* text;
    uint64_t limit;
    bool ok;
    uint64_t value;
};

// The limits aim at overflow. 18446744073709551616 is one past UINT64_MAX and would wrap to 0 if
// the sum were checked only afterwards. With "7" and limit 5, a check that computes limit - digit
// unsigned wraps to a huge number and would let the 7 through.
TEST(ParseDecimal, DigitsOnlyAndNeverPastTheLimit) {
    const DecimalCase cases[] = {
        {"0", 0, true, 0},
        {"1", 0, false, 0},
        {"5", 5, true, 5},
        {"7", 5, false, 0},  // a digit above a small limit
        {"9", 8, false, 0},
        {"16", 16, true, 16},
        {"17", 16, false, 0},
        {"18446744073709551615", UINT64_MAX, true, UINT64_MAX},
        {"18446744073709551616", UINT64_MAX, false, 0},
        {"", 10, false, 0},
        {"+1", 10, false, 0},
        {"1 ", 10, false, 0},
    };
    for (const DecimalCase& c : cases) {
        uint64_t value = 0;
        EXPECT_EQ(host::parse_decimal(c.text, c.limit, &value), c.ok) << "'" << c.text << "' up to " << c.limit;
        // After a refusal only the return value is checked; the 0 in those rows is a filler.
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

// --version: the version, then where the frame log's CRC-32 comes from.
TEST(StartUp, VersionNamesTheFrameLogsCrc) {
    const char* argv[] = {"glimby-pixel", "--version"};
    testing::internal::CaptureStdout();
    EXPECT_EQ(host::host_run(static_cast<int>(std::size(argv)), argv), 0);
    const std::string said = testing::internal::GetCapturedStdout();
    const size_t line_end = said.find('\n');
    ASSERT_NE(line_end, std::string::npos) << said;
    EXPECT_EQ(said.rfind("glimby-pixel 1.", 0), 0u) << said;
    // Compares everything after the first line, so a third line would fail too.
    EXPECT_EQ(said.substr(line_end + 1), std::string("frame log CRC-32: ") + host::crc32_name() + ", updated by " +
                                              host::picture_crc_path().name + "\n");
    // The search runs the other way round from usual: the reported name must occur within this
    // list of accepted ones.
    EXPECT_NE(std::string("ISA-L zlib table").find(host::crc32_name()), std::string::npos);
}

// An error after the replay is open leaves nothing behind: the run loop
// has no replay to read from any more, and the frame log is closed.
TEST(StartUp, AnEarlyErrorLeavesNothingOpen) {
    test_support::TempDir dir;
    test_support::write_file(dir.file("good.replay"), "- *3\n");
    const std::string replay = dir.file("good.replay");
    const std::string log = dir.file("frames.log");
    // A directory beneath a plain file can't be created, so the options themselves are well formed
    // and the run fails only when the dump directory is prepared.
    const std::string dump_below_file = dir.file("good.replay") + "/dumps";
    // The c_str() pointers belong to the strings above, which must stay alive and unchanged until
    // host_run returns.
    const char* argv[] = {"glimby-pixel", "--headless",    "--replay", replay.c_str(), "--frame-log",
                          log.c_str(),    "--dump-frames", "1",        "--dump-dir",   dump_below_file.c_str()};
    testing::internal::CaptureStderr();
    EXPECT_EQ(host::host_run(static_cast<int>(std::size(argv)), argv), 2);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("--dump-dir"), std::string::npos);
    EXPECT_FALSE(platform::app_running());
    // The refusal comes before the first frame, so no line was logged.
    EXPECT_EQ(test_support::read_file(log), "");
}

}  // namespace
