#pragma once
// Numbers a clip's pictures by their presentation time stamps: frame 0 is the first picture
// delivered, at time t0, and frame n the picture stamped t0 + n frame durations. A picture lost
// in the stream leaves its frame empty instead of moving the later ones up. Where the stamps
// stop saying where a picture belongs (missing, going back, off the frame grid, jumping far), the
// numbering falls back to the order of delivery from that picture on, for the rest of the
// decode; a stream without stamps is numbered in that order from the start.

#include <cstdint>
#include <string>

namespace qivo {

class FramePlacement {
public:
    // Starts a decode of a clip with this frame rate.
    void Reset(std::uint32_t rateNumerator, std::uint32_t rateDenominator);
    // The frame of the next picture delivered, given its 90 kHz time stamp (negative: none).
    // Always beyond the previous picture's frame.
    std::int32_t Place(std::int64_t timeStamp);

    // t0: the first picture's stamp, or -1 when it had none.
    std::int64_t FirstTimeStamp() const { return first_; }
    // Whether any frame was left empty so far.
    bool LeftGaps() const { return leftGaps_; }
    // Set by Place when the numbering just fell back to delivery order, or just left frames
    // empty: what to say in the clip's log, once; empty otherwise.
    const std::string& Note() const { return note_; }

private:
    static constexpr std::int64_t kWrap = std::int64_t{1} << 33;
    // Fewest frames a jump must span to be taken for a discontinuity rather than lost pictures.
    static constexpr std::int64_t kLongestGapSeconds = 2;

    std::int32_t FallBack(const std::string& why);

    std::uint32_t rateNumerator_ = 0;
    std::uint32_t rateDenominator_ = 0;
    bool byTime_ = false;
    std::int32_t pictures_ = 0;
    std::int32_t lastFrame_ = -1;
    std::int64_t first_ = -1;
    std::int64_t previousStamp_ = -1;
    // Time since t0 in 90 kHz ticks, carried over 33-bit wraps.
    std::int64_t elapsed_ = 0;
    bool leftGaps_ = false;
    std::string note_;
};

}  // namespace qivo
