/*
 * Keeps a path on one line of a message, quoting and escaping it only when a control character
 * makes that necessary.
 */
#include "host/common/quoting.h"

#include <algorithm>
#include <cstdio>

namespace host {

namespace {

bool is_control(char c) {
    // Where char is signed, bytes from 128 up are negative and would pass for control characters;
    // the cast leaves UTF-8 text alone.
    const unsigned char u = static_cast<unsigned char>(c);
    return u < 32 || u == 127;
}

}  // namespace

std::string shown_path(std::string_view path) {
    if (std::none_of(path.begin(), path.end(), is_control)) {
        return std::string(path);
    }
    std::string shown = "'";
    for (const char c : path) {
        switch (c) {
            case '\n': shown += "\\n"; break;
            case '\t': shown += "\\t"; break;
            case '\r': shown += "\\r"; break;
            case '\'': shown += "\\'"; break;
            case '\\': shown += "\\\\"; break;
            default:
                if (is_control(c)) {
                    char hex[8];
                    // Byte 27 becomes \x1b: four characters and the closing zero, within the 8
                    // bytes.
                    std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<unsigned>(static_cast<unsigned char>(c)));
                    shown += hex;
                } else {
                    shown += c;
                }
        }
    }
    return shown + "'";
}

}  // namespace host
