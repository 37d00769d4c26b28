/*
 * Sorts each NAL unit of a stereo H.264 buffer into the base view's stream, the second view's
 * stream, or both, by the unit's type. Split cuts the buffer at start codes and passes each unit
 * to Route. Route copies base units with a fresh start code. It hands subset SPSs and slice
 * extensions to DependentViewRewriter, which writes their plain form into the second view's bytes.
 * Route also records the SPS ids of each kind, so each PPS can follow them. Once a slice lands in
 * a view, that view is marked as holding a picture, which TakePicture hands out. A view delimiter
 * first closes a pending second-view picture into completed_.
 */
#include "MvcViewSplitter.h"

#include "BitReader.h"
#include "DependentViewRewriter.h"
#include "StartCode.h"

namespace mfxsw {
namespace {

// nal_unit_type values, taken from the low five bits of a unit's first byte.
constexpr uint8_t kNalSlice = 1, kNalIdr = 5, kNalSps = 7, kNalPps = 8, kNalPrefix = 14,
                  kNalSubsetSps = 15, kNalSliceExtension = 20, kNalViewDelimiter = 24;

// Every copied unit gets a 4-byte start code, whether the input used 3 or 4 bytes.
void Append(std::vector<uint8_t>& to, const uint8_t* nal, size_t size) {
    to.insert(to.end(), {0, 0, 0, 1});
    to.insert(to.end(), nal, nal + size);
}

}  // namespace

MvcViewSplitter::Result MvcViewSplitter::Split(const uint8_t* data, size_t size) {
    Result result = Result::kOk;
    size_t pos = FindStartCode(data, size, 0);
    // Stops at the first unit that sets an error, so the units after it are not routed.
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
        case kNalPrefix:
            return;  // nothing a single-view decoder reads
        case kNalSubsetSps: {
            MvcDescription mvc;
            uint32_t id = 0;
            if (!DependentViewRewriter::SubsetSpsToSps(nal, size, mvc, id, views_[1].bytes)) {
                result = Result::kDamaged;
                return;
            }
            if (mvc.InterViewPrediction() || mvc.views.size() != 2) {
                result = Result::kInterView;
                return;
            }
            viewIds_[0] = mvc.views[0].viewId;
            viewIds_[1] = mvc.views[1].viewId;
            subsetSpsIds_.insert(id);
            return;
        }
        case kNalSliceExtension:
            if (!DependentViewRewriter::SliceExtensionToSlice(nal, size, views_[1].bytes)) {
                result = Result::kDamaged;
                return;
            }
            views_[1].picture = true;
            return;
        case kNalSps: {
            BitReader bits(nal + 1, size - 1, true);
            bits.Skip(24);
            // Skips the 24 bits of profile, constraint flags and level to reach
            // seq_parameter_set_id.
            baseSpsIds_.insert(bits.Ue());
            break;
        }
        case kNalPps: {
            // The two views' SPSs have separate id spaces: a PPS goes to each view whose
            // sequence parameter sets have its SPS id.
            BitReader bits(nal + 1, size - 1, true);
            // Skips pic_parameter_set_id to reach the SPS id it refers to.
            bits.Ue();
            const uint32_t spsId = bits.Ue();
            const bool second = subsetSpsIds_.count(spsId) != 0;
            if (second) Append(views_[1].bytes, nal, size);
            // A PPS whose SPS id is only a subset SPS id goes to the second view alone. An id
            // known to both goes to both views, and an unknown id goes to the base view.
            if (second && !baseSpsIds_.count(spsId)) return;
            break;
        }
        default:
            break;
    }
    // Every unit not returned above, unknown types included, joins the base view.
    Append(views_[0].bytes, nal, size);
    if (type == kNalSlice || type == kNalIdr) views_[0].picture = true;
}

void MvcViewSplitter::Complete(int view) {
    // Cleared after the move because a moved-from vector is only guaranteed to be valid, not
    // empty.
    completed_.push_back(std::move(views_[view].bytes));
    views_[view].bytes.clear();
    views_[view].picture = false;
}

bool MvcViewSplitter::TakePicture(int view, std::vector<uint8_t>& packet) {
    // Pictures closed by a delimiter come out oldest first, before the one still being gathered.
    if (view == 1 && !completed_.empty()) {
        packet.swap(completed_.front());
        completed_.pop_front();
        return true;
    }
    ViewStream& v = views_[view];
    if (!v.picture) return false;
    // The swap leaves packet's old storage in the view. Once cleared, it keeps its capacity for
    // the next units.
    packet.swap(v.bytes);
    v.bytes.clear();
    v.picture = false;
    return true;
}

}  // namespace mfxsw
