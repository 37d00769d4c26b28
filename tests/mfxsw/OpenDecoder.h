#pragma once
// A decoder set up on a whole file in memory, with system-memory surfaces: the bitstream
// covers the file, positioned where DecodeHeader left it.
#include "SdkSession.h"

#include <mfxvideo.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mfxsw_test {

class OpenDecoder {
public:
    struct Options {
        mfxU16 surfaces = 4;
        mfxU16 threads = 0;  // libavcodec's, as SdkSession takes them
        // Changes the parameters, as an application may, before surfaces are made for them.
        std::function<void(mfxVideoParam&)> adjust;
    };

    OpenDecoder(const std::string& path, mfxU32 codec) : OpenDecoder(path, codec, Options{}) {}
    OpenDecoder(const std::string& path, mfxU32 codec, const Options& options);

    mfxStatus Init() { return MFXVideoDECODE_Init(session, &par); }

    // An unlocked surface of the pool, or null.
    mfxFrameSurface1* FreeSurface();

    // Decodes until the next picture (not synchronised) or a status other than MORE_DATA;
    // at the end of the bitstream it drains.
    mfxStatus Next(mfxFrameSurface1** out, mfxSyncPoint* sync, bool drain = false);

    // The whole file, which the bitstream points into.
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

    // Before the session: closing the session unlocks the surfaces its sync points hold, so
    // they must outlive it.
    std::vector<mfxFrameSurface1> surfaces;
    SdkSession session;
    mfxBitstream bs{};
    mfxVideoParam par{};
    mfxStatus headerStatus;

private:
    std::vector<uint8_t> bytes_;
    std::vector<std::vector<uint8_t>> memory_;
};

}  // namespace mfxsw_test
