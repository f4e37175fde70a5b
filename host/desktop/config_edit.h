// The configuration file with new bindings, as the controls page leaves
// them: every other line of it (comments, blank lines, other sections and
// entries) stays as the player wrote it, an entry of a changed action gets
// the new keys or buttons in place, and an action the file did not name
// but that no longer has its defaults is added at the end of its section.
#pragma once

#include <string>

#include "host/desktop/window_config.h"

namespace host {

// old_text is the file as it is (empty for none: the defaults with their
// comments are the start then).
std::string config_with_bindings(const std::string& old_text, const Bindings& bindings);

}  // namespace host
