#pragma once
// Rewrites the NAL units of a stereo stream's second view into single-view syntax, so that a
// plain H.264 decoder decodes that view as a stream of its own. This holds only for a view that
// predicts from itself alone; MvcViewSplitter keeps the units of the others as they are, for
// InterViewRewriter.
#include "mfxsw/StreamHeader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mfxsw {

class DependentViewRewriter {
public:
    // `nal` is one NAL unit without its start code, header byte included. Each call appends
    // the rewritten unit, with a start code, to `out`; false leaves `out` as it was.

    // Subset SPS to SPS: High profile, the sequence data kept, the view extension cut.
    // `mvc` and `spsId` receive what the subset SPS says about the views.
    static bool SubsetSpsToSps(const uint8_t* nal, size_t size, MvcDescription& mvc,
                               uint32_t& spsId, std::vector<uint8_t>& out);
    // Slice extension (type 20) to a slice (type 5 for an IDR picture, else 1): the three
    // bytes of the view header go.
    static bool SliceExtensionToSlice(const uint8_t* nal, size_t size, std::vector<uint8_t>& out);
};

}  // namespace mfxsw
