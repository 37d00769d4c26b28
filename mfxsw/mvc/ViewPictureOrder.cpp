/*
 * Derives picture order counts for the dependent view's frames from each first slice. Type 0 keeps
 * the previous reference picture's MSB and LSB; types 1 and 2 keep the previous frame_num and its
 * offset. Calls must come in decoding order, and an IDR restarts the state.
 */
#include "ViewPictureOrder.h"

#include <algorithm>

namespace mfxsw {

int32_t ViewPictureOrder::Next(const ViewSequence& sps, const ViewSliceHeader& s) {
    int64_t top = 0, bottom = 0;
    if (sps.pocType == 0) {
        if (s.idr) prevPocMsb_ = 0, prevPocLsb_ = 0;
        const int64_t maxLsb = int64_t(1) << sps.log2MaxPocLsb;
        int64_t msb = prevPocMsb_;
        // Example: maxLsb 256, previous LSB 250, new 4. They differ by 246, at least 128, so the
        // MSB rises by 256 and the count is 260.
        if (s.pocLsb < prevPocLsb_ && int64_t(prevPocLsb_) - s.pocLsb >= maxLsb / 2)
            msb += maxLsb;
        else if (s.pocLsb > prevPocLsb_ && int64_t(s.pocLsb) - prevPocLsb_ > maxLsb / 2)
            msb -= maxLsb;
        top = msb + s.pocLsb;
        bottom = top + s.deltaPocBottom;
        // Only reference pictures update the prediction for later pictures.
        if (s.nalRefIdc) {
            prevPocMsb_ = msb;
            prevPocLsb_ = s.pocLsb;
        }
    } else {
        int64_t offset = 0;
        if (!s.idr)
            offset = prevFrameNumOffset_ + (prevFrameNum_ > s.frameNum ? sps.MaxFrameNum() : 0);
        if (sps.pocType == 1) {
            const int64_t cycle = static_cast<int64_t>(sps.offsetForRefFrame.size());
            int64_t abs = cycle ? offset + s.frameNum : 0;
            if (s.nalRefIdc == 0 && abs > 0) --abs;
            int64_t expected = 0;
            if (abs > 0) {
                int64_t perCycle = 0;
                for (int32_t o : sps.offsetForRefFrame) perCycle += o;
                expected = ((abs - 1) / cycle) * perCycle;
                for (int64_t i = 0; i <= (abs - 1) % cycle; ++i) expected += sps.offsetForRefFrame[i];
            }
            if (s.nalRefIdc == 0) expected += sps.offsetForNonRefPic;
            top = expected + s.deltaPoc[0];
            bottom = top + sps.offsetForTopToBottomField + s.deltaPoc[1];
        } else {
            // Example: offset 0 and frame_num 3 give 6 for a reference picture and 5 for a
            // non-reference one.
            top = s.idr ? 0 : 2 * (offset + s.frameNum) - (s.nalRefIdc == 0 ? 1 : 0);
            bottom = top;
        }
        prevFrameNum_ = s.frameNum;
        prevFrameNumOffset_ = offset;
    }
    // Saturated: a damaged stream may count beyond 32 bits, which the caller refuses.
    return static_cast<int32_t>(std::clamp<int64_t>(std::min(top, bottom), INT32_MIN, INT32_MAX));
}

}  // namespace mfxsw
