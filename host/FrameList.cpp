#include "host/FrameList.h"

#include <cstdint>
#include <limits>

#include "host/ArgumentList.h"
#include "host/HostError.h"

namespace host {
namespace {

constexpr std::int64_t kLargestFrame = std::numeric_limits<std::int32_t>::max();

std::string BeyondEnd(std::int64_t frame, std::int32_t total) {
    if (total <= 0) return "frame " + std::to_string(frame) + " is beyond the clip's end: the clip has no frames";
    return "frame " + std::to_string(frame) + " is beyond the clip's end: the clip has " + std::to_string(total) +
           " frames, 0 to " + std::to_string(total - 1);
}

}  // namespace

FrameList FrameList::FromList(const std::string& text) {
    FrameList frames;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        const std::string entry = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        std::int64_t frame = 0;
        if (!ArgumentList::ParseWholeNumber(entry, kLargestFrame, frame)) {
            throw HostError("--frames: '" + entry + "' is not a frame number", HostError::Kind::kUsage);
        }
        frames.list_.push_back(frame);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return frames;
}

FrameList FrameList::FromRun(std::int64_t start, std::optional<std::int64_t> count) {
    if (count && *count == 0) throw HostError("--count: 0 frames is nothing to export", HostError::Kind::kUsage);
    FrameList frames;
    frames.start_ = start;
    frames.count_ = count;
    return frames;
}

std::vector<std::int32_t> FrameList::Resolve(std::int32_t total) const {
    std::vector<std::int32_t> frames;
    if (!list_.empty()) {
        for (std::int64_t frame : list_) {
            if (frame >= total) throw HostError(BeyondEnd(frame, total));
            frames.push_back(static_cast<std::int32_t>(frame));
        }
        return frames;
    }
    if (start_ >= total) throw HostError(BeyondEnd(start_, total));
    const std::int64_t end = count_ ? start_ + *count_ : total;
    if (end > total) throw HostError(BeyondEnd(end - 1, total));
    frames.reserve(static_cast<std::size_t>(end - start_));
    for (std::int64_t frame = start_; frame < end; ++frame) frames.push_back(static_cast<std::int32_t>(frame));
    return frames;
}

}  // namespace host
