// Every test program runs with a home directory of its own, made afresh
// under /tmp and removed at its end, and without the variables of the
// session it was started from (XDG_*, DISPLAY, WAYLAND_DISPLAY, SDL_*,
// GLIMBY_*; XDG_CACHE_HOME points into the new home). So no test reads or writes the user's highscore, configuration,
// window state or caches, none opens a window on the user's desktop, and
// none passes or fails by what those hold. A test that needs one of them
// sets it itself.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

bool from_the_session(const std::string& name) {
    for (const char* prefix : {"XDG_", "SDL_", "GLIMBY_"}) {
        if (name.rfind(prefix, 0) == 0) return true;
    }
    return name == "DISPLAY" || name == "WAYLAND_DISPLAY";
}

class PrivateEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        char dir[] = "/tmp/glimby-home-XXXXXX";
        ASSERT_NE(::mkdtemp(dir), nullptr) << "cannot make a home directory under /tmp";
        home_ = dir;
        std::vector<std::string> names;
        for (char** entry = environ; *entry != nullptr; entry++) {
            const std::string variable = *entry;
            const std::string name = variable.substr(0, variable.find('='));
            if (from_the_session(name)) names.push_back(name);
        }
        for (const std::string& name : names) ::unsetenv(name.c_str());
        ::setenv("HOME", home_.c_str(), 1);
        // Mesa's shader cache goes to the home directory of the user's
        // passwd entry, not $HOME, unless this says where.
        ::setenv("XDG_CACHE_HOME", (home_ + "/.cache").c_str(), 1);
    }
    void TearDown() override {
        std::error_code ignored;
        if (!home_.empty()) std::filesystem::remove_all(home_, ignored);
    }

private:
    std::string home_;
};

::testing::Environment* const private_environment = ::testing::AddGlobalTestEnvironment(new PrivateEnvironment);

}  // namespace
