// Share links: a run as a web address, so that anyone can watch and check
// it.
//
//   index.html#run=DATA[&OPTION...]
//
// DATA is the replay's text, unchanged, compressed with raw DEFLATE (RFC
// 1951, zlib's windowBits -15) and written in base64url without padding
// (RFC 4648 section 5); `=` padding, as other tools write it, is read too.
// What follows DATA after `&` is for the page (`fast`); the native program
// reads DATA and nothing after it. The page hands the whole link to the
// same decoder.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "host/common/files/report.h"

namespace host {

// A link's run may inflate to no more than this.
constexpr size_t share_link_max_text = 64u << 20;

// What marks a link rather than DATA alone.
constexpr std::string_view share_link_marker = "#run=";

// Whether an argument of --replay or --watch is to be read as a link rather
// than a file: an existing file (a link, even one that leads nowhere) is a
// file, and "-" is standard input; anything else is a link when it holds
// "#run=", and else is tried as DATA alone.
bool is_share_link(const std::string& argument);
// How messages name a link: as it is when short, else its first 57
// characters and "…".
std::string share_link_name(std::string_view link);
// The replay text a link (or DATA alone) holds. False with what is wrong in
// *error (without the link's name): no run in it, a letter outside
// base64url, data cut short, corrupt DEFLATE data, more than
// share_link_max_text bytes once inflated, or data after the end.
bool decode_share_link(std::string_view link, std::string* text, Error* error);
// Whether OPTION is one of the page's options after DATA (`&fast`).
bool share_link_has_option(std::string_view link, std::string_view option);
// The share link of a replay file, index.html#run=DATA, for the page's
// address to go before: the file read whole (a plain file of at most
// share_link_max_text bytes) and checked as --replay checks it, so that
// the link plays as the file does. False with one line in *error,
// "FILE: ..." or "FILE:LINE: ...".
bool share_link_of_file(const std::string& path, std::string* link, Error* error);

}  // namespace host
