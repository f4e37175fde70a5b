// Share links: replays compressed with raw DEFLATE and written in base64url,
// decoded byte for byte; every kind of bad link refused with one line and
// status 2 before anything runs; and a link playing to the same frame log
// as its replay file.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/common/replay/share_link.h"
#include "test_support.h"

namespace {

using test_support::TempDir;

// The fixtures' compressor: zlib at windowBits -15, as the page's
// CompressionStream('deflate-raw') writes it.
std::string deflate_raw(const std::string& text) {
    // A zeroed stream leaves the allocator hooks null, which makes zlib use its own malloc and
    // free.
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound needs the initialised stream, as the bound depends on its settings. With that
    // much room one deflate call with Z_FINISH must reach Z_STREAM_END, so no loop is needed. The
    // surplus is cut off below at total_out.
    std::string out(deflateBound(&stream, text.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Three bytes become four letters. The bits not yet written wait at the low end of `bits`: 2 after
// the first byte of a group, 4 after the second, none after the third. Older bits are never
// cleared. They move up and out of the 32-bit word, and the mask with 63 keeps them out of the
// letters.
std::string base64url(const std::string& bytes) {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    for (const char c : bytes) {
        // The cast matters where char is signed: a byte such as 0xff would otherwise widen to all
        // ones and spoil the bits still waiting above it.
        bits = (bits << 8) | static_cast<uint8_t>(c);
        count += 8;
        while (count >= 6) {
            count -= 6;
            out += letters[(bits >> count) & 63];
        }
    }
    // A rest of 2 or 4 bits is filled with zeros on the right to make a last letter. The final
    // byte 0x0a of the stored block below leaves the bits 10, which become 100000 = 32, the letter
    // 'g'. No padding is written.
    if (count > 0) out += letters[(bits << (6 - count)) & 63];
    return out;
}

std::string data_of(const std::string& replay) { return base64url(deflate_raw(replay)); }

// The message is cleared first, so a reused Error cannot show an earlier refusal beside a later
// result. A refusal comes back as the text "(refused)", which lets one EXPECT_EQ cover both
// outcomes. No text tested here equals it.
std::string decoded(const std::string& link, host::Error* error) {
    std::string text;
    error->message.clear();
    return host::decode_share_link(link, &text, error) ? text : "(refused)";
}

TEST(ShareLinkDecoding, HandBuiltAndCompressedRunsComeBackByteForByte) {
    host::Error error;
    // A stored block worked by hand: final, uncompressed; length 2 and its
    // complement, then "A\n". Bytes 01 02 00 fd ff 41 0a in base64url.
    EXPECT_EQ(decoded("AQIA_f9BCg", &error), "A\n") << error.message;
    // Python's zlib.compressobj(9, DEFLATED, -15) of docs/replays.md's example.
    const std::string example = "# start a flight and flap every 20 frames\nA\n- *19\nA\n- *19\n";
    // The text around DATA must not reach the decoder: what stands before `#run=` is dropped, and
    // DATA ends at the `&`.
    EXPECT_EQ(decoded("https://glimby.example/play/index.html#run="
                      "U1YoLkksKlFIVEjLyUzPADLyUoDMxAKF1LLUokoFIwOFtKLE3NRiLkcuXQUtQ0s4DQA&fast",
                      &error),
              example)
        << error.message;
    // Every byte value, CRLF and a line of the longest length survive.
    std::string all_bytes;
    for (int b = 0; b < 256; b++) all_bytes += static_cast<char>(b);
    // The first text begins with a NUL and holds bytes that are not valid UTF-8, so it comes back
    // whole only if lengths are used and nothing is treated as characters. "\r\n" must not be
    // turned into "\n". Decoding does not check that a text is a playable replay.
    const std::string texts[] = {all_bytes, "A\r\n- *3\r\n", std::string(4096, 'A') + "\n", "-\n"};
    for (const std::string& text : texts) {
        EXPECT_EQ(decoded("index.html#run=" + data_of(text), &error), text) << error.message;
        EXPECT_EQ(decoded(data_of(text), &error), text) << "DATA alone: " << error.message;
    }
}

TEST(ShareLinkDecoding, BadLinksSayWhatIsWrong) {
    const std::string good = data_of("A\n- *19\nA\n- *19\n");
    // Seven bytes in ten letters, the block worked by hand above. Its small size makes each cut
    // and each changed letter below easy to follow.
    const std::string stored = "AQIA_f9BCg";
    struct Case {
        std::string link;
        std::string said;
    };
    // Five letters of `stored` leave one over after a group of four, and 6 bits make no byte.
    // Eight letters are six whole bytes, but the block announces two bytes of text and only one is
    // there. 'h' is 33 where 'g' is 32, so a spare bit is set. An added 'A' completes an eighth
    // byte after the final block. Byte 07 starts a final block of the reserved type 3. The last
    // case has length 2 with complement 0; its explicit size of 5 keeps the NUL bytes.
    const Case cases[] = {
        {"index.html#run=", "holds no run"},
        {"index.html#run=&fast", "holds no run"},
        {good.substr(0, good.size() - 3), "cut short"},
        {stored.substr(0, 5), "cut short (its base64url data ends in a lone letter)"},
        {stored.substr(0, 8), "cut short (its compressed run ends early)"},
        {"AQIA+f9BCg", "bad base64url data: '+' is no letter"},
        {"AQIA/f9BCg", "bad base64url data: '/' is no letter"},
        {"AQIA_f9BCg=", "padding does not fill the last group"},
        {"AQIA_f9BCg===", "padding does not fill the last group"},
        {"AQIA_f9B=", "padding does not fill the last group"},
        {"AQIA=f9BCg==", "bad base64url data: '=' is no letter"},
        {"AQIA_f9BCh", "bits set that hold no data"},
        {"AQIA_f9BCgA", "more follows the end"},
        {base64url("\x07\xff\xff\xff"), "corrupt DEFLATE data"},
        {base64url(std::string("\x01\x02\x00\x00\x00", 5) + "A\n"), "corrupt DEFLATE data"},
    };
    for (const Case& c : cases) {
        host::Error error;
        EXPECT_EQ(decoded(c.link, &error), "(refused)") << c.link;
        // Only a piece of the message is compared here. The whole lines, as the program prints
        // them, are checked by the ShareLinkRuns tests.
        EXPECT_NE(error.message.find(c.said), std::string::npos) << c.link << " said: " << error.message;
    }
}

// Padding, as base64 tools write it, is read as no padding is.
TEST(ShareLinkDecoding, PaddingIsRead) {
    host::Error error;
    EXPECT_EQ(decoded("AQIA_f9BCg==", &error), "A\n") << error.message;
    const std::string data = data_of("A\n- *19\n");
    // With a remainder of 0 the next line would add four `=`, which is no valid padding. A
    // remainder of 2 gets two and 3 gets one; 1 cannot come from whole bytes.
    ASSERT_NE(data.size() % 4, 0u);
    const std::string padded = data + std::string(4 - data.size() % 4, '=');
    EXPECT_EQ(decoded("index.html#run=" + padded + "&fast", &error), "A\n- *19\n") << error.message;
}

// The page's options follow DATA, each after an `&`, and name whole words.
TEST(ShareLinkDecoding, ThePageOptionsFollowData) {
    struct Case {
        std::string link;
        bool fast;
    };
    // An option counts by its place, not by its spelling alone. In `#run=fast` the word is DATA
    // itself, in `?fast` it stands before the fragment, and `faster` is another word. Unknown or
    // empty options are passed over. The last case is true although the link holds no run, so
    // asking for an option does not depend on DATA being good.
    const Case cases[] = {
        {"index.html#run=AQIA_f9BCg", false},
        {"index.html#run=AQIA_f9BCg&fast", true},
        {"#run=AQIA_f9BCg&x&fast", true},
        {"#run=AQIA_f9BCg&fast&x", true},
        {"AQIA_f9BCg&fast", true},
        {"#run=AQIA_f9BCg&faster", false},
        {"#run=AQIA_f9BCg&&", false},
        {"#run=fast", false},
        {"index.html?fast#run=AQIA_f9BCg", false},
        {"#run=&fast", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::share_link_has_option(c.link, "fast"), c.fast) << c.link;
    }
}

TEST(ShareLinkDecoding, InflatingStopsAtTheLimit) {
    host::Error error;
    // The limit itself is allowed and one byte more is refused. A single repeated character keeps
    // the compressed link small while its text is huge, which is why the length of the link cannot
    // stand in for this check.
    const std::string at_limit(host::share_link_max_text, '-');
    // Sizes are compared rather than texts, so a failure prints two numbers and not the whole
    // text. A refusal would show as 9, the length of "(refused)".
    EXPECT_EQ(decoded(data_of(at_limit), &error).size(), at_limit.size()) << error.message;
    EXPECT_EQ(decoded(data_of(at_limit + "\n"), &error), "(refused)");
    EXPECT_NE(error.message.find("inflates past 64 MB"), std::string::npos) << error.message;
}

TEST(ShareLinkDecoding, AnExistingFileIsAFileWhateverItsName) {
    TempDir dir;
    // DATA can be part of a file name because base64url has no '/'. The same path is asked about
    // twice, before and after the file is made, so nothing but the file's existence can change the
    // answer.
    const std::string file = dir.file("x#run=" + data_of("A\n"));
    EXPECT_TRUE(host::is_share_link(file));
    test_support::write_file(file, "A\n");
    EXPECT_FALSE(host::is_share_link(file));
    EXPECT_TRUE(host::is_share_link("AQIA_f9BCg"));
    EXPECT_TRUE(host::is_share_link("AQIA_f9BCg==")) << "padded DATA";
    EXPECT_TRUE(host::is_share_link("flight.replay")) << "no file: tried as DATA, and said both ways";
    // std::filesystem::exists follows symbolic links and finds nothing here, so the check has to
    // look at the link itself.
    std::filesystem::create_symlink(dir.file("nowhere"), dir.file("dangling"));
    EXPECT_FALSE(host::is_share_link(dir.file("dangling"))) << "a link that leads nowhere is still a file";
    EXPECT_FALSE(host::is_share_link(""));
    // A lone '-' is also a letter of base64url, so it has to be ruled out by name rather than by
    // its characters.
    EXPECT_FALSE(host::is_share_link("-"));
}

TEST(ShareLinkDecoding, LongLinksAreNamedByTheirStart) {
    EXPECT_EQ(host::share_link_name("AQIA_f9BCg"), "AQIA_f9BCg");
    // A name holds at most 58 characters. A longer one keeps its first 57 and gets an ellipsis:
    // here the 38 characters up to `#run=` and then 19 of the A's.
    const std::string name = host::share_link_name("https://glimby.example/index.html#run=" + std::string(500, 'A'));
    EXPECT_EQ(name, "https://glimby.example/index.html#run=AAAAAAAAAAAAAAAAAAA…");
    EXPECT_EQ(host::share_link_name(std::string(58, 'A')), std::string(58, 'A')) << "no shorter for a cut";
    EXPECT_EQ(host::share_link_name(std::string(59, 'A')), std::string(57, 'A') + "…");
    // An é takes two bytes in UTF-8, so this name is 60 bytes but 58 characters and stays whole.
    // Counting bytes would cut it, perhaps in the middle of a letter.
    EXPECT_EQ(host::share_link_name(std::string(56, 'A') + "éé"), std::string(56, 'A') + "éé") << "characters";
    EXPECT_EQ(host::share_link_name(std::string(56, 'A') + "ééé"), std::string(56, 'A') + "é…");
    // A line feed in a link is escaped and the name quoted, so a message that holds the name stays
    // on one line.
    EXPECT_EQ(host::share_link_name("a\nb#run=x"), "'a\\nb#run=x'");
}

// --- whole runs of the program

std::string replays(const char* name) { return std::string(GLIMBY_SOURCE_DIR) + "/tests/replays/" + name; }

struct Played {
    test_support::RunResult result;
    std::string log;
};

// Plays a replay file or link headless on a new, empty card. The paths are the same for each call
// with one `dir`, so the card and the log of the previous play are removed first. Otherwise a
// saved highscore would carry over, or an old log could pass for that of a run that wrote none.
Played play(const TempDir& dir, const std::string& replay) {
    const std::string sd = dir.file("sd");
    std::filesystem::remove_all(sd);
    std::filesystem::create_directory(sd);
    const std::string log = dir.file("frames.log");
    std::remove(log.c_str());
    Played played{test_support::run_binary({"--headless", "--replay", replay, "--sd", sd, "--frame-log", log}, dir),
                  ""};
    // The log can be read only now, after run_binary has returned with the program's status.
    played.log = test_support::read_file(log);
    return played;
}

TEST(ShareLinkRuns, ALinkPlaysToTheFrameLogOfItsFile) {
    TempDir dir;
    const std::string file = replays("first_run.replay");
    const Played from_file = play(dir, file);
    ASSERT_EQ(from_file.result.status, 0) << from_file.result.error_output;
    // Two empty logs would be equal too, so the file's own run must have logged something before
    // the links are compared with it.
    ASSERT_FALSE(from_file.log.empty());
    const std::string data = data_of(test_support::read_file(file));
    for (const std::string& link : {"https://glimby.example/index.html#run=" + data + "&fast", data}) {
        const Played from_link = play(dir, link);
        EXPECT_EQ(from_link.result.status, 0) << from_link.result.error_output;
        EXPECT_EQ(from_link.log, from_file.log);
        // The save is two bytes, low byte first: a highscore of 1. The explicit length keeps the
        // NUL.
        EXPECT_EQ(test_support::read_file(dir.file("sd/glimbypixel.bin")), std::string("\x01\x00", 2));
    }
    // The check as docs/replays.md gives it: the log on standard output.
    std::filesystem::remove_all(dir.file("sd"));
    // The card directory was just removed and is not made again, so this run starts without one.
    // Standard output must equal the log exactly, which also shows that the program prints nothing
    // else there.
    const test_support::RunResult to_stdout = test_support::run_binary(
        {"--headless", "--replay", data, "--sd", dir.file("sd"), "--frame-log", "-"}, dir, dir.file("stdout.txt"));
    EXPECT_EQ(to_stdout.status, 0) << to_stdout.error_output;
    EXPECT_EQ(test_support::read_file(dir.file("stdout.txt")), from_file.log);
}

TEST(ShareLinkRuns, BadLinksStopWithOneLineAndStatusTwoLeavingTheCard) {
    TempDir dir;
    const std::string bad_replay = "index.html#run=" + data_of("A\n- *19\nQ\n");
    struct Case {
        std::string link;
        std::string line;
    };
    // An argument without `#run=` might have been meant as a file, so its message says both that
    // there is no such file and what is wrong with it as a link. With `#run=` only the link's
    // fault is told. "bestrun" has seven letters, so the last one carries two spare bits; 'n' is
    // 39, binary 100111, and has both set. The longest link is named by its first 57 characters.
    const Case cases[] = {
        {bad_replay, bad_replay + ":3: unknown token 'Q'\n"},
        {"AQIA_f9B", "AQIA_f9B: no such file, and not a share link: the link is cut short (its compressed run ends "
                     "early)\n"},
        {"index.html#run=AQIA*f9BCg", "index.html#run=AQIA*f9BCg: bad base64url data: '*' is no letter of it\n"},
        {"bestrun", "bestrun: no such file, and not a share link: bad base64url data: its last letter has bits set that "
                    "hold no data\n"},
        {dir.file("missing.replay"), dir.file("missing.replay") +
                                         ": no such file, and not a share link: bad base64url data: '/' is no letter "
                                         "of it\n"},
        {std::string(67747, 'A') + "+", std::string(57, 'A') +
                                            "…: no such file, and not a share link: bad base64url data: '+' is no "
                                            "letter of it\n"},
    };
    for (const Case& c : cases) {
        const std::string sd = dir.file("sd");
        std::filesystem::create_directory(sd);
        // A highscore of 7 is already on the card, so a save that was replaced, reset or removed
        // would show. From the second case on the directory exists, which create_directory
        // accepts.
        test_support::write_file(sd + "/glimbypixel.bin", std::string("\x07\x00", 2));
        const std::string log = dir.file("frames.log");
        const test_support::RunResult result =
            test_support::run_binary({"--headless", "--replay", c.link, "--sd", sd, "--frame-log", log}, dir);
        EXPECT_EQ(result.status, 2) << c.link;
        EXPECT_EQ(result.error_output, c.line);
        // The list of names also catches a temporary or additional file left beside the save.
        EXPECT_EQ(test_support::names_in(sd), std::vector<std::string>{"glimbypixel.bin"});
        EXPECT_EQ(test_support::read_file(sd + "/glimbypixel.bin"), std::string("\x07\x00", 2));
        EXPECT_FALSE(std::filesystem::exists(log)) << "nothing is written for a bad link";
    }
}

// A link refused before any frame leaves no trace on the player's own card
// either: the data directory is not made for it.
TEST(ShareLinkRuns, ARefusedLinkMakesNoDataDirectory) {
    TempDir dir;
    const char* before = std::getenv("XDG_DATA_HOME");
    // The value is copied because setenv may make the pointer from getenv invalid. After that
    // `before` is only compared with null, to tell an unset variable from an empty one when it is
    // put back.
    const std::string kept = before != nullptr ? before : "";
    ::setenv("XDG_DATA_HOME", dir.file("data").c_str(), 1);
    // No --sd is given, so the program would have to use its data directory under $XDG_DATA_HOME
    // for the card.
    const test_support::RunResult result = test_support::run_binary({"--headless", "--replay", "AQIA_f9B"}, dir);
    if (before != nullptr) {
        ::setenv("XDG_DATA_HOME", kept.c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }
    EXPECT_EQ(result.status, 2) << result.error_output;
    EXPECT_FALSE(std::filesystem::exists(dir.file("data"))) << "no $XDG_DATA_HOME made for a refused link";
}

// --link FILE prints a link that --replay plays to the frame log of the
// file; --link alone takes the best run kept in the data directory. The
// link decodes to the file byte for byte.
TEST(ShareLinkRuns, TheLinkOfAReplayPlaysAsTheReplayDoes) {
    TempDir dir;
    test_support::write_file(dir.file("comments.replay"), "# a flight\n- *40\nA\n- *30\nA *2\n- *90\n");
    const std::string data_home = dir.file("data");
    std::filesystem::create_directories(data_home + "/glimby-pixel/runs");
    // The kept best run is a different replay from the one named in the first case, so --link
    // alone cannot pass by printing that one again.
    std::filesystem::copy_file(replays("second_run.replay"), data_home + "/glimby-pixel/runs/best.replay");
    setenv("XDG_DATA_HOME", data_home.c_str(), 1);
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--link", replays("first_run.replay")}, replays("first_run.replay")},
        {{"--link=" + dir.file("comments.replay")}, dir.file("comments.replay")},
        {{"--link"}, replays("second_run.replay")},
    };
    for (const auto& [args, file] : cases) {
        SCOPED_TRACE(args.back());
        const test_support::RunResult printed = test_support::run_binary(args, dir, dir.file("link.txt"));
        ASSERT_EQ(printed.status, 0) << printed.error_output;
        EXPECT_EQ(printed.error_output, "");
        std::string link = test_support::read_file(dir.file("link.txt"));
        ASSERT_EQ(link.back(), '\n');
        // The line feed ends the printed line and is no part of the link; left on, it would be
        // decoded as part of DATA.
        link.pop_back();
        EXPECT_EQ(link.rfind("index.html#run=", 0), 0u) << link;
        std::string text;
        host::Error error;
        ASSERT_TRUE(host::decode_share_link(link, &text, &error)) << error.message;
        // Comments and spacing survive as well: the link carries the bytes of the file, not a
        // replay written anew from its frames.
        EXPECT_EQ(text, test_support::read_file(file));
        const Played from_file = play(dir, file);
        ASSERT_EQ(from_file.result.status, 0) << from_file.result.error_output;
        const Played from_link = play(dir, link);
        EXPECT_EQ(from_link.result.status, 0) << from_link.result.error_output;
        EXPECT_EQ(from_link.log, from_file.log);
        EXPECT_FALSE(from_file.log.empty());
    }
    unsetenv("XDG_DATA_HOME");
}

// What --link cannot make a link of: one line, status 2, nothing printed.
TEST(ShareLinkRuns, LinkRefusesWhatWouldNotPlay) {
    TempDir dir;
    test_support::write_file(dir.file("bad.replay"), "A\n- *19\nQ\n");
    // This directory is never made, so --link alone finds no best run, and its message must give
    // the full path where one would be.
    setenv("XDG_DATA_HOME", dir.file("empty").c_str(), 1);
    const struct {
        std::vector<std::string> args;
        std::string line;
    } cases[] = {
        {{"--link", dir.file("bad.replay")}, dir.file("bad.replay") + ":3: unknown token 'Q'\n"},
        {{"--link", dir.file("none.replay")}, dir.file("none.replay") + ": no such file\n"},
        {{"--link", dir.path()}, dir.path() + ": not a plain file\n"},
        {{"--link"}, "--link: no best run kept yet (" + dir.file("empty") + "/glimby-pixel/runs/best.replay)\n"},
        {{"--link", "--headless"}, "--link prints a run's share link: not with other options\n"},
        {{"--link="}, "--link needs a file after '='\n"},
    };
    for (const auto& c : cases) {
        const test_support::RunResult result = test_support::run_binary(c.args, dir, dir.file("link.txt"));
        EXPECT_EQ(result.status, 2) << c.args.back();
        // Every refusal of --link begins with the program's name, even a fault inside the replay.
        // The same kind of fault under --replay, tested above, begins with the name of the link.
        EXPECT_EQ(result.error_output, "glimby-pixel: " + c.line);
        EXPECT_EQ(test_support::read_file(dir.file("link.txt")), "");
    }
    unsetenv("XDG_DATA_HOME");
}

}  // namespace
