// The program's parts that link libraries a plain headless run never needs
// (the window's SDL and X11, --submit's HTTP client and TLS) are modules of
// their own, loaded the first time they are needed; they call the game, the
// platform and the host in the program, which exports them.
#pragma once

#include <string>

#include "host/common/files/report.h"

namespace host {

// The symbol `entry` of the module `name` (such as "glimby-pixel-window.so"),
// looked for beside the program (the build tree), then where the
// installation puts the modules (GLIMBY_MODULE_DIR, relative to the
// program); null with why in *problem.
const void* program_module_entry(const char* name, const char* entry, Error* problem);

}  // namespace host
