// Standard output into the console in the web page. The C library's stdout
// cannot be replaced there, so its file descriptor is: it is moved onto a
// device of emscripten's file system whose every byte goes to the
// interpreter, and the stream is made unbuffered.
#include <emscripten.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "platform/internal.h"

namespace platform {

namespace {

constexpr const char* console_device = "/dev/console-screen";
int stdout_before = -1;  // the descriptor's earlier file while the console has it

// The JavaScript in EM_JS is no C++ to clang-format.
// clang-format off
EM_JS(void, make_console_device, (const char* path), {
    const name = UTF8ToString(path).split('/').pop();
    if (!FS.analyzePath('/dev/' + name).exists) {
        FS.createDevice('/dev', name, null, byte => Module._glimby_console_byte(byte & 255));
    }
});
// clang-format on

}  // namespace

void route_stdout_to_console() {
    std::fflush(stdout);
    make_console_device(console_device);
    const int fd = ::open(console_device, O_WRONLY);
    if (fd < 0) {
        return;
    }
    if (stdout_before < 0) {
        stdout_before = ::dup(STDOUT_FILENO);
    }
    if (fd != STDOUT_FILENO) {
        ::dup2(fd, STDOUT_FILENO);
        ::close(fd);
    }
    std::setvbuf(stdout, nullptr, _IONBF, 0);
}

// Every byte has reached the console as it was written.
void take_stdout() {}

void restore_stdout() {
    if (stdout_before >= 0) {
        std::fflush(stdout);
        ::dup2(stdout_before, STDOUT_FILENO);
        ::close(stdout_before);
        stdout_before = -1;
    }
}

}  // namespace platform

extern "C" EMSCRIPTEN_KEEPALIVE void glimby_console_byte(int byte) {
    const char c = static_cast<char>(byte);
    platform::console_take(&c, 1);
}
