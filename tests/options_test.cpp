// Bad command lines: each gets one line on standard error that names what
// is wrong, and exit status 2, before any frame runs or any file is
// touched. The cases carry --headless and a replay where they can, so that
// a wrongly accepted option runs headless instead of opening a window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.h"

namespace {

struct OptionCase {
    std::vector<std::string> args;  // $R stands for a good replay, $F for a plain file, $D for a directory
    const char* named;              // what the message must name
};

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
    {{"--headless", "--replay", "$R", "--dump-dir", "$D", "--dump-frames", "99999999999999999999999"},
     "--dump-frames"},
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
};

std::string expand(std::string arg, const test_support::TempDir& dir) {
    const std::pair<std::string, std::string> names[] = {
        {"$R", dir.file("good.replay")}, {"$F", dir.file("plain")}, {"$D", dir.file("dir")}};
    for (const auto& [token, path] : names) {
        for (size_t at = arg.find(token); at != std::string::npos; at = arg.find(token)) arg.replace(at, 2, path);
    }
    return arg;
}

TEST(Options, BadCommandLineGetsOneLineAndStatus2) {
    for (const OptionCase& c : cases) {
        test_support::TempDir dir;
        test_support::write_file(dir.file("good.replay"), "- *3\n");
        test_support::write_file(dir.file("plain"), "");
        std::filesystem::create_directory(dir.file("dir"));
        std::vector<std::string> args;
        std::string shown;
        for (const std::string& a : c.args) {
            args.push_back(expand(a, dir));
            shown += " " + a;
        }
        SCOPED_TRACE(shown);

        const test_support::RunResult result = test_support::run_binary(args, dir);
        EXPECT_EQ(result.status, 2);
        const std::string& said = result.error_output;
        EXPECT_EQ(said.rfind("glimby-pixel: ", 0), 0u) << said;
        EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
        EXPECT_NE(said.find(c.named), std::string::npos) << said;
        EXPECT_EQ(test_support::read_file(dir.file("good.replay")), "- *3\n") << "the replay is left alone";
    }
}

}  // namespace
