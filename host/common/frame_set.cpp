/*
 * Turns a comma-separated list of frames and ranges into ranges that are sorted, disjoint and
 * never adjacent, then answers questions about them. Parsing collects every item first and touches
 * the output's ranges only once all are good, so a failed parse leaves them as they were. The
 * queries depend on that merged order: the search for the next frame is a binary search, and the
 * membership test is built on it.
 */
#include "host/common/frame_set.h"

#include <algorithm>
#include <limits>

#include "host/common/files.h"

namespace host {

namespace {

constexpr uint64_t no_end = std::numeric_limits<uint64_t>::max();

bool parse_frame(const std::string& text, uint64_t* out) { return parse_decimal(text, no_end, out) && *out >= 1; }

}  // namespace

bool FrameSet::parse(const std::string& text, FrameSet* out, std::string* error) {
    std::vector<Range> ranges;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const size_t dash = item.find('-');
        Range range{};
        bool good = false;
        if (item == "all") {
            range = {1, no_end};
            good = true;
        } else if (dash == std::string::npos) {
            good = parse_frame(item, &range.first);
            range.last = range.first;
        } else {
            const std::string last = item.substr(dash + 1);
            // An empty tail, as in "100-", sets the open end; the comma expression then yields
            // true.
            good = parse_frame(item.substr(0, dash), &range.first) &&
                   (last.empty() ? (range.last = no_end, true) : parse_frame(last, &range.last));
            if (good && range.last < range.first) {
                *error = std::string("--dump-frames: the range '") + item + "' ends before it starts";
                return false;
            }
        }
        if (!good) {
            *error = std::string("--dump-frames: '") + item +
                     "' is not a frame from 1 up, a range like 10-20 or 100-, or all (a list is like 1,10-20,100-)";
            return false;
        }
        ranges.push_back(range);
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }

    std::sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.first < b.first; });
    out->ranges_.clear();
    for (const Range& r : ranges) {
        Range* const back = out->ranges_.empty() ? nullptr : &out->ranges_.back();
        // Sorted by start, a range can only join the last one kept: 1-5 and 6-10 become 1-10. The
        // open end is tested first because adding 1 to it would wrap to 0.
        if (back != nullptr && (back->last == no_end || r.first <= back->last + 1)) {
            back->last = std::max(back->last, r.last);
        } else {
            out->ranges_.push_back(r);
        }
    }
    return true;
}

// Disjoint ranges in order have ascending ends too, which the search needs. With 1,10-20, frame 5
// gives 10, 15 gives 15 and 21 gives nothing.
std::optional<uint64_t> FrameSet::first_from(uint64_t frame) const {
    // The first range that does not end before frame.
    const auto found =
        std::lower_bound(ranges_.begin(), ranges_.end(), frame, [](const Range& r, uint64_t f) { return r.last < f; });
    if (found == ranges_.end()) {
        return std::nullopt;
    }
    return std::max(found->first, frame);
}

std::string FrameSet::unreached_after(uint64_t last) const {
    constexpr uint64_t open_end = std::numeric_limits<uint64_t>::max();
    std::string list;
    for (const Range& r : ranges_) {
        // An open range counts as reached once its first frame is.
        if (r.last <= last || (r.last == open_end && r.first <= last)) {
            continue;
        }
        // Cannot wrap, since this range ends after last. For 10-20, a last of 14 lists "15-20" and
        // 19 lists "20".
        const uint64_t first = std::max(r.first, last + 1);
        if (!list.empty()) {
            list += ',';
        }
        list += std::to_string(first);
        if (r.last == open_end || r.last > first) {
            list += '-';
        }
        if (r.last != open_end && r.last > first) {
            list += std::to_string(r.last);
        }
    }
    return list;
}

bool FrameSet::contains(uint64_t frame) const { return first_from(frame) == frame; }

}  // namespace host
