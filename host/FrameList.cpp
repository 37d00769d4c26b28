/*
 * Builds a FrameList from --frames text or from a --start/--count run. Once the clip's length is
 * known, Resolve expands it into frame numbers in request order. Resolve throws when any frame
 * lies past the end, so nothing is exported for a bad request.
 */
#include "host/FrameList.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "host/ArgumentList.h"
#include "host/HostError.h"

namespace host {
namespace {

constexpr std::int64_t kLargestFrame = std::numeric_limits<std::int32_t>::max();

// For frame 12 in a 10-frame clip the message reads "the clip has 10 frames, 0 to 9"; a clip with
// no frames gets its own wording.
std::string BeyondEnd(std::int64_t frame, std::int32_t total) {
    if (total <= 0) return "frame " + std::to_string(frame) + " is beyond the clip's end: the clip has no frames";
    return "frame " + std::to_string(frame) + " is beyond the clip's end: the clip has " + std::to_string(total) +
           " frames, 0 to " + std::to_string(total - 1);
}

}  // namespace

// Each comma-separated entry becomes one Range: '5' becomes 5 to 5, and '9-7' becomes the backward
// range 9, 8, 7.
FrameList FrameList::FromList(const std::string& text) {
    FrameList frames;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        const std::string entry = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        // A dash between two numbers makes a range; a number has no sign, so a dash is never
        // anything else.
        const std::size_t dash = entry.find('-');
        Range range{};
        const bool parsed =
            dash == std::string::npos
                ? ArgumentList::ParseWholeNumber(entry, kLargestFrame, range.first)
                : ArgumentList::ParseWholeNumber(entry.substr(0, dash), kLargestFrame, range.first) &&
                      ArgumentList::ParseWholeNumber(entry.substr(dash + 1), kLargestFrame, range.last);
        if (!parsed) {
            throw HostError("--frames: '" + entry + "' is neither a frame number nor a range such as 200-210",
                            HostError::Kind::kUsage);
        }
        if (dash == std::string::npos) range.last = range.first;
        frames.list_.push_back(range);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return frames;
}

FrameList FrameList::FromRun(std::int64_t start, std::optional<std::int64_t> count) {
    // Refused while parsing the command line, before the clip is opened; no count means every
    // frame to the end.
    if (count && *count == 0) throw HostError("--count: 0 frames is nothing to export", HostError::Kind::kUsage);
    FrameList frames;
    frames.start_ = start;
    frames.count_ = count;
    return frames;
}

std::vector<std::int32_t> FrameList::Resolve(std::int32_t total) const {
    std::vector<std::int32_t> frames;
    if (!list_.empty()) {
        for (const Range& range : list_) {
            // Named as typed: a range by its larger end.
            if (const std::int64_t farthest = std::max(range.first, range.last); farthest >= total)
                throw HostError(BeyondEnd(farthest, total));
            // The loop stops on equality rather than on a bound, so it works in both directions,
            // and '7-7' yields the single frame 7.
            const std::int64_t step = range.last >= range.first ? 1 : -1;
            for (std::int64_t frame = range.first;; frame += step) {
                frames.push_back(static_cast<std::int32_t>(frame));
                if (frame == range.last) break;
            }
        }
        return frames;
    }
    // Start 8 with count 5 on a 10-frame clip gives end 13, and the error names frame 12 as the
    // first frame past the end.
    if (start_ >= total) throw HostError(BeyondEnd(start_, total));
    const std::int64_t end = count_ ? start_ + *count_ : total;
    if (end > total) throw HostError(BeyondEnd(end - 1, total));
    frames.reserve(static_cast<std::size_t>(end - start_));
    for (std::int64_t frame = start_; frame < end; ++frame) frames.push_back(static_cast<std::int32_t>(frame));
    return frames;
}

}  // namespace host
