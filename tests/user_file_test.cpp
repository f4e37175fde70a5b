// The user's own files that the program reads once (the configuration, the
// window's state, user-dirs.dirs) when they are not plain, small files: a
// pipe with no writer, a device, a file of a gigabyte. Each is skipped with
// one line, without blocking and without reading more than its limit; what
// is missing is skipped in silence. And the window's state and the
// configuration are replaced as the card's save file is, with the
// temporaries of killed writes cleared.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/common/files/files.h"
#include "host/desktop/config.h"
#include "host/desktop/window_state.h"
#include "platform/file_replace.h"
#include "test_support.h"

namespace {

using test_support::names_in;
using test_support::TempDir;
using test_support::write_file;

// A file of `size` bytes that takes no room: it reads as zeros.
void make_sparse(const std::string& path, off_t size) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
}

// The ways a name can be no plain, small file.
struct NotAFile {
    const char* name;
    std::function<void(const std::string& path)> make;
    const char* problem;
};

const std::vector<NotAFile>& not_files() {
    static const std::vector<NotAFile> cases = {
        {"a pipe without a writer", [](const std::string& p) { ::mkfifo(p.c_str(), 0644); }, "not a plain file"},
        {"a link to /dev/zero", [](const std::string& p) { std::filesystem::create_symlink("/dev/zero", p); },
         "not a plain file"},
        {"a directory", [](const std::string& p) { std::filesystem::create_directory(p); }, "not a plain file"},
        {"a gigabyte", [](const std::string& p) { make_sparse(p, off_t{1} << 30); }, "larger than"},
    };
    return cases;
}

// The peak memory of this process so far, in kilobytes.
long peak_kb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST(UserFiles, OnlyPlainSmallFilesAreRead) {
    TempDir dir;
    std::string text;
    host::Error problem;
    write_file(dir.file("small"), "abc");
    EXPECT_TRUE(host::read_small_file(dir.file("small"), 3, &text, &problem));
    EXPECT_EQ(text, "abc");
    write_file(dir.file("over"), "abcd");
    EXPECT_FALSE(host::read_small_file(dir.file("over"), 3, &text, &problem));
    EXPECT_EQ(problem.message, "larger than 3 bytes");
    EXPECT_EQ(text, "");
    EXPECT_FALSE(host::read_small_file(dir.file("missing"), 3, &text, &problem));
    EXPECT_EQ(problem.message, "") << "a missing file is said by nobody";
    const long before = peak_kb();
    int made = 0;
    for (const NotAFile& c : not_files()) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("file" + std::to_string(made++));
        c.make(path);
        EXPECT_FALSE(host::read_small_file(path, 4096, &text, &problem));
        EXPECT_EQ(problem.message.rfind(c.problem, 0), 0u) << problem.message;
    }
    EXPECT_LT(peak_kb() - before, 16 * 1024) << "read no more than the limit";
}

// Each of the files skipped with one line, and nothing taken from it.
TEST(UserFiles, ConfigurationWindowStateAndUserDirsSkipWhatIsNoFile) {
    for (const NotAFile& c : not_files()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("file");
        c.make(path);

        host::WindowConfig config;
        std::vector<std::string> warnings;
        host::load_config(path, &config, &warnings);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0].rfind(path + ": " + c.problem, 0), 0u) << warnings[0];

        testing::internal::CaptureStderr();
        const host::WindowState state = host::load_window_state(path);
        std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.rfind("glimby-pixel: " + path + ": " + c.problem, 0), 0u) << said;
        EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
        EXPECT_FALSE(state.scale);

        // user-dirs.dirs, read once at start-up, before it was read at every
        // redraw of the help.
        std::filesystem::create_directory(dir.file("config"));
        c.make(dir.file("config/user-dirs.dirs"));
        setenv("HOME", dir.path().c_str(), 1);
        setenv("XDG_CONFIG_HOME", dir.file("config").c_str(), 1);
        testing::internal::CaptureStderr();
        EXPECT_EQ(host::pictures_named_in_user_dirs(), "");
        said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.rfind("glimby-pixel: " + dir.file("config/user-dirs.dirs") + ": " + c.problem, 0), 0u) << said;
        unsetenv("XDG_CONFIG_HOME");
    }
}

// A marked temporary file of `name` in dir, as a write killed on the way
// leaves it.
void leave_temporary(const TempDir& dir, const std::string& name) {
    const int dir_fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    std::string leftover;
    const int fd = platform::create_temporary(dir_fd, name, &leftover);
    ASSERT_GE(fd, 0);
    (void)!::write(fd, "[window]\nscale = 9\n", 19);
    ::close(fd);
    ::close(dir_fd);
}

// A write of the window's state or of the configuration (the controls page
// writes it) killed on the way leaves a marked temporary file next to it;
// the next start clears it, as the card's are cleared, and leaves the
// user's own files alone.
TEST(UserFiles, TemporariesAreClearedAsTheCardsAre) {
    for (const std::string name : {"window.ini", "glimby-pixel.ini"}) {
        SCOPED_TRACE(name);
        TempDir dir;
        const std::string path = dir.file(name);
        host::Error error;
        ASSERT_TRUE(host::replace_file(path, "[window]\nscale = 3\n", &error)) << error.message;
        leave_temporary(dir, name);
        write_file(path + ".backup", "mine");
        write_file(path + ".AbC123", "mine");
        ASSERT_EQ(names_in(dir.path()).size(), 4u);

        if (name == "window.ini") {
            EXPECT_EQ(host::load_window_state(path).scale, 3);
        } else {
            host::WindowConfig config;
            std::vector<std::string> warnings;
            host::load_config(path, &config, &warnings);
            EXPECT_EQ(config.scale, 3);
        }
        EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{name, name + ".AbC123", name + ".backup"}));
    }
}

// A file written through a symbolic link is named by the file it leads to,
// which is what changed; the link stays a link.
TEST(UserFiles, AFileWrittenThroughALinkIsNamedByItsTarget) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("dotfiles"));
    write_file(dir.file("dotfiles/glimby-pixel.ini"), "[keyboard]\n");
    std::filesystem::create_symlink("dotfiles/glimby-pixel.ini", dir.file("glimby-pixel.ini"));
    host::Error error;
    std::string written;
    ASSERT_TRUE(host::replace_file(dir.file("glimby-pixel.ini"), "[keyboard]\nA = K\n", &error, &written))
        << error.message;
    EXPECT_EQ(written, dir.file("dotfiles/glimby-pixel.ini"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("glimby-pixel.ini")));
    EXPECT_EQ(test_support::read_file(dir.file("dotfiles/glimby-pixel.ini")), "[keyboard]\nA = K\n");
    ASSERT_TRUE(host::replace_file(dir.file("plain.ini"), "", &error, &written)) << error.message;
    EXPECT_EQ(written, dir.file("plain.ini"));
}

}  // namespace
