#pragma once
// The decoding pipeline as a pull source: each DecodeNextFrame runs the decode loop only until
// one finished picture has reached the writer's record, and remembers where to resume.

#include <cstdint>

#include "pipeline/CDecodingPipeline.h"
#include "writers/CSmplYUVMemWriter.h"

namespace qivo {

class CDecodingIterator : public CDecodingPipeline {
public:
    // The record behind the memory writer tells when a whole picture is complete.
    CDecodingIterator(EnvironmentSource environment, CSmplYUVMemWriter& writer);

    mfxStatus Initialize(SourceSettings* settings) override;
    // MFX_ERR_NONE: a picture is in the record. MFX_ERR_MORE_DATA: the stream is exhausted, now
    // and on every later call. MFX_ERR_MEMORY_ALLOC: no free surface (not reported). Any other
    // negative status has been reported.
    virtual mfxStatus DecodeNextFrame();

private:
    enum ResumePoint : std::uint16_t { kStart = 0, kMainLoop = 1, kDrainLoop = 2 };
    static constexpr mfxU32 kSyncWaitMs = 300000;

    bool InWindow() const;
    // Hands one output surface to the writer, locking video memory around it.
    mfxStatus Deliver(mfxFrameSurface1* surface);
    enum class Turn { kGoOn, kLeave, kPicture };
    // The part of a loop turn both loops share: decode into the work surface (no input asks the
    // decoder for what it still holds), wait for the result, and hand an output surface inside
    // the frame window to the writer. `status` is the loop's status afterwards.
    Turn DecodeTurn(mfxBitstream* input, mfxU16 work, ResumePoint point, mfxStatus& status);

    const CSmplYUVMemWriter& memWriter_;
    std::uint32_t surfacesTaken_ = 0;
    std::uint16_t resumePoint_ = kStart;
};

}  // namespace qivo
