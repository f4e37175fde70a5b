// Standard output into the console on glibc: an unbuffered cookie stream
// whose writes go straight to the interpreter, put in place of stdout.
#include <sys/types.h>

#include <cstdio>

#include "platform/console.h"

namespace platform {

namespace {

ssize_t cookie_write(void*, const char* bytes, size_t count) {
    console_write(bytes, count);
    return static_cast<ssize_t>(count);
}

}  // namespace

void route_stdout_to_console() {
    static FILE* stream = nullptr;
    if (stream == nullptr) {
        cookie_io_functions_t io{};
        io.write = cookie_write;
        stream = fopencookie(nullptr, "w", io);
        if (stream == nullptr) {
            return;
        }
        setvbuf(stream, nullptr, _IONBF, 0);
    }
    stdout = stream;
}

}  // namespace platform
