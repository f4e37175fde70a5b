#include "host/native/window_start.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "host/common/files/files.h"
#include "host/common/files/report.h"
#include "host/desktop/backend_sdl.h"
#include "host/desktop/config.h"
#include "host/desktop/viewer_window.h"
#include "host/desktop/window_state.h"

namespace host {

bool write_default_config(const std::string& path, std::string* error) {
    const std::string text = default_config_text();
    if (path == standard_stream) {
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
            *error = "--write-config -: cannot write standard output";
            return false;
        }
        return true;
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = "--write-config " + shown(path) + ": " +
                 (errno == EEXIST ? std::string("the file exists; it is left as it is") : std::strerror(errno));
        return false;
    }
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (::close(fd) != 0 || !written) {
        ::unlink(path.c_str());
        *error = "--write-config " + shown(path) + ": cannot write the file";
        return false;
    }
    return true;
}

namespace {

// The window's settings: the defaults, the configuration file over them,
// the state the last run left over that, the command line over all. Each
// bad entry of the file is one line on standard error; the game starts all
// the same.
WindowConfig window_config(const Options& options, std::vector<std::string>* warnings) {
    WindowConfig config;
    const std::string dir = config_directory();
    const std::string path = !options.config.empty() ? options.config : dir.empty() ? "" : dir + "/" + config_file_name;
    struct stat st;
    if (!options.config.empty() && ::stat(path.c_str(), &st) != 0 && errno == ENOENT) {
        warnings->push_back("--config " + shown(path) + ": no such file; the defaults are used");
    }
    if (!path.empty()) {
        load_config(path, &config, warnings);
        const size_t slash = path.rfind('/');
        config.config_dir = slash == std::string::npos ? "." : path.substr(0, slash);
    }
    for (const std::string& warning : *warnings) {
        report(warning);
    }
    config.named_pictures = pictures_named_in_user_dirs();
    // The state the last run left wins over the file, but for the entries
    // of the file edited since.
    config.configured = {config.layout, config.scale, config.scaling, config.fullscreen};
    config.config_file = path;
    config.state_file = window_state_path();
    apply_window_state(load_window_state(config.state_file), &config);
    if (options.scale_given) {
        config.scale = options.window.scale;
    }
    if (options.layout_given) {
        config.layout = options.window.layout;
    }
    if (options.scale_given || options.layout_given) {
        config.window_size = {0, 0};  // the size follows from what was asked for
    }
    return config;
}

// A player who starts the game from a menu sees no standard error: the
// window says the file's problems once too, the first of them whole.
void show_config_warnings(const std::vector<std::string>& warnings) {
    constexpr double seconds = 10;
    if (warnings.empty()) {
        return;
    }
    const size_t more = warnings.size() - 1;
    show_notice(warnings.front() +
                    (more == 0 ? "" : " (" + std::to_string(more) + " more on standard error)"),
                seconds);
}

}  // namespace

bool open_configured_window(const Options& options, const std::string& save_dir, const std::string& best_run,
                            Error* error) {
    std::vector<std::string> warnings;
    WindowConfig window = window_config(options, &warnings);
    window.save_dir = save_dir;
    window.best_run = best_run;
    if (!open_window(window, error)) {
        return false;
    }
    show_config_warnings(warnings);
    return true;
}

bool watch_in_configured_window(const Options& options, Viewer* viewer, Error* error) {
    std::vector<std::string> warnings;
    WindowConfig window = window_config(options, &warnings);
    window.state_file.clear();
    if (!open_window(window, error)) {
        return false;
    }
    show_config_warnings(warnings);
    watch_in_window(viewer);
    close_window();
    return true;
}

void watch_best(const std::string& best_run) {
    ReplayReader reader;
    Viewer viewer;
    Error error;
    if (!reader.open(best_run, &error.message)) {
        report(Error{error.message, true});
        return;
    }
    if (!viewer.open(&reader, shown(best_run), &error)) {
        report(error);
        return;
    }
    watch_in_window(&viewer);
}

void close_configured_window() { close_window(); }

}  // namespace host
