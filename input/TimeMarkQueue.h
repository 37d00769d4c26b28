#pragma once
// Time marks waiting for their bytes to be read, in stream order. Reading a stream moves marks
// through it all the time, so it reuses its storage: once its capacity has grown to the most
// marks it held at once, it allocates nothing more.

#include <cstddef>
#include <vector>

#include "input/TimeMark.h"

namespace qivo {

class TimeMarkQueue {
public:
    bool Empty() const { return head_ == marks_.size(); }
    std::size_t Size() const { return marks_.size() - head_; }
    const TimeMark& Front() const { return marks_[head_]; }
    const TimeMark& operator[](std::size_t i) const { return marks_[head_ + i]; }
    void Push(const TimeMark& mark);
    void Pop();
    void Clear();

private:
    std::vector<TimeMark> marks_;
    std::size_t head_ = 0;
};

}  // namespace qivo
