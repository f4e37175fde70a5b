// The mark of a temporary file where the file system keeps extended
// attributes: user.glimby-pixel = temporary.
#include <sys/xattr.h>

#include <cerrno>
#include <string_view>

#include "platform/internal.h"

namespace platform {

namespace {

constexpr const char* mark_name = "user.glimby-pixel";
constexpr std::string_view mark_value = "temporary";

}  // namespace

void mark_temporary(int fd) { (void)::fsetxattr(fd, mark_name, mark_value.data(), mark_value.size(), 0); }

// Where the file system keeps no extended attributes, the name is the mark.
bool marked_temporary(int fd) {
    char value[16];
    const ssize_t length = ::fgetxattr(fd, mark_name, value, sizeof value);
    if (length < 0) {
        return errno == ENOTSUP;
    }
    return std::string_view(value, static_cast<size_t>(length)) == mark_value;
}

void unmark_temporary(int fd) { (void)::fremovexattr(fd, mark_name); }

}  // namespace platform
