// Paths in one-line messages.
#pragma once

#include <string>
#include <string_view>

namespace host {

// The path as messages show it: exactly as given, unless it holds a line
// feed or another control character, which would break the message's one
// line; then in single quotes with those characters, quotes and
// backslashes escaped (\n, \t, \r, \xNN, \', \\).
std::string shown_path(std::string_view path);

}  // namespace host
