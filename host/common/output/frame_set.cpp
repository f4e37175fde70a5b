/*
 * Turns the text of a frame list into sorted ranges and answers questions about them. Parsing
 * builds two views: all ranges merged, for lookups, and the closed ranges beside the earliest open
 * start, for naming what a run did not reach. The set is assigned only after the last item has
 * passed, so a bad item leaves the caller's set as it was.
 */
#include "host/common/output/frame_set.h"

#include <algorithm>
#include <limits>

#include "host/common/files/files.h"

namespace host {

namespace {

constexpr uint64_t no_end = std::numeric_limits<uint64_t>::max();

bool parse_frame(const std::string& text, uint64_t* out) { return parse_decimal(text, no_end, out) && *out >= 1; }

}  // namespace

std::vector<FrameSet::Range> FrameSet::merged(std::vector<Range> ranges) {
    std::sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.first < b.first; });
    std::vector<Range> out;
    for (const Range& r : ranges) {
        // The test for no_end comes first because adding 1 to it would wrap to 0. Ranges 1-5 and
        // 6-9 touch (6 <= 5 + 1) and become 1-9; 1-5 and 7-9 stay apart.
        if (!out.empty() && (out.back().last == no_end || r.first <= out.back().last + 1)) {
            // The later start may end sooner: 1-20 followed by 5-10 must keep 20.
            out.back().last = std::max(out.back().last, r.last);
        } else {
            out.push_back(r);
        }
    }
    return out;
}

bool FrameSet::parse(const std::string& text, FrameSet* out, Error* error) {
    std::vector<Range> ranges;
    std::vector<Range> closed;
    std::optional<uint64_t> open_from;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        const std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const size_t dash = item.find('-');
        Range range{};
        bool good = false;
        bool open = false;
        if (item == "all") {
            range = {1, no_end};
            good = open = true;
        } else if (dash == std::string::npos) {
            good = parse_frame(item, &range.first);
            range.last = range.first;
        } else {
            const std::string last = item.substr(dash + 1);
            open = last.empty();
            // The comma expression stores the open end and yields true, so only the first number
            // decides.
            good = parse_frame(item.substr(0, dash), &range.first) &&
                   (open ? (range.last = no_end, true) : parse_frame(last, &range.last));
            if (good && range.last < range.first) {
                error->message = std::string("--dump-frames: the range '") + item + "' ends before it starts";
                return false;
            }
        }
        if (!good) {
            error->message = std::string("--dump-frames: '") + item +
                     "' is not a frame from 1 up, a range like 10-20 or 100-, or all (a list is like 1,10-20,100-)";
            return false;
        }
        ranges.push_back(range);
        if (open) {
            // The lowest open start covers the others: 100-,50- keeps 50.
            open_from = std::min(open_from.value_or(no_end), range.first);
        } else {
            closed.push_back(range);
        }
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    out->ranges_ = merged(ranges);
    out->closed_ = merged(closed);
    out->open_from_ = open_from;
    return true;
}

std::optional<uint64_t> FrameSet::first_from(uint64_t frame) const {
    // The first range that does not end before frame.
    const auto found =
        std::lower_bound(ranges_.begin(), ranges_.end(), frame, [](const Range& r, uint64_t f) { return r.last < f; });
    // The search works because merged ranges are apart, so their ends ascend as their starts do.
    if (found == ranges_.end()) {
        return std::nullopt;
    }
    // With 10-20 and 30-40 in the set, 15 gives 15 and 25 gives 30.
    return std::max(found->first, frame);
}

std::string FrameSet::unreached_after(uint64_t last) const {
    std::string list;
    // Appended piece by piece: GCC 12 sees an overlap in a string put in front.
    const auto add = [&list](uint64_t first, uint64_t end, bool open) {
        if (!list.empty()) list += ',';
        list += std::to_string(first);
        if (open || end > first) list += '-';
        if (!open && end > first) list += std::to_string(end);
    };
    const bool open_unreached = open_from_ && *open_from_ > last;
    bool open_said = false;
    for (const Range& r : closed_) {
        if (r.last <= last) {
            continue;
        }
        // A range the run stopped inside is named from the next frame on: 200-300 after frame 250
        // gives 251-300.
        const uint64_t first = std::max(r.first, last + 1);
        // Keeps the list ordered by start: 10-20,5- after frame 3 gives 5-,10-20.
        if (open_unreached && !open_said && *open_from_ < first) {
            add(*open_from_, no_end, true);
            open_said = true;
        }
        add(first, r.last, false);
    }
    if (open_unreached && !open_said) {
        add(*open_from_, no_end, true);
    }
    return list;
}

// An empty optional equals no frame, so a frame past the last range is not contained.
bool FrameSet::contains(uint64_t frame) const { return first_from(frame) == frame; }

}  // namespace host
