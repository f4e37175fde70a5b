/*
 * Turns a replay file into a link and a link back into replay text. Making a link reads the file,
 * checks it as a replay, deflates it and spells the bytes in base64url; reading one cuts DATA out
 * of the link and undoes the last two steps in reverse. The text that comes out has not been
 * checked as a replay, which is left to the caller. Without zlib both directions fail with a
 * message, while recognising and naming links still work.
 */
#include "host/common/replay/share_link.h"

#include <sys/stat.h>
#if GLIMBY_WITH_ZLIB
#include <zlib.h>
#endif

#include <cstdint>
#include <vector>

#include "host/common/files/files.h"
#include "host/common/files/report.h"
#include "host/common/replay/replay.h"

namespace host {

namespace {

constexpr std::string_view link_marker = share_link_marker;
constexpr size_t name_characters = 57;

// The value of a base64url letter, -1 for any other byte.
int letter_value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '-') return 62;
    if (c == '_') return 63;
    return -1;
}

// Strict base64url without padding: every letter in the alphabet, no
// length that leaves a lone letter, and the unused low bits of the last
// letter zero, so that each byte string has exactly one spelling.
bool decode_base64url(std::string_view data, std::vector<uint8_t>* bytes, Error* error) {
    // Padding, where it is given, fills the last group of four.
    const size_t unpadded = data.find_last_not_of('=') + 1;
    // "QQ==" passes, with two letters and two signs making four; "QQ=" is refused because its
    // length is no multiple of four.
    if (unpadded < data.size()) {
        const size_t padding = data.size() - unpadded;
        if (padding > 2 || data.size() % 4 != 0 || unpadded % 4 != 4 - padding) {
            error->message = "bad base64url data: its '=' padding does not fill the last group of four letters";
            return false;
        }
        data = data.substr(0, unpadded);
    }
    // A lone letter carries six bits, too few for a byte, so something must be lost.
    if (data.size() % 4 == 1) {
        error->message = "the link is cut short (its base64url data ends in a lone letter)";
        return false;
    }
    bytes->reserve(data.size() / 4 * 3 + 2);
    uint32_t bits = 0;
    int count = 0;
    for (const char c : data) {
        const int value = letter_value(c);
        if (value < 0) {
            error->message = "bad base64url data: " + shown_token(std::string_view(&c, 1)) + " is no letter of it";
            return false;
        }
        bits = (bits << 6) | static_cast<uint32_t>(value);
        count += 6;
        // Only the bits not yet written stay in the accumulator, so the shift never overflows. For
        // "QUI" (16, 20, 8): 16 * 64 + 20 = 1044 gives byte 65 and leaves 4 in four bits, then 4 *
        // 64 + 8 = 264 gives byte 66 and leaves 0.
        if (count >= 8) {
            count -= 8;
            bytes->push_back(static_cast<uint8_t>(bits >> count));
            bits &= (1u << count) - 1;
        }
    }
    // "QQ" leaves 0 after byte 65, but "QR" leaves 1 after the same byte and is refused.
    if (bits != 0) {
        error->message = "bad base64url data: its last letter has bits set that hold no data";
        return false;
    }
    return true;
}

std::string base64url(const std::string& bytes) {
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    out.reserve(bytes.size() / 3 * 4 + 4);
    uint32_t bits = 0;
    int count = 0;
    for (const char c : bytes) {
        // At most four bits wait from the byte before, so sixteen are room enough and the mask
        // drops those already spent. The cast to unsigned keeps a byte above 127 from spreading
        // its sign over them.
        bits = ((bits << 8) | static_cast<uint8_t>(c)) & 0xffff;
        count += 8;
        while (count >= 6) {
            count -= 6;
            out += letters[(bits >> count) & 63];
        }
    }
    // The last letter is filled up with zero bits, as the decoder demands: the single byte 65
    // gives Q (16) and leaves 01, which becomes 010000, another Q.
    if (count > 0) {
        out += letters[(bits << (6 - count)) & 63];
    }
    return out;
}

#if GLIMBY_WITH_ZLIB
// The smallest stream zlib makes: a link is pasted and sent about.
bool deflate_raw(const std::string& text, std::string* compressed, Error* error) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
        error->message = "cannot compress the run: out of memory";
        return false;
    }
    // deflateBound is the most the stream can need, so a single deflate call with Z_FINISH must
    // reach the end; any other status is a failure. The string is then cut to the bytes really
    // written.
    compressed->assign(deflateBound(&stream, text.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(compressed->data());
    stream.avail_out = static_cast<uInt>(compressed->size());
    const int status = deflate(&stream, Z_FINISH);
    compressed->resize(stream.total_out);
    deflateEnd(&stream);
    if (status != Z_STREAM_END) {
        error->message = "cannot compress the run";
        return false;
    }
    return true;
}

bool inflate_raw(const std::vector<uint8_t>& compressed, std::string* text, Error* error) {
    z_stream stream{};
    if (inflateInit2(&stream, -15) != Z_OK) {
        error->message = "cannot inflate the run: out of memory";
        return false;
    }
    stream.next_in = const_cast<Bytef*>(compressed.data());
    stream.avail_in = static_cast<uInt>(compressed.size());
    text->clear();
    constexpr size_t chunk = 1 << 16;
    int status = Z_OK;
    // Once a chunk past the limit has come out, the run is known to be too long.
    while (status == Z_OK && text->size() <= share_link_max_text) {
        // The output pointer is set anew each round because growing the string may move it. The
        // second resize drops the part of the chunk that inflate left unfilled, so the size is
        // always the count of bytes produced.
        const size_t before = text->size();
        text->resize(before + chunk);
        stream.next_out = reinterpret_cast<Bytef*>(text->data() + before);
        stream.avail_out = static_cast<uInt>(chunk);
        // Input that ends early shows up here as Z_BUF_ERROR: once all of it is used and the
        // stream is not finished, a further call can make no progress.
        status = inflate(&stream, Z_NO_FLUSH);
        text->resize(before + chunk - stream.avail_out);
    }
    const bool trailing = status == Z_STREAM_END && stream.avail_in != 0;
    const bool too_long = text->size() > share_link_max_text;
    const std::string detail = stream.msg != nullptr ? stream.msg : "no detail";
    inflateEnd(&stream);
    if (status == Z_STREAM_END && !trailing && !too_long) {
        return true;
    }
    // Length is tested first, since a run past the limit usually leaves the loop with status Z_OK,
    // which would otherwise end up in the last branch as a memory error.
    if (too_long) {
        error->message = "the run inflates past " + std::to_string(share_link_max_text >> 20) + " MB";
    } else if (trailing) {
        error->message = "bad data: more follows the end of the compressed run";
    } else if (status == Z_BUF_ERROR) {
        error->message = "the link is cut short (its compressed run ends early)";
    } else if (status == Z_DATA_ERROR) {
        error->message = std::string("corrupt DEFLATE data (") + detail + ")";
    } else {
        error->message = "cannot inflate the run: out of memory";
    }
    return false;
}
#else
// A runner built without zlib (GLIMBY_ZLIB=OFF) knows a link when it sees
// one, and says it cannot read it.
bool inflate_raw(const std::vector<uint8_t>&, std::string*, Error* error) {
    error->message = "this build reads no share links (built with GLIMBY_ZLIB=OFF)";
    return false;
}

bool deflate_raw(const std::string&, std::string*, Error* error) {
    error->message = "this build makes no share links (built with GLIMBY_ZLIB=OFF)";
    return false;
}
#endif

// What follows the marker, or all of a value without one: DATA, then the
// options, each after an `&`.
std::string_view data_and_options(std::string_view link) {
    // The first marker counts, whatever address stands before it: "index.html#run=AB&fast" gives
    // "AB&fast".
    const size_t marker = link.find(link_marker);
    return marker == std::string_view::npos ? link : link.substr(marker + link_marker.size());
}

}  // namespace

// Any failure of lstat makes the argument a link, including a name too long to be a path, as a
// long link's DATA can be.
bool is_share_link(const std::string& argument) {
    struct stat st;
    // "-" is standard input, no DATA.
    return !argument.empty() && argument != "-" && ::lstat(argument.c_str(), &st) != 0;
}

std::string share_link_name(std::string_view link) {
    // Characters, not bytes: a cut never splits one.
    std::vector<size_t> starts;
    // Collecting stops at 59 starts, enough to know that the link is too long. One of 58
    // characters is shown whole, because 57 and the ellipsis would take as much room.
    for (size_t i = 0; i < link.size() && starts.size() <= name_characters + 1; i++) {
        // In UTF-8 a byte of the form 10xxxxxx continues a character, so only other bytes begin
        // one.
        if ((static_cast<unsigned char>(link[i]) & 0xc0) != 0x80) {
            starts.push_back(i);
        }
    }
    if (starts.size() <= name_characters + 1) {
        return shown(link);
    }
    return shown(std::string(link.substr(0, starts[name_characters])) + "…");
}

bool decode_share_link(std::string_view link, std::string* text, Error* error) {
    std::string_view data = data_and_options(link);
    data = data.substr(0, data.find('&'));
    if (data.empty()) {
        error->message = "the link holds no run (nothing after #run=)";
        return false;
    }
    std::vector<uint8_t> compressed;
    return decode_base64url(data, &compressed, error) && inflate_raw(compressed, text, error);
}

bool share_link_has_option(std::string_view link, std::string_view option) {
    std::string_view rest = data_and_options(link);
    for (size_t amp = rest.find('&'); amp != std::string_view::npos; amp = rest.find('&')) {
        rest = rest.substr(amp + 1);
        // The option must match everything up to the next `&` or the end: "fast" is found in
        // "&fast&x" but not in "&faster".
        if (rest.substr(0, rest.find('&')) == option) {
            return true;
        }
    }
    return false;
}

bool share_link_of_file(const std::string& path, std::string* link, Error* error) {
    std::string text;
    Error problem;
    if (!read_small_file(path, share_link_max_text, &text, &problem)) {
        error->message = shown(path) + ": " + (problem.message.empty() ? "no such file" : problem.message);
        return false;
    }
    ReplayReader check;
    std::string compressed;
    // The reader takes its own copy of the text, so the same bytes can be compressed afterwards.
    // Its messages already carry the file's name; those of deflate_raw do not and get it added
    // below.
    if (!check.open_text(shown(path), text, error)) {
        return false;
    }
    if (!deflate_raw(text, &compressed, error)) {
        error->message = shown(path) + ": " + error->message;
        return false;
    }
    *link = std::string("index.html") + std::string(link_marker) + base64url(compressed);
    return true;
}

}  // namespace host
