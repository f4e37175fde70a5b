#include "host/native/output_clash.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "host/common/files/files.h"
#include "host/common/output/frame_output.h"
#include "host/common/files/report.h"
#include "host/common/replay/share_link.h"

namespace host {

namespace {

// Links followed before a path counts as a name of its own.
constexpr int max_links = 40;
// The game's save file on the card.
constexpr const char* save_file_name = "glimbypixel.bin";
// What the null device is known by: any number of outputs may go there.
constexpr const char* null_identity = "null";

bool is_null_device(const struct stat& st) {
    struct stat null;
    return S_ISCHR(st.st_mode) && ::stat("/dev/null", &null) == 0 && S_ISCHR(null.st_mode) &&
           st.st_rdev == null.st_rdev;
}

// A text that is the same for two paths exactly when writing them writes one
// file: the device and inode of an existing file; for a file not there yet
// (a dangling link goes on to its target), the same for the directory it
// would be made in, and its name.
std::string file_identity(std::string path, int links = 0) {
    struct stat st;
    if (path == standard_stream) {
        // Standard output for an output, standard input for the replay;
        // here only outputs come, the replay is asked for below.
        return ::fstat(STDOUT_FILENO, &st) == 0 ? std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino)
                                                : "standard output";
    }
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    if (::stat(path.c_str(), &st) == 0) {
        return is_null_device(st) ? null_identity : std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
    }
    const size_t slash = path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    if (links < max_links && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        std::vector<char> target(static_cast<size_t>(st.st_size) + 2);
        const ssize_t length = ::readlink(path.c_str(), target.data(), target.size() - 1);
        if (length > 0) {
            const std::string to(target.data(), static_cast<size_t>(length));
            return file_identity(to[0] == '/' ? to : dir + "/" + to, links + 1);
        }
    }
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || dir == path) {
        return path + "/";
    }
    return file_identity(dir, links) + "/" + name;
}

struct Output {
    const char* option;
    std::string path;
    std::string identity;
};

// The frame whose image the name in the dump directory is, if it is one of
// those asked for.
bool requested_image(const std::string& name, const Options& options, uint64_t* frame) {
    for (const char* screen : {"top", "bottom"}) {
        const std::string prefix = std::string(screen) + "-";
        if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - 4);
        if (parse_decimal(digits, std::numeric_limits<uint64_t>::max(), frame) &&
            frame_image_name(screen, *frame) == name && options.dump_frames.contains(*frame)) {
            return true;
        }
    }
    return false;
}

std::string image_clash(const Output& output, const std::string& image) {
    return std::string(output.option) + " " + shown(output.path) + ": --dump-frames writes the image " + shown(image) +
           " there";
}

}  // namespace

bool outputs_apart(const Options& options, const std::string& save_dir, Error* error) {
    std::vector<Output> outputs;
    if (!options.record.empty()) {
        outputs.push_back({"--record", options.record, file_identity(options.record)});
    }
    if (!options.frame_log.empty()) {
        outputs.push_back({"--frame-log", options.frame_log, file_identity(options.frame_log)});
    }
    // The files they must not be, with what a clash is said as.
    std::vector<std::pair<Output, const char*>> others;
    // A share link is no file that an output could be.
    if (!options.replay.empty() && !is_share_link(options.replay)) {
        struct stat st;
        const std::string identity = options.replay != standard_stream ? file_identity(options.replay)
                                     : ::fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode)
                                         ? std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino)
                                         : "standard input";
        others.push_back({{"--replay", options.replay, identity}, "that is the replay being read"});
    }
    if (!save_dir.empty()) {
        const std::string save = save_dir + "/" + save_file_name;
        others.push_back({{"the save file", save, file_identity(save)}, "that is the save file of the card"});
    }
    std::vector<Output> all = outputs;
    for (const auto& other : others) {
        all.push_back(other.first);
    }

    for (const Output& output : outputs) {
        for (const auto& [other, clash] : others) {
            if (output.identity == other.identity && output.identity != null_identity) {
                error->message = std::string(output.option) + " " + shown(output.path) + ": " + clash;
                return false;
            }
        }
    }
    if (outputs.size() == 2 && outputs[0].identity == outputs[1].identity && outputs[0].identity != null_identity) {
        error->message =
            "--record " + shown(outputs[0].path) + " and --frame-log " + shown(outputs[1].path) + " are the same file";
        return false;
    }
    if (options.dump_frames.empty()) {
        return true;
    }

    // Images still to be made: a path into the dump directory under an
    // image's name.
    const std::string dump_identity = file_identity(options.dump_dir) + "/";
    uint64_t frame = 0;
    for (const Output& output : all) {
        if (output.identity.compare(0, dump_identity.size(), dump_identity) == 0 &&
            requested_image(output.identity.substr(dump_identity.size()), options, &frame)) {
            error->message = image_clash(output, output.path);
            return false;
        }
    }
    // Images already there: any of them may be another name of an output.
    DIR* dir = ::opendir(options.dump_dir.c_str());
    if (dir == nullptr) {
        return true;
    }
    bool apart = true;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!requested_image(name, options, &frame)) {
            continue;
        }
        const std::string image = options.dump_dir + "/" + name;
        const std::string identity = file_identity(image);
        for (const Output& output : all) {
            if (output.identity == identity && identity != null_identity) {
                error->message = image_clash(output, image);
                apart = false;
                break;
            }
        }
        if (!apart) {
            break;
        }
    }
    ::closedir(dir);
    return apart;
}

}  // namespace host
