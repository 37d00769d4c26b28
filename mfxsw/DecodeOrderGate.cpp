#include "DecodeOrderGate.h"

#include <algorithm>
#include <new>

namespace mfxsw {
namespace {

// More than a stream's pictures can be reordered by (a DPB of 16), so only a picture that never
// came out holds this many.
constexpr size_t kMostHeld = 18;

}  // namespace

DecodeOrderGate::DecodeOrderGate() {
    held_.reserve(kMostHeld + 1);
    spare_.reserve(kMostHeld + 1);
    beyond_.reserve(2 * kMostHeld + 2);
}

bool DecodeOrderGate::Add(FramePtr& frame) {
    FramePtr empty;
    if (spare_.empty()) {
        empty.reset(av_frame_alloc());
        if (!empty) return false;
    } else {
        empty = std::move(spare_.back());
        spare_.pop_back();
    }
    try {
        held_.push_back(std::move(frame));
    } catch (const std::bad_alloc&) {
        frame = std::move(held_.back());
        return false;
    }
    frame = std::move(empty);
    NoteDecoded(held_.back()->coded_picture_number);
    return true;
}

void DecodeOrderGate::NoteDecoded(int64_t number) {
    // Pictures decoded before the first one out never come (a stream that starts inside a GOP).
    if (!started_) {
        started_ = true;
        allBelow_ = number;
    }
    if (number < allBelow_) return;
    if (number > allBelow_) {
        beyond_.push_back(number);
        return;
    }
    ++allBelow_;
    Advance();
}

void DecodeOrderGate::Advance() {
    for (auto next = std::find(beyond_.begin(), beyond_.end(), allBelow_); next != beyond_.end();
         next = std::find(beyond_.begin(), beyond_.end(), allBelow_)) {
        beyond_.erase(next);
        ++allBelow_;
    }
}

bool DecodeOrderGate::TakeReady(FramePtr& frame, bool all) {
    if (held_.empty()) return false;
    const int64_t number = held_.front()->coded_picture_number;
    if (!all && number >= allBelow_ && held_.size() <= kMostHeld) return false;
    if (number >= allBelow_) {
        // Given up waiting: what was missing below it is taken to have come out.
        allBelow_ = number + 1;
        beyond_.erase(std::remove_if(beyond_.begin(), beyond_.end(), [this](int64_t n) { return n < allBelow_; }),
                      beyond_.end());
        Advance();
    }
    std::swap(frame, held_.front());
    spare_.push_back(std::move(held_.front()));
    held_.erase(held_.begin());
    return true;
}

void DecodeOrderGate::Clear() {
    held_.clear();
    beyond_.clear();
    allBelow_ = 0;
    started_ = false;
}

}  // namespace mfxsw
