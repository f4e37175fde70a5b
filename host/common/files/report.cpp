/*
 * Turns messages and outside values into text that fits on one line of standard error. utf8_length
 * is the base: the loops step through text by its result and treat 0 as one bad byte to escape.
 * Values are quoted by shown or shown_token while a message is put together, and write_line
 * escapes the finished message once more as the last barrier. That second pass leaves the first
 * one's escapes alone, since they are printable ASCII.
 */
#include "host/common/files/report.h"

#include <cstdio>

namespace host {

namespace {

bool is_control(unsigned char u) { return u < 32 || u == 127; }

// The length of the well-formed UTF-8 sequence at text[i], 0 when there is
// none (a stray continuation byte, an overlong or cut-off sequence, a
// surrogate or a code point past U+10FFFF).
size_t utf8_length(std::string_view text, size_t i) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    // Control bytes count as well-formed too, so callers test is_control separately.
    if (lead < 0x80) return 1;
    size_t length = 0;
    unsigned char low = 0x80, high = 0xbf;  // bounds of the second byte
    // 0xc0 and 0xc1 are left out because they could only begin overlong forms of ASCII.
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        // After 0xe0 a second byte below 0xa0 would be overlong; after 0xed one above 0x9f would
        // give a surrogate, as ED A0 80 would be U+D800.
        if (lead == 0xe0) low = 0xa0;
        if (lead == 0xed) high = 0x9f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        // 0xf0 needs at least 0x90 to reach U+10000, and 0xf4 at most 0x8f to stay within
        // U+10FFFF.
        if (lead == 0xf0) low = 0x90;
        if (lead == 0xf4) high = 0x8f;
    } else {
        return 0;
    }
    // Must come before the loop, which reads up to text[i + length - 1].
    if (i + length > text.size()) return 0;
    for (size_t k = 1; k < length; k++) {
        const unsigned char u = static_cast<unsigned char>(text[i + k]);
        if (k == 1 ? (u < low || u > high) : (u < 0x80 || u > 0xbf)) return 0;
    }
    return length;
}

std::string hex_byte(unsigned char u) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned>(u));
    return hex;
}

// Whether every byte is printable: no control byte and only UTF-8.
bool printable(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const size_t length = utf8_length(text, i);
        if (length == 0 || is_control(static_cast<unsigned char>(text[i]))) return false;
        i += length;
    }
    return true;
}

// Control bytes and bytes outside UTF-8 as \xNN; the rest as it is.
std::string escaped(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const unsigned char u = static_cast<unsigned char>(text[i]);
        const size_t length = utf8_length(text, i);
        if (length == 0 || is_control(u)) {
            out += hex_byte(u);
            i++;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}

}  // namespace

namespace {

void write_line(std::string_view prefix, std::string_view message) {
    // The line feed is added after escaping, so it is the one that ends the line.
    const std::string line = std::string(prefix) + escaped(message) + "\n";
    std::fputs(line.c_str(), stderr);
}

}  // namespace

void report(std::string_view message) { write_line("glimby-pixel: ", message); }

void report(const Error& error) { write_line(error.located ? "" : "glimby-pixel: ", error.message); }

std::string shown(std::string_view value) {
    // A printable value returns unquoted, even with quotes or backslashes in it; those are escaped
    // only once some other byte forces the quoted form.
    if (printable(value)) {
        return std::string(value);
    }
    std::string out = "'";
    for (size_t i = 0; i < value.size();) {
        const char c = value[i];
        const size_t length = utf8_length(value, i);
        switch (c) {
            case '\n': out += "\\n"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case '\'': out += "\\'"; break;
            case '\\': out += "\\\\"; break;
            default:
                if (length == 0 || is_control(static_cast<unsigned char>(c))) {
                    out += hex_byte(static_cast<unsigned char>(c));
                } else {
                    out.append(value.substr(i, length));
                    i += length;
                    // Continues the for loop, skipping the i++ below that serves the single-byte
                    // cases.
                    continue;
                }
        }
        i++;
    }
    return out + "'";
}

std::string shown_token(std::string_view token) {
    std::string out;
    // The cut counts input bytes before escaping, so 40 control bytes become 160 characters.
    for (char c : token.substr(0, 40)) {
        const unsigned char u = static_cast<unsigned char>(c);
        out += u >= 32 && u < 127 ? std::string(1, c) : hex_byte(u);
    }
    if (token.size() > 40) {
        out += "...";
    }
    return "'" + out + "'";
}

}  // namespace host
