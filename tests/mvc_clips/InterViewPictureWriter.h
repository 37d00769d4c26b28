#pragma once
// Codes the dependent-view pictures whose decoded picture follows from the base picture of the
// same access unit alone, so that a test knows it without an MVC decoder: the copy (every
// macroblock skipped, zero motion from the base picture) and the shift (every macroblock one
// 16x16 partition moved 8 luma samples to the right in the base picture, no residual). Both are
// one P slice of their own CAVLC picture parameter set with the deblocking filter off.
//
// The same pictures can be coded as plain P slices predicting from the picture before them, so
// that a plain decoder checks the slice data on its own.
#include <cstdint>

#include "tests/mvc_clips/AccessUnit.h"
#include "tests/mvc_clips/BitWriter.h"
#include "tests/mvc_clips/NalUnit.h"
#include "tests/mvc_clips/SequenceParameterSet.h"

namespace qivo::mvc {

class InterViewPictureWriter {
public:
    enum class Kind { kCopy, kShift };
    // The shift's motion vector, in quarter luma samples: 8 luma samples, 4 chroma samples.
    static constexpr std::int32_t kShiftQuarterSamples = 32;
    static constexpr int kShiftLumaSamples = kShiftQuarterSamples / 4;

    // sps: the base view's sequence data (which the subset SPS of the same id repeats).
    InterViewPictureWriter(const SequenceParameterSet& sps, std::uint32_t ppsId) : sps_(sps), ppsId_(ppsId) {}

    // The picture parameter set the pictures use, referring to the SPS id.
    NalUnit Pps() const;
    // The picture of view viewId in base's access unit, as a slice extension. A copy goes on an
    // IDR access unit and is the view's IDR picture, of the base picture's reference kind; a
    // shift goes on a non-reference base picture and is a non-reference picture itself.
    NalUnit ForView(Kind kind, const AccessUnit& base, std::uint32_t viewId) const;
    // The picture as a plain non-reference P slice (type 1) whose only reference is the picture
    // decoded before it.
    NalUnit Plain(Kind kind, std::uint32_t frameNum, std::uint32_t pocLsb) const;

private:
    struct Header {
        bool idr = false;
        bool reference = false;
        std::uint32_t frameNum = 0;
        std::uint32_t idrPicId = 0;
        std::uint32_t pocLsb = 0;
        bool oneReference = false;       // num_ref_idx_active_override to a single reference
        bool baseViewFirst = false;      // a list modification that puts the base view at index 0
    };

    void WriteHeader(BitWriter& w, const Header& h) const;
    void WriteData(BitWriter& w, Kind kind) const;
    std::uint32_t PicSizeInMbs() const;

    SequenceParameterSet sps_;
    std::uint32_t ppsId_;
};

}  // namespace qivo::mvc
