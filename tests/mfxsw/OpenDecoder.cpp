/*
 * Reads the whole file into one buffer, points the bitstream at it and parses the header, then
 * builds a pool of NV12 surfaces in system memory sized from the header, after `adjust` has had
 * its say. `Next` feeds the decoder from that single buffer. Once the decoder wants more data,
 * there is none left, so `Next` switches to draining.
 */
#include "OpenDecoder.h"

#include <fstream>
#include <iterator>

namespace mfxsw_test {

OpenDecoder::OpenDecoder(const std::string& path, mfxU32 codec, const Options& options)
    : session(MFX_IMPL_AUTO_ANY, options.threads) {
    std::ifstream file(path, std::ios::binary);
    bytes_.assign(std::istreambuf_iterator<char>(file), {});
    bs.Data = bytes_.data();
    bs.DataLength = bs.MaxLength = static_cast<mfxU32>(bytes_.size());
    par.mfx.CodecId = codec;
    // The status is only recorded; the constructor goes on either way, so callers check
    // `headerStatus` before `Init`.
    headerStatus = MFXVideoDECODE_DecodeHeader(session, &bs, &par);
    par.IOPattern = MFX_IOPATTERN_OUT_SYSTEM_MEMORY;
    par.AsyncDepth = options.surfaces;
    if (options.adjust) options.adjust(par);
    // Pitch and row count are rounded up to multiples of 32, e.g. 1920x1080 gives pitch 1920 and
    // 1088 rows. The NV12 buffer is then pitch*rows luma bytes plus half that for the interleaved
    // chroma.
    size_t pitch = (par.mfx.FrameInfo.Width + 31u) & ~31u;
    size_t rows = (par.mfx.FrameInfo.Height + 31u) & ~31u;
    memory_.resize(options.surfaces);
    surfaces.resize(options.surfaces);
    for (mfxU16 i = 0; i < options.surfaces; ++i) {
        memory_[i].resize(pitch * rows * 3 / 2);
        mfxFrameSurface1& s = surfaces[i];
        s.Info = par.mfx.FrameInfo;
        s.Data.Y = memory_[i].data();
        s.Data.UV = s.Data.Y + pitch * rows;
        // NV12 interleaves Cb and Cr, so V is the byte after each U.
        s.Data.V = s.Data.UV + 1;
        s.Data.PitchLow = static_cast<mfxU16>(pitch);
    }
}

mfxFrameSurface1* OpenDecoder::FreeSurface() {
    for (auto& s : surfaces)
        if (!s.Data.Locked) return &s;
    return nullptr;
}

mfxStatus OpenDecoder::Next(mfxFrameSurface1** out, mfxSyncPoint* sync, bool drain) {
    for (;;) {
        mfxFrameSurface1* work = FreeSurface();
        // No surface is waited for: while every surface is locked, the caller must synchronise
        // pictures before decoding can go on.
        if (!work) return MFX_ERR_NOT_ENOUGH_BUFFER;
        mfxStatus status =
            MFXVideoDECODE_DecodeFrameAsync(session, drain ? nullptr : &bs, work, out, sync);
        // The bitstream already holds the whole file, so a request for more data means the end of
        // the stream. The loop retries once with a null bitstream to drain, and a MORE_DATA answer
        // while draining is returned as the end.
        if (status == MFX_ERR_MORE_DATA && !drain) {
            drain = true;
            continue;
        }
        return status;
    }
}

}  // namespace mfxsw_test
