/*
 * Finds a module's file under the running program's own directory, loads it and returns the
 * address of one symbol in it. Only a file that is absent moves the search on; one that fails to
 * load ends it.
 */
#include "host/native/program_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

namespace host {

namespace {

std::string program_directory() {
    char path[PATH_MAX];
    // readlink adds no terminating null, so the string is built from the returned length.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        return ".";
    }
    const std::string program(path, static_cast<size_t>(length));
    return program.substr(0, program.find_last_of('/'));
}

}  // namespace

const void* program_module_entry(const char* name, const char* entry, Error* problem) {
    const std::string directory = program_directory();
    for (const std::string& path : {directory + "/" + name, directory + "/" GLIMBY_MODULE_DIR "/" + name}) {
        if (access(path.c_str(), F_OK) != 0) {
            continue;
        }
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (module == nullptr) {
            problem->message = dlerror();
            return nullptr;
        }
        const void* symbol = dlsym(module, entry);
        if (symbol == nullptr) {
            problem->message = path + ": no " + entry + " in it";
            return nullptr;
        }
        // The handle is never closed, so the address stays valid while the process runs.
        return symbol;
    }
    problem->message = std::string(name) + " is not installed beside the program";
    return nullptr;
}

}  // namespace host
