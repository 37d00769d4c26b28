#pragma once
// How the rewritten stream of a dependent view numbers its pictures: its sequence parameter set
// says so (InterViewRewriter), and its slices (InterViewRewriter, PcmPictureWriter) and the
// marking said for it (ViewDpb) count by it. Both fields are as wide as the syntax allows.
#include <cstdint>

namespace mfxsw {

struct RewrittenNumbering {
    // log2_max_frame_num_minus4 + 4: frame_num is 16 bits wide.
    static constexpr uint32_t kLog2MaxFrameNum = 16;
    static constexpr uint32_t kMaxFrameNum = 1u << kLog2MaxFrameNum;
    // log2_max_pic_order_cnt_lsb_minus4 + 4: pic_order_cnt_lsb is 16 bits wide.
    static constexpr uint32_t kLog2MaxPicOrderCntLsb = 16;
    static constexpr uint32_t kMaxPicOrderCntLsb = 1u << kLog2MaxPicOrderCntLsb;
};

}  // namespace mfxsw
