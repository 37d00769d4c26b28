#pragma once
// Which frames an export asks for, in the order it asks: a run from a first frame (all the rest,
// or a count of them), or an explicit list such as "20,3,21,2", as an editor jumping around
// the timeline would request them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace host {

class FrameList {
public:
    // Throws HostError for an entry that is not a frame number.
    static FrameList FromList(const std::string& text);
    // Throws HostError for a count of 0.
    static FrameList FromRun(std::int64_t start, std::optional<std::int64_t> count);

    // The frames of a clip of `total` frames, in request order. Throws HostError, naming the
    // first offender, when a frame lies beyond the clip's end.
    std::vector<std::int32_t> Resolve(std::int32_t total) const;

private:
    std::vector<std::int64_t> list_;  // empty: a run
    std::int64_t start_ = 0;
    std::optional<std::int64_t> count_;
};

}  // namespace host
