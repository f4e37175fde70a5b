// The server's log: one line each on standard error,
// "glimby-pixel-server: MESSAGE", with whatever came from outside escaped.
#pragma once

#include <string_view>

namespace host::server {

void log_line(std::string_view message);

}  // namespace host::server
