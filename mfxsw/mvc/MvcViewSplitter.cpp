/*
 * Split cuts the byte stream at start codes, and Route sends each NAL unit, by type, into one of
 * two gathered streams, behind a four-byte start code. Prefix units go to neither stream, and a
 * PPS may go to both. A base picture counts as gathered from its first slice and a second-view
 * picture from its first slice extension; a view delimiter closes the second-view picture into
 * completed_. TakePicture hands out whole pictures and pairs each second-view picture with the
 * inter_view_flag of the oldest base picture taken and not yet paired.
 */
#include "MvcViewSplitter.h"

#include "DependentViewRewriter.h"
#include "mfxsw/AvcHeaderParser.h"
#include "mfxsw/BitReader.h"
#include "mfxsw/StartCode.h"

namespace mfxsw {
namespace {

constexpr uint8_t kNalSlice = 1, kNalIdr = 5, kNalSps = 7, kNalPps = 8, kNalPrefix = 14,
                  kNalSubsetSps = 15, kNalSliceExtension = 20, kNalViewDelimiter = 24;

void Append(std::vector<uint8_t>& to, const uint8_t* nal, size_t size) {
    to.insert(to.end(), {0, 0, 0, 1});
    to.insert(to.end(), nal, nal + size);
}

}  // namespace

// Routing stops at the first unit that sets a result other than kOk; the rest of data is not
// routed.
MvcViewSplitter::Result MvcViewSplitter::Split(const uint8_t* data, size_t size) {
    Result result = Result::kOk;
    size_t pos = FindStartCode(data, size, 0);
    while (pos != kNoStartCode && result == Result::kOk) {
        const size_t begin = pos + 3;
        const size_t next = FindStartCode(data, size, begin);
        size_t end = next == kNoStartCode ? size : next;
        // Trailing zeros belong to the next start code (zero_byte), not to this unit.
        while (end > begin && data[end - 1] == 0) --end;
        if (end > begin) Route(data + begin, end - begin, result);
        pos = next;
    }
    return result;
}

void MvcViewSplitter::Route(const uint8_t* nal, size_t size, Result& result) {
    const uint8_t type = nal[0] & 0x1F;
    switch (type) {
        case kNalViewDelimiter:
            // A second-view picture still gathered is whole: this delimiter starts the next.
            if (views_[1].picture) Complete(1);
            return;
        // The flag is bit 1 of the unit's fourth byte; a prefix unit shorter than four bytes
        // leaves the earlier value.
        case kNalPrefix:
            // Nothing a single-view decoder reads; the base picture's inter_view_flag matters
            // to a second view that predicts from it.
            if (size >= 4) prefixInterView_ = (nal[3] & 0x02) != 0;
            return;
        // A subset SPS never reaches the base stream. Its first 24 bits are skipped to read its
        // id, which marks the second view's id space for PPS routing. Each subset SPS sets the
        // inter-view mode anew, which decides whether the second view's units are copied or
        // rewritten.
        case kNalSubsetSps: {
            MvcDescription mvc;
            StreamHeader header;
            if (!AvcHeaderParser::ParseSubsetSps(nal + 1, size - 1, header, mvc)) {
                result = Result::kDamaged;
                return;
            }
            if (mvc.views.size() != 2) {
                reason_ = "The stream has " + std::to_string(mvc.views.size()) + " views; two are decoded.";
                result = Result::kUnsupported;
                return;
            }
            BitReader bits(nal + 1, size - 1, true);
            bits.Skip(24);
            subsetSpsIds_.insert(bits.Ue());
            viewIds_[0] = mvc.views[0].viewId;
            viewIds_[1] = mvc.views[1].viewId;
            interView_ = mvc.InterViewPrediction();
            if (interView_) {
                Append(views_[1].bytes, nal, size);
            } else {
                uint32_t id = 0;
                DependentViewRewriter::SubsetSpsToSps(nal, size, mvc, id, views_[1].bytes);
            }
            return;
        }
        case kNalSliceExtension:
            if (interView_) {
                Append(views_[1].bytes, nal, size);
            } else if (!DependentViewRewriter::SliceExtensionToSlice(nal, size, views_[1].bytes)) {
                result = Result::kDamaged;
                return;
            }
            views_[1].picture = true;
            return;
        case kNalSps: {
            BitReader bits(nal + 1, size - 1, true);
            bits.Skip(24);
            baseSpsIds_.insert(bits.Ue());
            break;
        }
        case kNalPps: {
            // The two views' SPSs have separate id spaces: a PPS goes to each view whose
            // sequence parameter sets have its SPS id.
            BitReader bits(nal + 1, size - 1, true);
            bits.Ue();
            const uint32_t spsId = bits.Ue();
            const bool second = subsetSpsIds_.count(spsId) != 0;
            if (second) Append(views_[1].bytes, nal, size);
            // Example: with base SPS id 0 and subset SPS id 1, a PPS naming 1 goes to the second
            // view only and one naming 0 to the base only. If both views use 0, it goes to both; a
            // PPS naming neither goes to the base.
            if (second && !baseSpsIds_.count(spsId)) return;
            break;
        }
        default:
            break;
    }
    Append(views_[0].bytes, nal, size);
    // The first slice of a base picture claims the prefix flag read before it and resets the flag,
    // so a later base picture without a prefix counts as predictable.
    if ((type == kNalSlice || type == kNalIdr) && !views_[0].picture) {
        views_[0].picture = true;
        gatheredInterView_ = prefixInterView_;
        prefixInterView_ = true;
    }
}

void MvcViewSplitter::Complete(int view) {
    completed_.push_back(std::move(views_[view].bytes));
    views_[view].bytes.clear();
    views_[view].picture = false;
}

bool MvcViewSplitter::TakePicture(int view, std::vector<uint8_t>& packet) {
    if (view == 1) {
        const bool taken = TakeSecond(packet);
        if (taken) {
            // With no base flag queued, the base picture counts as predictable.
            baseInterView_ = takenInterView_.empty() || takenInterView_.front();
            if (!takenInterView_.empty()) takenInterView_.pop_front();
        }
        return taken;
    }
    if (!views_[0].picture) return false;
    takenInterView_.push_back(gatheredInterView_);
    // A second view that has stopped must not make the flags pile up.
    constexpr size_t kMaxFlags = 64;
    if (takenInterView_.size() > kMaxFlags) takenInterView_.pop_front();
    // The swap hands the caller the units and leaves the caller's old buffer, cleared, to gather
    // the next picture.
    packet.swap(views_[0].bytes);
    views_[0].bytes.clear();
    views_[0].picture = false;
    return true;
}

bool MvcViewSplitter::TakeSecond(std::vector<uint8_t>& packet) {
    // Pictures closed by a view delimiter go out first, in order, before the one still gathering.
    if (!completed_.empty()) {
        packet.swap(completed_.front());
        completed_.pop_front();
        return true;
    }
    ViewStream& v = views_[1];
    if (!v.picture) return false;
    packet.swap(v.bytes);
    v.bytes.clear();
    v.picture = false;
    return true;
}

}  // namespace mfxsw
