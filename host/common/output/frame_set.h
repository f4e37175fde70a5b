// Which frames to dump: single frames, ranges and open ranges, kept as a
// few sorted ranges however many frames they cover.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "host/common/files/report.h"

namespace host {

class FrameSet {
public:
    // Parses a comma-separated list of items: N, N-M, N- (from N on) or
    // all, frames counted from 1. False with a one-line message naming the
    // bad item.
    static bool parse(const std::string& text, FrameSet* out, Error* error);

    bool empty() const { return ranges_.empty(); }
    bool contains(uint64_t frame) const;
    // The lowest frame in the set that is frame or later; none when the
    // set holds nothing from frame on.
    std::optional<uint64_t> first_from(uint64_t frame) const;
    // What a run that ended at frame `last` never reached, in the list's own
    // form ("100,200-300"): every frame after it that was asked for by
    // number or by a closed range, and an open range that starts after it.
    // Empty when the run reached all it could.
    std::string unreached_after(uint64_t last) const;

private:
    struct Range {
        uint64_t first;
        uint64_t last;  // inclusive; the largest number for an open range
    };
    // Sorted, with overlapping and touching ranges merged.
    static std::vector<Range> merged(std::vector<Range> ranges);

    // Every frame asked for: sorted, apart, none touching another.
    std::vector<Range> ranges_;
    // What was asked as it was asked, for unreached_after: the frames and
    // closed ranges (merged only among themselves, so that a closed range
    // stays closed beside an open one), and where the first open range
    // starts.
    std::vector<Range> closed_;
    std::optional<uint64_t> open_from_;
};

}  // namespace host
