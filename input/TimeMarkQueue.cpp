#include "input/TimeMarkQueue.h"

namespace qivo {

void TimeMarkQueue::Push(const TimeMark& mark) {
    // The taken marks at the front make room before the storage would have to grow.
    if (head_ != 0 && marks_.size() == marks_.capacity()) {
        marks_.erase(marks_.begin(), marks_.begin() + static_cast<std::ptrdiff_t>(head_));
        head_ = 0;
    }
    marks_.push_back(mark);
}

void TimeMarkQueue::Pop() {
    if (++head_ == marks_.size()) Clear();
}

void TimeMarkQueue::Clear() {
    marks_.clear();
    head_ = 0;
}

}  // namespace qivo
