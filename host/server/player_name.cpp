/*
 * Checks a player's name in one walk over its bytes. check_player_name has next_code_point decode
 * and step forward, and stops at the first bad byte or invisible character; emptiness and length
 * are judged after the walk.
 */
#include "host/server/player_name.h"

#include <cstdint>

namespace host::server {

namespace {

// The next code point of valid, shortest-form UTF-8; false at a bad byte.
bool next_code_point(std::string_view text, size_t* at, uint32_t* out) {
    // char may be signed, so bytes are made unsigned before they are compared.
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t first = byte(*at);
    size_t length = 0;
    uint32_t value = 0;
    uint32_t least = 0;
    if (first < 0x80) {
        *out = first;
        (*at)++;
        return true;
    } else if ((first & 0xe0) == 0xc0) {
        length = 2, value = first & 0x1f, least = 0x80;
    } else if ((first & 0xf0) == 0xe0) {
        length = 3, value = first & 0x0f, least = 0x800;
    } else if ((first & 0xf8) == 0xf0) {
        length = 4, value = first & 0x07, least = 0x10000;
    } else {
        return false;
    }
    // Must precede the loop, which would otherwise read past a sequence cut short.
    if (*at + length > text.size()) {
        return false;
    }
    for (size_t i = 1; i < length; i++) {
        if ((byte(*at + i) & 0xc0) != 0x80) {
            return false;
        }
        // Each following byte adds six bits: C3 A9 starts as 3 and becomes 0xE9.
        value = (value << 6) | (byte(*at + i) & 0x3f);
    }
    // Refuses overlong forms (C0 80 decodes to 0, below 0x80), surrogates and values beyond
    // Unicode.
    if (value < least || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) {
        return false;
    }
    *at += length;
    *out = value;
    return true;
}

bool invisible(uint32_t c) {
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0xad || (c >= 0x200b && c <= 0x200f) ||
           (c >= 0x2028 && c <= 0x202e) || (c >= 0x2060 && c <= 0x206f) || c == 0xfeff ||
           (c >= 0xfff9 && c <= 0xfffb) || (c >= 0xe0000 && c <= 0xe007f);
}

}  // namespace

bool check_player_name(std::string_view name, Error* error) {
    size_t at = 0;
    size_t characters = 0;
    bool only_blanks = true;
    while (at < name.size()) {
        uint32_t c = 0;
        if (!next_code_point(name, &at, &c)) {
            error->message = "the name is not UTF-8";
            return false;
        }
        if (invisible(c)) {
            error->message = "the name holds a control or invisible character";
            return false;
        }
        // Blanks are the space, the no-break space and the ideographic space; one other character
        // clears the flag for good.
        only_blanks = only_blanks && (c == ' ' || c == 0xa0 || c == 0x3000);
        characters++;
    }
    if (characters == 0 || only_blanks) {
        error->message = "the name is empty";
        return false;
    }
    // Counts code points, not bytes: 16 characters of three bytes each pass, while a letter with a
    // separate combining accent counts as two.
    if (characters > max_name_characters) {
        error->message = "the name is longer than 16 characters";
        return false;
    }
    return true;
}

}  // namespace host::server
