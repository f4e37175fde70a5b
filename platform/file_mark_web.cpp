// The page's file system keeps no extended attributes: a temporary file's
// name is its mark.
#include "platform/internal.h"

namespace platform {

void mark_temporary(int) {}

bool marked_temporary(int) { return true; }

void unmark_temporary(int) {}

}  // namespace platform
