// Standard output into the console on glibc: an unbuffered cookie stream
// whose writes go straight to the interpreter, put in place of stdout.
#include <sys/types.h>

#include <cstdio>

#include "platform/internal.h"

namespace platform {

namespace {

FILE* console_stream = nullptr;
FILE* stdout_before = nullptr;  // while the console has standard output

ssize_t cookie_write(void*, const char* bytes, size_t count) {
    console_write(bytes, count);
    return static_cast<ssize_t>(count);
}

}  // namespace

void route_stdout_to_console() {
    if (console_stream == nullptr) {
        cookie_io_functions_t io{};
        io.write = cookie_write;
        console_stream = fopencookie(nullptr, "w", io);
        if (console_stream == nullptr) {
            return;
        }
        setvbuf(console_stream, nullptr, _IONBF, 0);
    }
    if (stdout != console_stream) {
        stdout_before = stdout;
        stdout = console_stream;
    }
}

void restore_stdout() {
    if (stdout_before != nullptr && stdout == console_stream) {
        stdout = stdout_before;
    }
    stdout_before = nullptr;
}

}  // namespace platform
