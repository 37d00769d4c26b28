#include "tests/mvc_clips/PresentationTimes.h"

#include <algorithm>
#include <numeric>

namespace qivo::mvc {

PresentationTimes PresentationTimes::ForStream(const SequenceParameterSet& sps) {
    if (sps.timingInfo && sps.numUnitsInTick != 0 && sps.timeScale != 0)
        return PresentationTimes(2 * std::uint64_t{sps.numUnitsInTick}, sps.timeScale);
    return PresentationTimes(1, 25);
}

std::uint64_t PresentationTimes::At(std::uint64_t frame) const {
    // Multiplied out before dividing, so that a rate like 30000/1001 does not drift.
    return kFirstDts + frame * frameTicks_ * 90000 / ticksPerSecond_;
}

std::vector<PictureTime> PresentationTimes::Compute(const std::vector<AccessUnit>& units) const {
    // Output order: an IDR picture closes the pictures before it, which are all shown first;
    // within a period the picture order counts rank the pictures.
    std::vector<std::size_t> outputIndex(units.size());
    for (std::size_t begin = 0; begin < units.size();) {
        std::size_t end = begin + 1;
        while (end < units.size() && !units[end].idr) ++end;
        std::vector<std::size_t> order(end - begin);
        std::iota(order.begin(), order.end(), begin);
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return units[a].poc < units[b].poc; });
        for (std::size_t rank = 0; rank < order.size(); ++rank) outputIndex[order[rank]] = begin + rank;
        begin = end;
    }
    std::uint64_t delay = 0;
    for (std::size_t i = 0; i < units.size(); ++i)
        if (i > outputIndex[i]) delay = std::max<std::uint64_t>(delay, i - outputIndex[i]);
    std::vector<PictureTime> times(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        times[i].dts = At(i);
        times[i].pts = At(outputIndex[i] + delay);
    }
    return times;
}

}  // namespace qivo::mvc
