/*
 * Pairs each rewritten second-view picture with the base-view picture of the same access unit, in
 * whichever order the two arrive. AddSecondView numbers second-view units and queues their
 * pictures; AddBasePicture matches decoded base frames by their packet tag, keeping early ones for
 * a while; Insert writes the base picture as coded data behind the parameter sets; NextPacket
 * hands out queued pictures strictly in order, holding back the front one until its base picture
 * is in.
 */
#include "InterViewFeed.h"

#include "mfxsw/PacketTag.h"

namespace mfxsw {
namespace {

// A second view that has stopped must not keep the base view's pictures.
constexpr size_t kMaxEarlyBase = 32;

}  // namespace

InterViewRewriter::Result InterViewFeed::AddSecondView(const std::vector<uint8_t>& units, bool baseInterView) {
    Waiting waiting;
    const auto result = rewriter_.Rewrite(units.data(), units.size(), baseInterView, waiting.picture);
    // A skipped unit still uses up an access-unit number.
    if (result == InterViewRewriter::Result::kSkipped) ++secondUnits_;
    if (result == InterViewRewriter::Result::kRefused || result == InterViewRewriter::Result::kDamaged)
        reason_ = rewriter_.Reason();
    if (result != InterViewRewriter::Result::kPicture) return result;
    waiting.accessUnit = secondUnits_++;
    const ViewSequence& sequence = *rewriter_.Sequence();
    waiting.widthMbs = sequence.widthMbs;
    waiting.heightMbs = sequence.HeightMbs();
    waiting.frameMbsOnly = sequence.frameMbsOnly;
    auto early = earlyBase_.find(waiting.accessUnit);
    if (early != earlyBase_.end()) {
        if (waiting.picture.insert && !Insert(waiting, *early->second)) return InterViewRewriter::Result::kRefused;
        waiting.baseArrived = true;
    }
    // Base pictures up to this unit can no longer be matched, since later second-view pictures
    // take higher numbers.
    earlyBase_.erase(earlyBase_.begin(), earlyBase_.upper_bound(waiting.accessUnit));
    waiting_.push_back(std::move(waiting));
    return result;
}

mfxStatus InterViewFeed::AddBasePicture(const AVFrame& frame) {
    const int64_t unit = PacketTag::Of(frame);
    for (Waiting& waiting : waiting_) {
        if (waiting.accessUnit != unit || waiting.baseArrived) continue;
        waiting.baseArrived = true;
        return !waiting.picture.insert || Insert(waiting, frame) ? MFX_ERR_NONE : MFX_ERR_UNSUPPORTED;
    }
    // No waiting picture, and the unit lies below the count: its second view has already gone by,
    // so the frame is not kept.
    if (unit < secondUnits_) return MFX_ERR_NONE;
    FramePtr copy(av_frame_alloc());
    if (!copy || av_frame_ref(copy.get(), &frame) < 0) return MFX_ERR_MEMORY_ALLOC;
    earlyBase_[unit] = std::move(copy);
    // Past the bound, the lowest unit is dropped.
    if (earlyBase_.size() > kMaxEarlyBase) earlyBase_.erase(earlyBase_.begin());
    return MFX_ERR_NONE;
}

bool InterViewFeed::Insert(Waiting& waiting, const AVFrame& frame) {
    const bool planar = frame.format == AV_PIX_FMT_YUV420P || frame.format == AV_PIX_FMT_YUVJ420P;
    // The base picture must be 4:2:0 planar and cover the view's whole macroblock area.
    if (!planar || frame.width < static_cast<int>(waiting.widthMbs * 16) ||
        frame.height < static_cast<int>(waiting.heightMbs * 16)) {
        reason_ = "The base view's pictures differ from the dependent view's in size or format.";
        return false;
    }
    PlanarPicture picture;
    for (int plane = 0; plane < 3; ++plane) {
        picture.planes[plane] = frame.data[plane];
        picture.strides[plane] = frame.linesize[plane];
    }
    // Written behind the parameter sets, which go to the decoder in the same packet.
    PcmPictureWriter::AppendPicture(waiting.picture.inserted, waiting.frameMbsOnly, waiting.widthMbs,
                                    waiting.heightMbs, picture, waiting.picture.parameterSets);
    return true;
}

bool InterViewFeed::NextPacket(std::vector<uint8_t>& packet, int64_t& tag) {
    if (waiting_.empty()) return false;
    Waiting& waiting = waiting_.front();
    RewrittenPicture& picture = waiting.picture;
    if (picture.insert && !waiting.baseArrived) return false;
    // The inserted picture goes as a packet of its own, tagged so that its decoded frame can be
    // told apart; the view's slices follow on the next call.
    if (picture.insert && !waiting.insertedSent) {
        packet.swap(picture.parameterSets);
        tag = kInsertedPicture;
        waiting.insertedSent = true;
        return true;
    }
    // With nothing inserted, the parameter sets lead the slices in one packet.
    if (!picture.insert)
        picture.slices.insert(picture.slices.begin(), picture.parameterSets.begin(), picture.parameterSets.end());
    packet.swap(picture.slices);
    tag = waiting.accessUnit;
    waiting_.pop_front();
    return true;
}

}  // namespace mfxsw
