#pragma once
// Which frames an export asks for, in the order it asks: a run from a first frame (all the rest,
// or a count of them), or an explicit list of frames and ranges such as "0-99,150,200-210" or
// "20,3,21,2", as an editor jumping around the timeline would request them. A range runs from
// its first frame to its last, both included, backwards when the first is the larger.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace host {

class FrameList {
public:
    // Throws HostError for an entry that is neither a frame number nor a range of them.
    static FrameList FromList(const std::string& text);
    // Throws HostError for a count of 0.
    static FrameList FromRun(std::int64_t start, std::optional<std::int64_t> count);

    // The frames of a clip of `total` frames, in request order. Throws HostError when a frame
    // lies beyond the clip's end, naming the first entry that does as it was typed: a range by
    // its larger end, a run by its last frame.
    std::vector<std::int32_t> Resolve(std::int32_t total) const;

private:
    struct Range {
        std::int64_t first, last;  // both asked for
    };

    std::vector<Range> list_;  // empty: a run
    std::int64_t start_ = 0;
    std::optional<std::int64_t> count_;
};

}  // namespace host
