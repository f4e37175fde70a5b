// The configuration file with the bindings the controls page changed: only
// the entries of the actions whose keys (or buttons) changed take the new
// ones in place, keeping the line's comment; every other byte of the file
// (comments, blank lines, spacing, other sections and entries, even ones
// that do not read) stays as it is on disk, edits made there meanwhile
// too. A changed action the file did not name gets an entry at the end of
// its section.
#pragma once

#include <string>

#include "host/desktop/window_config.h"

namespace host {

// old_text is the file as it is now (empty for none: the defaults with
// their comments are the start then); before and after are the bindings as
// the page found and left them.
std::string config_with_bindings(const std::string& old_text, const Bindings& before, const Bindings& after);

}  // namespace host
