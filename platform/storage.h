// Files on the SD card, which the host stands in for with a directory.
#pragma once

#include <cstdio>

namespace platform {

// Called by the highscore load and save: opens a bare file name on the SD
// card. "rb" opens an existing file for reading. "w+b" opens a stream whose
// contents replace the file when sd_close succeeds: the old file stays whole
// until then. A missing card or file gives a null stream.
FILE* sd_open(const char* name, const char* mode);
// Closes a stream from sd_open. For a replacing stream it syncs the new
// contents to disk and moves them over the old file; on any failure the old
// file is left exactly as it was.
void sd_close(FILE* stream);

}  // namespace platform
