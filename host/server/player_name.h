// The names that runs are ranked under: 1 to 16 printable characters of
// UTF-8. Control characters, invisible format characters (which can turn
// text around or hide it) and names of blanks alone are refused; the rest
// is stored as sent and shown escaped wherever it is shown.
#pragma once

#include <string>
#include <string_view>

#include "host/common/files/report.h"

namespace host::server {

constexpr size_t max_name_characters = 16;

// False with why in *error.
bool check_player_name(std::string_view name, Error* error);

}  // namespace host::server
