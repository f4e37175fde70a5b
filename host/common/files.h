// Small helpers of the host start-up code for paths and numbers read from
// the command line and from replay files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace host {

// Whether path names a directory (following links).
bool is_directory(const std::string& path);
// mkdir -p: creates path and its missing parents; true if it is a directory
// afterwards.
bool make_directories(const std::string& path);
// The game's folder in one of the XDG base directories: $VARIABLE/glimby-pixel,
// or ~/BELOW_HOME/glimby-pixel when the variable is unset or no absolute
// path; empty when neither is an absolute path.
std::string xdg_directory(const char* variable, const char* below_home);
// The game's data directory: $XDG_DATA_HOME/glimby-pixel, or
// ~/.local/share/glimby-pixel.
std::string data_directory();
// Writes the file by atomic replace: the text goes to a temporary file in
// the same directory, synced, renamed over the old file, and the directory
// synced, so that the old file stays whole if anything fails; missing
// directories are made. A file that is a symbolic link has its target
// replaced (the link stays), and an existing file keeps its permissions.
// False with a message in *error when it could not be written.
bool replace_file(const std::string& path, const std::string& text, std::string* error);
// "-" as an output's name is standard output, as command-line programs
// take it (and as a replay's, standard input).
constexpr const char* standard_stream = "-";
// Opens an output file for writing, or standard output for "-" (a stream
// of its own over it, so closing it leaves standard output open); null
// with errno set when it cannot be had.
FILE* open_output(const std::string& path);
// How messages name an output: "standard output" for "-".
std::string output_name(const std::string& path);
// A plain decimal number: digits only, no sign, at most `limit`.
bool parse_decimal(std::string_view text, uint64_t limit, uint64_t* out);

}  // namespace host
