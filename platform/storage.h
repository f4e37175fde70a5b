// Files on the SD card, which the host stands in for with a directory.
#pragma once

#include <cstdio>

namespace platform {

// Whether a save may replace what the file holds: `stored` reads the file as
// it is just before the replace (null when there is none, or it is no plain
// file), `replacement` reads what the save wrote, both from their start.
// False keeps the old file. The platform calls it under the card's lock,
// perhaps on a thread of its own, so it may read nothing but its streams.
using ReplaceRule = bool (*)(FILE* stored, FILE* replacement);

// Called by the highscore load and save: opens a bare file name on the SD
// card. "rb" opens an existing file for reading. "w+b" opens a stream whose
// contents replace the file when it is closed: the old file stays whole
// until then. A missing card or file gives a null stream.
FILE* sd_open(const char* name, const char* mode);
// Closes a stream from sd_open. The contents of a replacing stream go to
// disk and then over the old file, if `rule` (when given) lets them; on any
// failure the old file is left exactly as it was. The replace may finish
// after sd_close has returned: nothing the caller sees depends on it.
void sd_close(FILE* stream, ReplaceRule rule = nullptr);

}  // namespace platform
