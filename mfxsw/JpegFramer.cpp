#include "JpegFramer.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace mfxsw {
namespace {

constexpr uint8_t kSoi = 0xD8, kEoi = 0xD9, kSos = 0xDA, kTem = 0x01;

bool IsRestart(uint8_t code) { return code >= 0xD0 && code <= 0xD7; }

}  // namespace

size_t JpegFramer::Take(const uint8_t* data, size_t size, int64_t pts, FramedPicture& picture) {
    picture = FramedPicture{};
    if (given_) {
        held_.clear();
        given_ = false;
    }
    size_t pos = 0, begin = 0;
    if (state_ == State::kSeekImage) {
        for (; pos < size; ++pos) {
            if (sawFF_ && data[pos] == kSoi) break;
            sawFF_ = data[pos] == 0xFF;
        }
        if (pos == size) return size;
        try {
            if (pos == 0) held_.assign(1, 0xFF);  // the marker's 0xFF ended the previous buffer
        } catch (const std::bad_alloc&) {
            return 0;
        }
        begin = pos == 0 ? 0 : pos - 1;
        ++pos;
        sawFF_ = false;
        state_ = State::kMarker;
        pts_ = pts;
    }
    const size_t end = Scan(data, size, pos);
    try {
        if (end == kNoEnd) {
            if (held_.size() + (size - begin) > kMaxPictureBytes) {
                // Damage, or a picture too large to decode: dropped rather than held on.
                held_.clear();
                state_ = State::kSeekImage;
            } else {
                held_.insert(held_.end(), data + begin, data + size);
            }
            return size;
        }
        if (held_.empty()) {
            // The whole picture is in the application's buffer; libavcodec copies it from there.
            picture = FramedPicture{data + begin, end - begin, pts_};
            return end;
        }
        held_.insert(held_.end(), data + begin, data + end);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    given_ = true;
    picture = FramedPicture{held_.data(), held_.size(), pts_};
    return end;
}

size_t JpegFramer::Scan(const uint8_t* data, size_t size, size_t pos) {
    while (pos < size) {
        switch (state_) {
            case State::kMarker:
                // Anything but a marker here is damage; the next marker is looked for.
                state_ = data[pos] == 0xFF ? State::kMarkerCode : State::kEntropy;
                if (state_ == State::kMarkerCode) ++pos;
                break;
            case State::kMarkerCode:
            case State::kEntropyCode: {
                size_t end = OnMarker(data[pos], pos + 1);
                ++pos;
                if (end != kNoEnd) return end;
                break;
            }
            case State::kLength:
                length_ = (length_ << 8) | data[pos++];
                if (++lengthBytes_ == 2) {
                    if (length_ < 2) {
                        state_ = State::kEntropy;  // damage: look for the next marker
                    } else {
                        length_ -= 2;
                        state_ = State::kSegment;
                    }
                }
                break;
            case State::kSegment: {
                size_t step = std::min(length_, size - pos);
                pos += step;
                length_ -= step;
                if (length_ == 0) state_ = marker_ == kSos ? State::kEntropy : State::kMarker;
                break;
            }
            case State::kEntropy: {
                const void* ff = std::memchr(data + pos, 0xFF, size - pos);
                if (!ff) return kNoEnd;
                pos = static_cast<size_t>(static_cast<const uint8_t*>(ff) - data) + 1;
                state_ = State::kEntropyCode;
                break;
            }
            case State::kSeekImage:
                return kNoEnd;
        }
    }
    return kNoEnd;
}

size_t JpegFramer::OnMarker(uint8_t code, size_t pos) {
    const bool inScan = state_ == State::kEntropyCode;
    if (code == 0xFF) return kNoEnd;  // fill byte before the marker code
    if (code == kEoi) {
        state_ = State::kSeekImage;
        return pos;
    }
    if (code == kSoi) {
        // A new picture starts before this one ended: this one ends before the new marker.
        state_ = State::kSeekImage;
        if (pos >= 2) return pos - 2;
        if (!held_.empty()) held_.pop_back();  // the marker's 0xFF ended the previous buffer
        sawFF_ = true;
        return 0;
    }
    if (inScan && (code == 0x00 || IsRestart(code))) {
        state_ = State::kEntropy;  // a stuffed 0xFF, or a restart inside the scan
        return kNoEnd;
    }
    if (code == kTem || IsRestart(code) || code == 0x00) {
        state_ = code == 0x00 ? State::kEntropy : State::kMarker;  // no length follows
        return kNoEnd;
    }
    marker_ = code;
    lengthBytes_ = 0;
    length_ = 0;
    state_ = State::kLength;
    return kNoEnd;
}

bool JpegFramer::Flush(FramedPicture& picture) {
    picture = FramedPicture{};
    sawFF_ = false;
    if (given_) {
        held_.clear();
        given_ = false;
    }
    if (state_ == State::kSeekImage) return false;
    state_ = State::kSeekImage;
    given_ = true;
    picture = FramedPicture{held_.data(), held_.size(), pts_};
    return !held_.empty();
}

}  // namespace mfxsw
