#pragma once
// The three bytes that follow the header byte of a prefix unit (type 14) or a slice extension
// (type 20) of a two-view stream: svc_extension_flag 0 and the view's header fields.
#include <cstdint>
#include <optional>

#include "tests/mvc_clips/BitWriter.h"
#include "tests/mvc_clips/RbspReader.h"

namespace qivo::mvc {

struct MvcNalHeader {
    static constexpr std::size_t kSize = 3;

    bool nonIdr = true;
    std::uint32_t priorityId = 0;  // 6 bits
    std::uint32_t viewId = 0;      // 10 bits
    std::uint32_t temporalId = 0;  // 3 bits
    bool anchorPic = false;
    bool interView = false;

    void Write(BitWriter& writer) const;
    // Nothing when the unit is scalable (svc_extension_flag set) or shorter than the header.
    static std::optional<MvcNalHeader> Read(RbspReader& reader);
};

}  // namespace qivo::mvc
