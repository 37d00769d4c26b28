#pragma once
// Copies the visible part of each decoded NV12 surface into one packed planar 4:2:0 picture
// (luma, then Cb, then Cr) and, for a stereo clip with a stereo layout, composes the two views
// side by side or one above the other. Handing a finished picture over is left to StoreFrame.

#include <cstdint>
#include <memory>
#include <span>

#include <mfxstructures.h>

#include "common/CEnvironment.h"
#include "writers/Composition.h"

namespace qivo {

class CSmplYUVWriter {
public:
    CSmplYUVWriter(EnvironmentSource environment, std::uint32_t viewCount, std::uint16_t compositionFlags);
    CSmplYUVWriter(const CSmplYUVWriter&) = delete;
    CSmplYUVWriter& operator=(const CSmplYUVWriter&) = delete;
    virtual ~CSmplYUVWriter();

    // Always MFX_ERR_NONE; an initialised writer is closed first.
    virtual mfxStatus Init(mfxU32 outputFourCC);
    // MFX_ERR_NONE, MFX_ERR_NULL_PTR (no surface or no plane), MFX_ERR_UNSUPPORTED (not NV12
    // into 'YV12'), MFX_ERR_NOT_INITIALIZED, MFX_ERR_MEMORY_ALLOC (no scratch) or
    // MFX_ERR_UNDEFINED_BEHAVIOR: StoreFrame failed, or the surface would be read or written
    // outside a buffer (a crop window outside the surface, a view id at or beyond the view count
    // of a composed picture, a later view larger than the scratch made for view 0, a picture
    // of 4 GB or more).
    virtual mfxStatus WriteSurface(const mfxFrameSurface1* surface);
    // 0 on success.
    virtual int StoreFrame(const mfxFrameSurface1& surface, std::uint32_t viewIndex, const std::uint8_t* bytes,
                           std::uint32_t count) = 0;
    virtual void Close();

    mfxU32 OutputFourCC() const { return outputFourCC_; }
    bool Initialised() const { return initialised_; }

protected:
    // Where the picture of `surface` is composed, when the subclass keeps it in a place of its
    // own: written there, it needs no copy in StoreFrame. Empty: into the writer's scratch.
    // Asked for every view; a composed picture's views must get the same place.
    virtual std::span<std::uint8_t> PictureDestination(const mfxFrameSurface1& surface, std::uint64_t pictureBytes);

private:
    mfxU32 outputFourCC_ = MFX_FOURCC_YV12;
    EnvironmentSource environment_;
    bool initialised_ = false;
    std::uint32_t viewCount_;
    std::uint16_t compositionFlags_;
    // A single view's picture writes every byte it is read from, so that block is not zeroed:
    // zeroing megabytes at every open and reload showed in their cost. A composed picture's
    // other view may never come, and its place then reads as zero, as it always has.
    std::unique_ptr<std::uint8_t[]> scratch_;
    std::size_t scratchSize_ = 0;
};

}  // namespace qivo
