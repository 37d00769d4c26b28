/*
 * Hands out the time stamps of marked units by input offset: each lookup drops every pending mark
 * starting up to three bytes past the offset, keeps the last one's stamp, and repeats it for the
 * same offset.
 */
#include "input/UnitTimeStamps.h"

namespace qivo {

void UnitTimeStamps::Clear() {
    pending_.clear();
    lastOffset_ = UINT64_MAX;
    lastStamp_ = kNoTimeStamp;
}

void UnitTimeStamps::Add(const TimeMark& mark) { pending_.push_back(mark); }

std::int64_t UnitTimeStamps::At(std::uint64_t offset) {
    if (offset == lastOffset_) return lastStamp_;
    std::int64_t stamp = kNoTimeStamp;
    while (!pending_.empty() && pending_.front().offset <= offset + kStartCodeSlack) {
        stamp = pending_.front().pts;
        pending_.pop_front();
    }
    lastOffset_ = offset;
    lastStamp_ = stamp;
    return stamp;
}

}  // namespace qivo
