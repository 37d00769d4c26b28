#include "host/AudioTimeline.h"

namespace host {

std::int64_t AudioTimeline::FrameStart(std::int64_t frame) const {
    // A frame number of 31 bits times a denominator of 31 bits times a rate of 32 bits needs
    // more than 64 bits before the division brings it back.
    const __int128 product = static_cast<__int128>(frame) * rateDenominator_ * sampleRate_;
    return static_cast<std::int64_t>(product / rateNumerator_);
}

std::vector<SampleSpan> AudioTimeline::Spans(const std::vector<std::int32_t>& frames) const {
    std::vector<SampleSpan> spans;
    std::size_t i = 0;
    while (i < frames.size()) {
        std::size_t last = i;
        while (last + 1 < frames.size() && frames[last + 1] == frames[last] + 1) ++last;
        const std::int64_t first = FrameStart(frames[i]);
        spans.push_back({first, FrameStart(std::int64_t{frames[last]} + 1) - first});
        i = last + 1;
    }
    return spans;
}

}  // namespace host
