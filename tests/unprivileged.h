// Checks that need file permissions to bind, which root would pass whatever
// the code does: as root such a check runs as the user nobody, as anyone
// else as that user. Nobody cannot reach into the checkout (a clone in a
// home directory or in a mktemp -d directory is private), so the program and
// the check's files go to a directory of their own under /tmp, open to
// everyone (0755) down to them: not $TMPDIR, which may be private too
// (pam_tmpdir). Where the check cannot be made, unavailable() says why.
#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace test_support {

class Unprivileged {
public:
    // What the check runs as the user: the program, or code of the test
    // itself in a forked child.
    enum class Runs { program, in_process };

    // While this lives the umask is 022, so that what the check writes can
    // be read by nobody whatever the umask of the one running the tests.
    explicit Unprivileged(Runs runs = Runs::program) : saved_mask_(::umask(022)) {
        char name[] = "/tmp/glimby-unprivileged-XXXXXX";
        if (::mkdtemp(name) == nullptr || ::chmod(name, 0755) != 0) {
            ADD_FAILURE() << "cannot make a directory under /tmp";
            unavailable_ = "no directory under /tmp";
            return;
        }
        top_ = name;
        work_ = top_ + "/work";
        if (::mkdir(work_.c_str(), 0755) != 0) {
            ADD_FAILURE() << "cannot make " << work_;
            unavailable_ = "no directory for the user";
            return;
        }
        if (runs == Runs::program) {
            program_ = top_ + "/glimby-pixel";
            std::error_code error;
            std::filesystem::copy_file(GLIMBY_BINARY, program_, error);
            if (error || ::chmod(program_.c_str(), 0755) != 0) {
                ADD_FAILURE() << "cannot copy " << GLIMBY_BINARY << " to " << top_ << ": " << error.message();
                unavailable_ = "no copy of the program";
                return;
            }
        }
        if (::geteuid() == 0) {
            const passwd* const user = ::getpwnam("nobody");
            if (user == nullptr) {
                unavailable_ = "running as root, which reads every file, and there is no user nobody to run as";
                return;
            }
            uid_ = user->pw_uid;
            gid_ = user->pw_gid;
            switch_user_ = true;
            if (::chown(work_.c_str(), uid_, gid_) != 0) {
                ADD_FAILURE() << "cannot give " << work_ << " to nobody";
            }
        }
        unavailable_ = probe();
    }
    ~Unprivileged() {
        if (!top_.empty()) {
            open_up(top_);
            std::error_code ignored;
            std::filesystem::remove_all(top_, ignored);
        }
        ::umask(saved_mask_);
    }
    Unprivileged(const Unprivileged&) = delete;
    Unprivileged& operator=(const Unprivileged&) = delete;

    // Why the check cannot be made here; empty when it can.
    const std::string& unavailable() const { return unavailable_; }
    // Who the check runs as, for messages.
    const char* who() const { return switch_user_ ? "the user nobody" : "this user"; }
    // The copy of the program (Runs::program).
    const std::string& program() const { return program_; }
    // A path in the directory the user may write in.
    std::string file(const std::string& name) const { return work_ + "/" + name; }

    // In a forked child: becomes the user (as root) and goes to its
    // directory; false when that failed. Only async-signal-safe calls.
    bool become() const { return switch_user() && ::chdir(work_.c_str()) == 0; }

private:
    bool switch_user() const {
        return !switch_user_ || (::setgroups(0, nullptr) == 0 && ::setgid(gid_) == 0 && ::setuid(uid_) == 0);
    }

    // Tries what the check needs, in a child: becoming the user, writing in
    // its directory, running the copy of the program if there is one, and
    // failing to read a file of mode 0.
    std::string probe() const {
        const std::string locked = top_ + "/locked";
        std::ofstream(locked) << "x";
        ::chmod(locked.c_str(), 0);
        const pid_t pid = ::fork();
        if (pid == 0) {
            if (!switch_user()) _exit(1);
            if (::chdir(work_.c_str()) != 0 || ::access(".", W_OK) != 0) _exit(2);
            if (!program_.empty() && ::access(program_.c_str(), X_OK) != 0) _exit(3);
            if (::access(locked.c_str(), R_OK) == 0) _exit(4);
            _exit(0);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::unlink(locked.c_str());
        switch (WIFEXITED(status) ? WEXITSTATUS(status) : -1) {
            case 0: return "";
            case 1: return "running as root, which reads every file, and cannot switch to the user nobody here";
            case 2: return std::string(who()) + " cannot write in " + work_;
            case 3: return std::string(who()) + " cannot run programs from " + top_ + " (/tmp mounted noexec?)";
            case 4: return std::string(who()) + " reads a file of mode 0000: file permissions do not bind it";
            default: return "the probe for " + std::string(who()) + " did not finish";
        }
    }

    // A check may leave directories without permissions, which only root
    // could remove as they are.
    static void open_up(const std::filesystem::path& dir) {
        ::chmod(dir.c_str(), 0700);
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
            if (entry.is_directory(error) && !entry.is_symlink(error)) open_up(entry.path());
        }
    }

    mode_t saved_mask_;
    std::string top_, program_, work_, unavailable_;
    bool switch_user_ = false;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
};

}  // namespace test_support
