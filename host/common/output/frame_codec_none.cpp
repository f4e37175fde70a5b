// A build without libpng: the web page, which shows its frames on the
// canvas, and a headless runner built with GLIMBY_PNG=OFF, which refuses
// --dump-frames.
#include "host/common/output/picture.h"

namespace host {

bool png_writer_built() { return false; }

bool write_png(const std::string&, const uint8_t*, int, int) { return false; }

}  // namespace host
