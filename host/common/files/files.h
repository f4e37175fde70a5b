// Small helpers of the host for paths, files and numbers read from the
// command line, replay files and the user's own files.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "host/common/files/report.h"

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
// The directory a path names a file in ("." for a bare name), and the
// file's name in it.
std::string directory_of(const std::string& path);
std::string name_of(const std::string& path);
// Reads a small file whole, as the program reads every file of the user's
// it takes in at once (the configuration, the window's state,
// user-dirs.dirs, gamecontrollerdb.txt): opened without blocking, so that a
// pipe or a device named by mistake cannot hang the program; only a regular
// file; at most `limit` bytes, counted while reading, so that a huge file
// cannot fill the memory. False when the file is not there (*problem
// empty) or not read (*problem says why, in a few words).
bool read_small_file(const std::string& path, size_t limit, std::string* text, Error* problem);
// Writes one of the user's files (the configuration, the window's state)
// by the card's atomic replace (platform/file_replace.h), missing
// directories made first. A file that is a symbolic link has its target
// replaced (the link stays), and an existing file keeps its permissions;
// *written, when asked for, names the file that was written, so that
// messages name the target rather than the link. False with a message in
// *error when it could not be written; the old file is then as it was.
bool replace_file(const std::string& path, const std::string& text, Error* error, std::string* written = nullptr);
// "-" as an output's name is standard output, as command-line programs
// take it (and as a replay's, standard input).
constexpr const char* standard_stream = "-";
// Opens an output of the run for writing (a frame log, a recording, an
// image), never through a link and never into a file that stands under its
// name: a new file is made and renamed over whatever is there. A device, a
// pipe or a socket (the null device, a terminal, a pipe to another program)
// is written as it is, and so is the file that standard output or standard
// error already writes (/dev/stdout); "-" is standard output itself (a
// descriptor of its own over it). -1 with errno set on failure.
int open_output(const std::string& path);
// How messages name an output: "standard output" for "-".
std::string output_name(const std::string& path);
// A plain decimal number: digits only, no sign, at most `limit`.
bool parse_decimal(std::string_view text, uint64_t limit, uint64_t* out);

}  // namespace host
