#pragma once
// Which samples belong to which video frames. Frame f starts at sample f × d × r ÷ n for the
// video rate n/d and the sample rate r, rounded down and computed exactly, so that a run of
// frames covers its samples without drift however long it is, and consecutive frames meet
// without a gap or an overlap.

#include <cstdint>
#include <vector>

namespace host {

struct SampleSpan {
    std::int64_t first = 0;
    std::int64_t count = 0;
};

class AudioTimeline {
public:
    // The rate must be positive.
    AudioTimeline(std::uint32_t sampleRate, std::int32_t rateNumerator, std::int32_t rateDenominator)
        : sampleRate_(sampleRate), rateNumerator_(rateNumerator), rateDenominator_(rateDenominator) {}

    std::int64_t FrameStart(std::int64_t frame) const;

    // The samples of the given frames in their order, runs of consecutive frames joined.
    std::vector<SampleSpan> Spans(const std::vector<std::int32_t>& frames) const;

private:
    std::uint32_t sampleRate_;
    std::int32_t rateNumerator_;
    std::int32_t rateDenominator_;
};

}  // namespace host
