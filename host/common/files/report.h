// Everything the program says goes to standard error as one line each,
// "glimby-pixel: MESSAGE", through report(). Values from outside (paths,
// configuration values, replay tokens) go into a message through shown(),
// so that no byte of theirs can break the line or the terminal.
#pragma once

#include <string>
#include <string_view>

namespace host {

// Why something could not be opened or done: one line, ready for report().
struct Error {
    std::string message;
    // The message begins with the file and line it is about ("FILE:LINE:
    // what is wrong"), as compilers write them: it is written as it is,
    // without the program's name.
    bool located = false;
};

// Writes "glimby-pixel: MESSAGE" and a line feed to standard error. A control
// byte or a byte that is not UTF-8 that got into the message anyway is
// written escaped, so the message stays one line.
void report(std::string_view message);
void report(const Error& error);

// A value as messages show it: exactly as given while it is printable UTF-8;
// otherwise in single quotes, with line feeds, tabs, carriage returns,
// quotes and backslashes escaped (\n, \t, \r, \', \\) and every other control
// byte or byte outside UTF-8 as \xNN.
std::string shown(std::string_view value);
// A token of an input line: always in single quotes, bytes outside printable
// ASCII as \xNN, cut to its first 40 bytes with "..." after.
std::string shown_token(std::string_view token);

}  // namespace host
