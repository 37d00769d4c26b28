#include "source/FramePlacement.h"

#include <cstdlib>

namespace qivo {

void FramePlacement::Reset(std::uint32_t rateNumerator, std::uint32_t rateDenominator) {
    *this = FramePlacement{};
    rateNumerator_ = rateNumerator;
    rateDenominator_ = rateDenominator;
}

std::int32_t FramePlacement::FallBack(const std::string& why) {
    byTime_ = false;
    note_ = "Frames from " + std::to_string(lastFrame_ + 1) + " on follow the order of decoding: " + why;
    return ++lastFrame_;
}

std::int32_t FramePlacement::Place(std::int64_t timeStamp) {
    note_.clear();
    const bool first = pictures_++ == 0;
    if (first) {
        first_ = timeStamp >= 0 ? timeStamp : -1;
        previousStamp_ = first_;
        // No rate, no grid to place pictures on.
        byTime_ = first_ >= 0 && rateNumerator_ != 0 && rateDenominator_ != 0;
        return lastFrame_ = 0;
    }
    if (!byTime_) return ++lastFrame_;
    if (timeStamp < 0) return FallBack("a picture has no time stamp.");

    // The step from the previous picture, a 33-bit wrap being a wrap and not a jump back.
    std::int64_t step = (timeStamp - previousStamp_) % kWrap;
    if (step < 0) step += kWrap;
    if (step >= kWrap / 2) step -= kWrap;
    if (step <= 0) return FallBack("the time stamps go back.");
    previousStamp_ = timeStamp;
    elapsed_ += step;

    // Frame n starts at n * 90000 * D / N ticks; the nearest frame, and how far off it lies,
    // in units of 1/N tick.
    const std::int64_t ticksPerSecond = 90000;
    const std::int64_t scaled = elapsed_ * rateNumerator_;
    const std::int64_t frameUnits = ticksPerSecond * rateDenominator_;
    const std::int64_t frame = (scaled + frameUnits / 2) / frameUnits;
    const std::int64_t off = std::llabs(scaled - frame * frameUnits);
    // Stamps are whole ticks: a rate whose frames fall between ticks is off by up to half a tick.
    if (off * 4 > frameUnits && off > rateNumerator_ / 2)
        return FallBack("a time stamp falls between frames.");
    if (frame <= lastFrame_) return FallBack("two pictures have the same frame's time stamp.");
    const std::int64_t longest = kLongestGapSeconds * rateNumerator_ / rateDenominator_ + 1;
    if (frame - lastFrame_ > longest) return FallBack("the time stamps jump.");
    if (frame > INT32_MAX) return FallBack("the time stamps run beyond the last frame number.");
    if (frame > lastFrame_ + 1) {
        leftGaps_ = true;
        const std::string from = std::to_string(lastFrame_ + 1);
        note_ = frame == lastFrame_ + 2   ? "Frame " + from + " is black"
                : frame == lastFrame_ + 3 ? "Frames " + from + " and " + std::to_string(frame - 1) + " are black"
                                          : "Frames " + from + " to " + std::to_string(frame - 1) + " are black";
        note_ += ": no picture of the stream has their time stamps (pictures lost or cut out).";
    }
    return lastFrame_ = static_cast<std::int32_t>(frame);
}

}  // namespace qivo
