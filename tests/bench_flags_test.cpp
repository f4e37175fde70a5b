// The benchmark program writes what its flags ask for: the console table
// with the copy-floor ratios by default, and plain JSON or CSV, on standard
// output or in the --benchmark_out file, without the ratios mixed in.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "test_support.h"

namespace {

// A path as one word of a shell command, wherever the build lives.
std::string shell_quoted(const std::string& path) {
    std::string quoted = "'";
    for (const char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// A quick run of two measurements, the copy floor among them.
std::string run_bench(const std::string& flags) {
    const std::string command = shell_quoted(GLIMBY_BENCH) +
                                " --benchmark_filter='copy floor|update_flight' --benchmark_min_time=0.001 " + flags +
                                " 2>/dev/null";
    FILE* const out = ::popen(command.c_str(), "r");
    std::string text;
    if (out == nullptr) {
        ADD_FAILURE() << "cannot run " << command;
        return text;
    }
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, out)) > 0;) {
        text.append(chunk, n);
    }
    EXPECT_EQ(::pclose(out), 0) << command;
    return text;
}

const char* const ratio_heading = "As a multiple of the copy floor";

TEST(BenchFlags, ConsoleTableWithRatios) {
    const std::string text = run_bench("--benchmark_color=false");
    EXPECT_NE(text.find("update_flight"), std::string::npos) << text;
    EXPECT_NE(text.find(ratio_heading), std::string::npos) << text;
}

TEST(BenchFlags, JsonAndCsvAreThemselves) {
    const std::string json = run_bench("--benchmark_format=json");
    EXPECT_EQ(json.rfind("{\n", 0), 0u) << json;
    EXPECT_EQ(json.substr(json.size() - 2), "}\n") << json;
    EXPECT_NE(json.find("\"name\": \"update_flight\""), std::string::npos) << json;
    EXPECT_EQ(json.find(ratio_heading), std::string::npos) << json;

    const std::string csv = run_bench("--benchmark_format=csv");
    EXPECT_EQ(csv.rfind("name,iterations,", 0), 0u) << csv;
    EXPECT_NE(csv.find("\n\"update_flight\","), std::string::npos) << csv;
    EXPECT_EQ(csv.find(ratio_heading), std::string::npos) << csv;
}

TEST(BenchFlags, OutFileHoldsJsonBesideTheConsole) {
    test_support::TempDir dir;
    const std::string path = dir.file("out.json");
    const std::string console = run_bench("--benchmark_color=false --benchmark_out=" + shell_quoted(path));
    EXPECT_NE(console.find(ratio_heading), std::string::npos) << console;
    const std::string json = test_support::read_file(path);
    EXPECT_EQ(json.rfind("{\n", 0), 0u) << json;
    EXPECT_NE(json.find("\"name\": \"update_flight\""), std::string::npos) << json;
    EXPECT_EQ(json.find(ratio_heading), std::string::npos) << json;
}

}  // namespace
