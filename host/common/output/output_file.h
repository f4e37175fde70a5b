// An output of the run written line by line: the frame log and the
// recording. It is made by open_output (files.h), so never written through a
// link onto another file; it is written in whole lines only, so that a file
// cut short or a pipe's reader never gets half a line; and its first failed
// write closes it and is reported once (output_failure.h).
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

#include "host/common/files/report.h"

namespace host {

class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile() { discard(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // `what` names the output in messages ("the frame log"). False with a
    // one-line message when the file cannot be made.
    bool open(const std::string& path, const char* what, Error* error);
    bool is_open() const { return fd_ >= 0; }
    // Whole lines, each ending in a line feed; written out a few kilobytes
    // at a time.
    void write(std::string_view lines);
    // Writes out the rest and closes the file: false if a write failed at
    // any time (it was reported then).
    bool close();
    // Closes without writing the rest, and without a word.
    void discard();

private:
    void write_out(bool all);
    void fail(const std::string& reason);

    int fd_ = -1;
    std::string path_;
    const char* what_ = "";
    std::string pending_;
    // A plain file of its own, which a failed write cuts back to its last
    // whole line: where the lines written so far end.
    bool cut_back_ = false;
    off_t written_end_ = 0;
    bool failed_ = false;
};

}  // namespace host
