#pragma once
// The MVC sequence description of a stereo stream, with the arrays behind it. A decoder says
// how large the arrays must be before it fills them: asked without them, it writes the counts
// and answers MFX_ERR_NOT_ENOUGH_BUFFER; the arrays are made that large and it is asked again.

#include <vector>

#include <mfxvideo.h>
// Needs the types of mfxvideo.h before it.
#include <mfxmvc.h>

namespace qivo {

class MvcSequenceBuffers {
public:
    MvcSequenceBuffers();
    // The parameters a description is attached to point into this object.
    MvcSequenceBuffers(const MvcSequenceBuffers&) = delete;
    MvcSequenceBuffers& operator=(const MvcSequenceBuffers&) = delete;

    // Makes the description the only extension buffer of par, as long as this object lives.
    void AttachTo(mfxVideoParam& par);

    // ask() makes the header request with the description attached (DecodeHeader). Asks, and
    // when the decoder wants arrays it was not given, grows them to its counts and asks again;
    // the second answer is returned. A growth that fails leaves the arrays out, so the second
    // answer is the decoder's refusal; grown, when given, receives the growth's own status
    // (MFX_ERR_NONE when nothing had to grow).
    template <class Ask>
    mfxStatus Describe(Ask&& ask, mfxStatus* grown = nullptr) {
        if (grown) *grown = MFX_ERR_NONE;
        const mfxStatus status = ask();
        if (status != MFX_ERR_NOT_ENOUGH_BUFFER || desc_.View) return status;
        const mfxStatus growth = Grow();
        if (grown) *grown = growth;
        return ask();
    }

    // The arrays as large as the counts the decoder wrote. MFX_ERR_MEMORY_ALLOC, the arrays
    // left out, for counts no stream can need or memory that cannot be had.
    mfxStatus Grow();

    const mfxExtMVCSeqDesc& Description() const { return desc_; }
    // One more than the largest view id the arrays hold; 1 without arrays.
    mfxU32 ViewCount() const;

private:
    mfxExtMVCSeqDesc desc_{};
    mfxExtBuffer* ext_[1] = {};
    std::vector<mfxMVCViewDependency> views_;
    std::vector<mfxU16> viewIds_;
    std::vector<mfxMVCOperationPoint> operationPoints_;
};

}  // namespace qivo
