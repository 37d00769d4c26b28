/*
 * Rewrite takes one dependent-view picture's units. Parameter sets go through ReadParameterSet,
 * which stores them and queues the rewritten SPS and numbered PPS copies in pendingParameterSets_;
 * slice extensions go through ReadSlice, which parses each header against the stored sets.
 * CheckPicture then holds the slices to one picture with unbroken frame numbers, and order_ and
 * dpb_ give its count, reference lists and marking. SayLists and WriteSlice spell these out for
 * the new numbering, and the queued parameter sets leave with the picture. Stored sets, PPS slots,
 * current_ and the previous frame numbers persist between calls, so pictures must arrive in
 * decoding order.
 */
#include "InterViewRewriter.h"

#include "BasePictureUseCheck.h"
#include "BitWriter.h"
#include "RewrittenNumbering.h"
#include "mfxsw/StartCode.h"

#include <algorithm>
#include <cassert>

namespace mfxsw {
namespace {

// H.264 nal_unit_type values of the units read here; every other unit of the view is passed over.
constexpr uint8_t kNalPps = 8, kNalSubsetSps = 15, kNalSliceExtension = 20;
// With eight slots CopyId's highest index is 15, and every length class's run of ids still has
// room for it; the highest id reached is 134.
constexpr uint32_t kMaxSlots = 8;
// Cap on the rewritten max_num_reorder_frames, and the depth assumed for a view that states none.
constexpr uint32_t kMaxReorder = 16;

// What the rewritten sequence parameter set says where it does not copy the view's own fields,
// by syntax element.
constexpr uint32_t kProfileIdcHigh = 100;
constexpr uint32_t kConstraintSetFlags = 0;  // constraint_set0_flag .. 5, reserved_zero_2bits
// level_idc is written as the larger of the view's and this (level 5.1).
constexpr uint32_t kMinLevelIdc = 51;
// With type 0 each rewritten slice carries the low bits of its count, which WriteSlice takes from
// the new count.
constexpr uint32_t kPicOrderCntType = 0;     // picture order counts sent as they are
constexpr bool kGapsInFrameNumValueAllowedFlag = false;
constexpr bool kVuiParametersPresentFlag = true;
// A view without VUI says nothing but the restriction: aspect_ratio_info_present_flag,
// overscan_info_present_flag, video_signal_type_present_flag, chroma_loc_info_present_flag,
// timing_info_present_flag, nal_hrd_parameters_present_flag, vcl_hrd_parameters_present_flag
// and pic_struct_present_flag, all clear.
constexpr unsigned kVuiPresentFlagBits = 8;
constexpr uint32_t kVuiPresentFlagsClear = 0;
constexpr bool kBitstreamRestrictionFlag = true;
// The restriction of a view that states none, up to its reorder depth.
constexpr bool kMotionVectorsOverPicBoundariesFlag = true;
constexpr uint32_t kMaxBytesPerPicDenom = 2;
constexpr uint32_t kMaxBitsPerMbDenom = 1;
constexpr uint32_t kLog2MaxMvLengthHorizontal = 16, kLog2MaxMvLengthVertical = 16;
constexpr uint32_t kMaxDecFrameBuffering = 16;

// A rewritten slice header says its reference lists and its marking in full.
constexpr bool kNumRefIdxActiveOverrideFlag = true;
constexpr bool kRefPicListModificationFlag = true;
// The ue(v) value that ends a list of modification operations in the H.264 syntax.
constexpr uint32_t kModificationOfPicNumsIdcEnd = 3;
// Every reference picture's marking is said as explicit operations from ViewDpb::Mark ending in
// Mmco::kEnd, never left to the sliding window.
constexpr bool kAdaptiveRefPicMarkingModeFlag = true;

}  // namespace

// Refuse is for streams the rewrite does not handle, as against Damaged for ones that cannot be
// read or do not hang together; both keep the reason for Reason().
InterViewRewriter::Result InterViewRewriter::Refuse(std::string why) {
    reason_ = std::move(why);
    return Result::kRefused;
}

InterViewRewriter::Result InterViewRewriter::Damaged(std::string why) {
    reason_ = std::move(why);
    return Result::kDamaged;
}

// The eight copies of a slot differ in how many bits, modulo 8, they add to a slice header: the
// id's ue(v) length is 2*lengthClass+1 modulo 8, and the low bit of extraBits adds a one-bit
// delta_pic_order_cnt_bottom, so the total is 1+extraBits modulo 8. Index picks one of two ids per
// slot and class. Example: slot 2, extraBits 5 gives class 2 and index 5, past the four short ids
// 3..6, so the id is 63+5-4 = 64, a 13-bit code; with the extra bit that is 14, which is 1+5
// modulo 8.
uint32_t InterViewRewriter::CopyId(uint32_t slot, uint32_t extraBits) const {
    // Ids whose Exp-Golomb codes are 1, 3, 5 and 7 bits long modulo 8: a short run of ids,
    // then the run eight bits longer.
    static constexpr uint32_t kShortFirst[4] = {0, 1, 3, 7}, kShortCount[4] = {1, 2, 4, 8};
    static constexpr uint32_t kLongFirst[4] = {15, 31, 63, 127};
    const uint32_t lengthClass = extraBits >> 1;
    const uint32_t index = 2 * slot + (extraBits & 1);
    return index < kShortCount[lengthClass] ? kShortFirst[lengthClass] + index
                                            : kLongFirst[lengthClass] + index - kShortCount[lengthClass];
}

// slots_ always holds pps.id here, since ReadParameterSet gives a slot before storing a set. Odd
// copies set the bottom-field flag, so their slices carry delta_pic_order_cnt_bottom.
void InterViewRewriter::AppendCopies(const ViewPictureParameters& pps, std::vector<uint8_t>& out) const {
    const uint32_t slot = slots_.at(pps.id);
    for (uint32_t extra = 0; extra < 8; ++extra) pps.AppendCopy(CopyId(slot, extra), extra & 1, out);
}

// Writes a High-profile SPS under the view's SPS id. The view's chroma, size, VUI and restriction
// fields are copied by bit ranges, and the numbering fields come from RewrittenNumbering for all
// rewritten slices. 0x67 is nal_ref_idc 3 with nal_unit_type 7.
void InterViewRewriter::AppendSequence(const ViewSequence& sps, std::vector<uint8_t>& out) const {
    const uint32_t maxNumRefFrames = sps.maxNumRefFrames + 1;  // the inserted picture's place
    // Every picture that waits for display may have its inserted picture waiting beside it.
    const uint32_t maxNumReorderFrames =
        std::min(kMaxReorder, 2 * (sps.reorderStated ? sps.maxNumReorderFrames : kMaxReorder));
    // Example: a view stating a reorder depth of 3 gets 6; one stating none gets min(16, 32) = 16.
    BitWriter w;
    w.U(8, kProfileIdcHigh);
    w.U(8, kConstraintSetFlags);
    w.U(8, std::max(sps.level, kMinLevelIdc));
    w.Ue(sps.id);
    // chroma_format_idc .. the scaling lists, as the view has them
    w.CopyBits(sps.rbsp, sps.highFieldsBegin, sps.highFieldsEnd);
    // The syntax elements are log2_max_frame_num_minus4 and log2_max_pic_order_cnt_lsb_minus4,
    // hence the subtractions of 4.
    w.Ue(RewrittenNumbering::kLog2MaxFrameNum - 4);
    w.Ue(kPicOrderCntType);
    w.Ue(RewrittenNumbering::kLog2MaxPicOrderCntLsb - 4);
    // One more than the view's; ReadParameterSet refuses 16 or more, so this stays at 16 or less.
    w.Ue(maxNumRefFrames);
    w.Flag(kGapsInFrameNumValueAllowedFlag);
    // pic_width_in_mbs_minus1 .. the frame cropping, as the view has them
    w.CopyBits(sps.rbsp, sps.sizeBegin, sps.sizeEnd);
    w.Flag(kVuiParametersPresentFlag);
    if (sps.vui) {
        // The view's VUI is copied only up to its bitstream_restriction_flag, which is always
        // written set below.
        w.CopyBits(sps.rbsp, sps.vuiBegin, sps.restrictionFlagAt);
    } else {
        w.U(kVuiPresentFlagBits, kVuiPresentFlagsClear);
    }
    w.Flag(kBitstreamRestrictionFlag);
    if (sps.reorderStated) {
        // The view's restriction fields up to, but not including, max_num_reorder_frames, which is
        // written doubled below.
        w.CopyBits(sps.rbsp, sps.restrictionBegin, sps.reorderAt);
    } else {
        w.Flag(kMotionVectorsOverPicBoundariesFlag);
        w.Ue(kMaxBytesPerPicDenom);
        w.Ue(kMaxBitsPerMbDenom);
        w.Ue(kLog2MaxMvLengthHorizontal);
        w.Ue(kLog2MaxMvLengthVertical);
    }
    w.Ue(maxNumReorderFrames);
    w.Ue(kMaxDecFrameBuffering);
    w.TrailingBits();
    const uint8_t header = 0x67;
    AppendNalUnit(&header, 1, w.Data().data(), w.Data().size(), out);
}

// A subset SPS is stored under its id, replacing any earlier one. It is queued rewritten, together
// with PcmPictureWriter's picture parameter set for that id and fresh copies of every stored PPS
// naming it. A PPS takes a slot the first time its id appears and keeps it; its copies are queued
// only once its SPS is stored, otherwise they wait for that SPS.
InterViewRewriter::Result InterViewRewriter::ReadParameterSet(const uint8_t* nal, size_t size) {
    std::string why;
    if ((nal[0] & 0x1F) == kNalSubsetSps) {
        ViewSequence sps;
        if (!ViewSequence::Parse(nal, size, sps, why)) return Damaged(why);
        if (sps.views.views.size() != 2)
            return Refuse("The stream has " + std::to_string(sps.views.views.size()) +
                          " views; two are decoded.");
        if (!sps.frameMbsOnly)
            return Refuse("The dependent view may code fields or macroblock-adaptive frames; only "
                          "frame pictures are decoded.");
        if (sps.chromaFormatIdc != 1 || sps.bitDepthLuma != 8 || sps.bitDepthChroma != 8)
            return Refuse("The dependent view is not 8-bit 4:2:0.");
        // The rewritten SPS adds one reference frame for the inserted picture, and 16 is the most
        // it may state.
        if (sps.maxNumRefFrames >= 16)
            return Refuse("The dependent view keeps 16 reference frames; the base picture has no "
                          "room beside them.");
        ViewSequence& stored = sequences_[sps.id] = std::move(sps);
        AppendSequence(stored, pendingParameterSets_);
        PcmPictureWriter::AppendPictureParameters(stored.id, pendingParameterSets_);
        for (const auto& [id, pps] : pictureParameters_)
            if (pps.spsId == stored.id) AppendCopies(pps, pendingParameterSets_);
        return Result::kNoPicture;
    }
    ViewPictureParameters pps;
    if (!ViewPictureParameters::Parse(nal, size, pps, why)) return Damaged(why);
    if (pps.numSliceGroups > 1) return Refuse("The dependent view uses slice groups.");
    if (pps.redundantPicCnt) return Refuse("The dependent view uses redundant pictures.");
    // Slots are given in order of first appearance and never freed, so the limit counts distinct
    // PPS ids over the whole stream.
    if (!slots_.count(pps.id)) {
        if (slots_.size() == kMaxSlots)
            return Refuse("The dependent view uses more than " + std::to_string(kMaxSlots) +
                          " picture parameter sets.");
        const uint32_t slot = static_cast<uint32_t>(slots_.size());
        slots_[pps.id] = slot;
    }
    const ViewPictureParameters& stored = pictureParameters_[pps.id] = std::move(pps);
    if (sequences_.count(stored.spsId)) AppendCopies(stored, pendingParameterSets_);
    return Result::kNoPicture;
}

// The slice's PPS and that PPS's SPS must already be stored, from this call's earlier units or
// from an earlier call.
InterViewRewriter::Result InterViewRewriter::ReadSlice(const uint8_t* nal, size_t size,
                                                       std::vector<Slice>& slices) {
    uint32_t ppsId = 0;
    if (!ViewSliceHeader::PpsIdOf(nal, size, ppsId)) return Damaged("A slice of the dependent view cannot be read.");
    auto pps = pictureParameters_.find(ppsId);
    auto sps = pps == pictureParameters_.end() ? sequences_.end() : sequences_.find(pps->second.spsId);
    if (sps == sequences_.end()) {
        // A stream cut inside the view starts at its next parameter sets.
        if (!started_) return Result::kSkipped;
        return Damaged("A slice of the dependent view names parameter sets the stream has not given.");
    }
    Slice slice{nal, size, {}, &pps->second, {}, {}};
    std::string why;
    // A header that ViewSliceHeader::Parse turns down is refused with its reason, not called
    // damaged.
    if (!ViewSliceHeader::Parse(nal, size, sps->second, pps->second, slice.header, why)) {
        return Refuse(why);
    }
    if (!slices.empty() && slices.front().pps->spsId != pps->second.spsId)
        return Damaged("The slices of a dependent picture name different sequences.");
    // current_ points into sequences_, whose nodes stay put while the map changes; a later SPS
    // with the same id replaces the value it points to.
    current_ = &sps->second;
    slices.push_back(std::move(slice));
    return Result::kPicture;
}

// All slices must agree on frame_num, IDR-ness, whether the picture is a reference, the count's
// low bits and the view id. A non-IDR picture must have a frame_num one past the last reference
// picture's, modulo MaxFrameNum: with MaxFrameNum 16 and a previous reference at 15, only 0 is
// accepted.
InterViewRewriter::Result InterViewRewriter::CheckPicture(const std::vector<Slice>& slices) {
    const ViewSliceHeader& first = slices.front().header;
    for (const Slice& s : slices) {
        const ViewSliceHeader& h = s.header;
        if (h.frameNum != first.frameNum || h.idr != first.idr || (h.nalRefIdc == 0) != (first.nalRefIdc == 0) ||
            h.pocLsb != first.pocLsb || h.viewId != first.viewId)
            return Damaged("The slices of a dependent picture disagree about the picture.");
    }
    if (!first.idr) {
        const uint32_t expected = (prevRefFrameNum_ + 1) % current_->MaxFrameNum();
        if (first.frameNum != expected)
            return Refuse("The dependent view skips frame numbers; it cannot be decoded exactly.");
    }
    return Result::kPicture;
}

// Each used entry becomes one ref_pic_list_modification operation. The inter-view entry is
// long_term_pic_num 0, the inserted picture, and the view's long-term pictures are shifted up by
// one to leave 0 free. A short-term picture is named by its distance from a predicted number,
// which starts at the current new frame_num and follows each short-term entry. Example with
// current 5 and M = kMaxFrameNum: a reference at 3 gives delta M-2, above M/2, so idc 0 and value
// 1 (subtract 2). A following reference at 7 gives delta 4, so idc 1 and value 3 (add 4).
void InterViewRewriter::SayLists(Slice& slice, const CurrentPicture& cur) const {
    for (int x = 0; x < 2; ++x) {
        std::vector<ListModification>& said = slice.rewrittenLists[x];
        said.clear();
        uint32_t predicted = cur.newFrameNum;
        for (const RefEntry& e : slice.lists[x]) {
            if (e.kind == RefEntry::Kind::kNone) break;  // never used: the rest may be anything
            ListModification m;
            if (e.kind == RefEntry::Kind::kInterView) {
                m.idc = 2;
                m.value = 0;
            } else if (const DpbPicture* p = dpb_.Find(e.id); p->longTerm) {
                m.idc = 2;
                m.value = p->longTermIdx + 1;
            } else {
                constexpr uint32_t kMaxFrameNum = RewrittenNumbering::kMaxFrameNum;
                const uint32_t delta = (p->newFrameNum + kMaxFrameNum - predicted) % kMaxFrameNum;
                if (delta == 0) {
                    m.idc = 0;  // the same picture again: once round the numbers
                    m.value = kMaxFrameNum - 1;
                } else if (delta <= kMaxFrameNum / 2) {
                    m.idc = 1;
                    m.value = delta - 1;
                } else {
                    m.idc = 0;
                    m.value = kMaxFrameNum - delta - 1;
                }
                predicted = p->newFrameNum;
            }
            said.push_back(m);
        }
    }
}

// The header is built in pieces so its length is known before the PPS id is picked. lead holds
// first_mb_in_slice and slice_type; numbers holds frame_num and the count's low bits. rest holds
// the list override and modifications, the copied weight table, the marking and the view header's
// remaining fields as they are. The unit gets nal_unit_type 1 and the view's nal_ref_idc, so even
// a view IDR becomes a non-IDR slice behind the inserted IDR.
void InterViewRewriter::WriteSlice(const Slice& slice, const CurrentPicture& cur,
                                   const std::vector<MarkingOperation>& marking,
                                   std::vector<uint8_t>& out) const {
    const ViewSliceHeader& h = slice.header;
    const ViewPictureParameters& pps = *slice.pps;
    BitWriter lead;
    lead.Ue(h.firstMb);
    lead.Ue(h.sliceTypeValue);
    BitWriter numbers;
    numbers.U(RewrittenNumbering::kLog2MaxFrameNum, cur.newFrameNum);
    numbers.U(RewrittenNumbering::kLog2MaxPicOrderCntLsb,
              static_cast<uint32_t>(cur.newPoc) % RewrittenNumbering::kMaxPicOrderCntLsb);
    BitWriter rest;
    if (h.kind == SliceKind::kB) rest.Flag(h.directSpatial);
    if (h.Inter()) {
        rest.Flag(kNumRefIdxActiveOverrideFlag);
        rest.Ue(h.numRefIdxActive[0] - 1);
        if (h.kind == SliceKind::kB) rest.Ue(h.numRefIdxActive[1] - 1);
        for (int x = 0; x < (h.kind == SliceKind::kB ? 2 : 1); ++x) {
            rest.Flag(kRefPicListModificationFlag);
            for (const ListModification& m : slice.rewrittenLists[x]) {
                rest.Ue(m.idc);
                rest.Ue(m.value);
            }
            rest.Ue(kModificationOfPicNumsIdcEnd);
        }
    }
    rest.CopyBits(h.rbsp, h.predWeightBegin, h.predWeightEnd);
    if (h.nalRefIdc) {
        rest.Flag(kAdaptiveRefPicMarkingModeFlag);
        for (const MarkingOperation& m : marking) {
            rest.Ue(static_cast<uint32_t>(m.op));
            if (m.SaysDifferenceOfPicNums()) rest.Ue(m.differenceOfPicNumsMinus1);
            if (m.SaysLongTermPicNum()) rest.Ue(m.longTermPicNum);
            if (m.SaysLongTermFrameIdx()) rest.Ue(m.longTermFrameIdx);
            if (m.SaysMaxLongTermFrameIdx()) rest.Ue(m.maxLongTermFrameIdxPlus1);
        }
        rest.Ue(static_cast<uint32_t>(Mmco::kEnd));
    }
    rest.CopyBits(h.rbsp, h.tailBegin, h.headerEnd);
    // CAVLC slice data cannot move within its bytes (I_PCM samples are byte-aligned): the
    // header is made as long as the old one, modulo 8, by the choice of PPS copy.
    uint32_t extra = 0;
    if (!pps.cabac) {
        // The 1 is the shortest PPS id code (id 0); the chosen copy's longer id and the optional
        // bottom field make up the extra bits.
        const size_t length = lead.BitCount() + 1 + numbers.BitCount() + rest.BitCount();
        // Example: an old header of 83 bits (3 modulo 8) and a new length of 70 (6 modulo 8) give
        // extra (3+8-6)%8 = 5. That picks id 64 (13 bits) plus the one-bit field, so the header is
        // 70-1+14 = 83 bits.
        extra = static_cast<uint32_t>((h.headerEnd % 8 + 8 - length % 8) % 8);
    }
    BitWriter w;
    w.Reserve(h.rbsp.size() + 64);
    w.Append(lead);
    w.Ue(CopyId(slots_.at(pps.id), extra));
    w.Append(numbers);
    if (extra & 1) w.Se(0);  // delta_pic_order_cnt_bottom: the bottom field as the top
    w.Append(rest);
    if (pps.cabac) {
        // CABAC data starts byte-aligned in both streams, so after the alignment bits it is copied
        // whole from the byte following the old header.
        w.Align(true);
        const size_t data = (h.headerEnd + 7) / 8;
        w.Bytes(h.rbsp.data() + data, h.rbsp.size() - data);
    } else {
        assert(w.BitCount() % 8 == h.headerEnd % 8);
        w.CopyBits(h.rbsp, h.headerEnd, h.rbsp.size() * 8);
    }
    const uint8_t header = static_cast<uint8_t>((h.nalRefIdc << 5) | 1);
    AppendNalUnit(&header, 1, w.Data().data(), w.Data().size(), out);
}

InterViewRewriter::Result InterViewRewriter::Rewrite(const uint8_t* units, size_t size, bool baseInterView,
                                                     RewrittenPicture& out) {
    reason_.clear();
    std::vector<Slice> slices;
    bool skipped = false;
    // Each start code found at pos is three bytes; zero bytes before the next one are dropped from
    // this unit.
    for (size_t pos = FindStartCode(units, size, 0); pos != kNoStartCode;) {
        const size_t begin = pos + 3;
        const size_t next = FindStartCode(units, size, begin);
        size_t end = next == kNoStartCode ? size : next;
        while (end > begin && units[end - 1] == 0) --end;
        pos = next;
        if (end == begin) continue;
        const uint8_t type = units[begin] & 0x1F;
        Result r = Result::kNoPicture;
        if (type == kNalSubsetSps || type == kNalPps) r = ReadParameterSet(units + begin, end - begin);
        else if (type == kNalSliceExtension) r = ReadSlice(units + begin, end - begin, slices);
        // The first refusal or damage ends the scan; later units are not read.
        if (r == Result::kRefused || r == Result::kDamaged) return r;
        skipped = skipped || r == Result::kSkipped;
    }
    // Parameter sets read without slices stay in pendingParameterSets_ for the next picture.
    if (slices.empty()) return skipped ? Result::kSkipped : Result::kNoPicture;
    const ViewSliceHeader& first = slices.front().header;
    if (!started_) {
        if (!first.idr) return Result::kSkipped;  // a cut stream: wait for the view's IDR
        started_ = true;
    }
    if (Result r = CheckPicture(slices); r != Result::kPicture) return r;
    const ViewSequence& sps = *current_;

    CurrentPicture cur;
    // Each picture that gets this far takes a new id, by which dpb_ knows it.
    cur.id = nextId_++;
    cur.frameNum = first.frameNum;
    cur.idr = first.idr;
    cur.poc = order_.Next(sps, first);
    // Far from what real streams count to, and room for the rewritten counts.
    constexpr int32_t kMaxPoc = 1 << 30;
    if (cur.poc < -kMaxPoc || cur.poc > kMaxPoc)
        return Damaged("The dependent view's picture order counts run out of range.");

    const MvcView* view = nullptr;
    // Index 0 is the base view; the slices' view_id must match one of the others.
    for (size_t i = 1; i < sps.views.views.size(); ++i)
        if (sps.views.views[i].viewId == first.viewId) view = &sps.views.views[i];
    if (!view) return Damaged("A slice of the dependent view names a view its sequence does not have.");
    const std::vector<uint16_t>* refs[2] = {first.anchor ? &view->anchorL0 : &view->nonAnchorL0,
                                            first.anchor ? &view->anchorL1 : &view->nonAnchorL1};
    bool interView[2];
    // Every view listed as a reference must be the base view. A list may hold the inter-view entry
    // only when the sequence lists references for it and the caller says the base picture may be
    // predicted from.
    for (int x = 0; x < 2; ++x) {
        for (uint16_t id : *refs[x])
            if (id != sps.views.views[0].viewId)
                return Damaged("The dependent view predicts from a view the stream does not have.");
        interView[x] = !refs[x]->empty() && baseInterView;
    }
    std::string why;
    for (Slice& s : slices) {
        // listsHeldInterView records whether any slice's built lists actually hold the base
        // picture; only then, or at an IDR, is it inserted.
        if (!dpb_.BuildLists(sps, s.header, cur, interView, s.lists, why)) return Damaged(why);
        for (const RefList& list : s.lists)
            for (const RefEntry& e : list)
                if (e.kind == RefEntry::Kind::kInterView) cur.listsHeldInterView = true;
    }

    // The view's IDR follows an inserted picture that is the rewritten stream's IDR.
    out.insert = cur.idr || cur.listsHeldInterView;
    out.inserted = InsertedPicture{};
    // At an IDR the inserted picture is the new IDR with frame_num 0, and the view picture takes
    // 1. Otherwise an inserted picture takes the number after the last reference, and the view
    // picture the one after that. Example: last reference at 4 gives inserted 5 and view picture
    // 6, or view picture 5 with nothing inserted. idr_pic_id cycles through 0..65535.
    if (cur.idr) {
        newPrevRefFrameNum_ = 0;
        out.inserted.idr = true;
        out.inserted.idrPicId = nextIdrPicId_++ & 0xFFFF;
        out.inserted.noOutputOfPriorPics = first.noOutputOfPriorPics;
    } else if (out.insert) {
        newPrevRefFrameNum_ = (newPrevRefFrameNum_ + 1) % RewrittenNumbering::kMaxFrameNum;
    }
    out.inserted.frameNum = newPrevRefFrameNum_;
    cur.newFrameNum = (newPrevRefFrameNum_ + 1) % RewrittenNumbering::kMaxFrameNum;
    // Counts move up by two and the inserted picture takes the one just below its view
    // picture's: every distance between the view's pictures, which direct prediction and
    // implicit weights scale by, stays as it was.
    cur.newPoc = cur.poc + 2;
    out.inserted.poc = cur.poc + 1;
    // Only the inserted IDR's count is held to 0..32767; other counts are bounded by kMaxPoc
    // above.
    if (cur.idr && (out.inserted.poc < 0 || out.inserted.poc >= 32768))
        return Refuse("The dependent view's IDR picture has a picture order count out of range.");

    for (Slice& s : slices) {
        // Each slice must pass BasePictureUseCheck before its lists are said.
        if (const char* why = BasePictureUseCheck::Refusal(s.header, *s.pps, s.lists, dpb_)) return Refuse(why);
        SayLists(s, cur);
    }
    std::vector<MarkingOperation> marking;
    // Only a reference picture is marked and moves the previous frame numbers on. A non-reference
    // one leaves them, so the next picture's frame_num must equal this one's.
    if (first.nalRefIdc) {
        if (!dpb_.Mark(sps, first, cur, marking, why)) return Refuse(why);
        newPrevRefFrameNum_ = cur.newFrameNum;
        prevRefFrameNum_ = cur.frameNum;
    }
    out.slices.clear();
    for (const Slice& s : slices) WriteSlice(s, cur, marking, out.slices);
    // The queued parameter sets leave with this picture; the swap and clear also drop whatever out
    // held before.
    out.parameterSets.swap(pendingParameterSets_);
    pendingParameterSets_.clear();
    return Result::kPicture;
}

}  // namespace mfxsw
