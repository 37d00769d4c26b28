/*
 * Finds the codec's sequence header in an mfxBitstream, moves DataOffset up to it and copies the
 * parsed description into mfxVideoParam and, when attached, the video signal and MVC extension
 * buffers. DecodeHeader drives the flow: it checks the codec and buffer, sends the bytes to the
 * per-codec parser through Search, then on success calls FillVideoParam, FillVideoSignal and
 * FillMvcSeqDesc. When the header is short or absent it only moves the offset, so the application
 * can append more bytes and call again. The header bytes themselves are never consumed; Advance is
 * the only place the bitstream position changes.
 */
#include "HeaderReader.h"

#include "AvcHeaderParser.h"
#include "ExtBuffers.h"
#include "JpegHeaderParser.h"
#include "Mpeg2HeaderParser.h"
#include "Vc1HeaderParser.h"

#include <mfxjpeg.h>

namespace mfxsw {
namespace {

// Bytes kept when no header was found: a start code cut by the end of the buffer must not be
// lost when the application appends the next portion.
constexpr size_t kKeepTail = 3;

// The count must not exceed DataLength: both fields are unsigned, so a larger count would wrap
// DataLength instead of failing.
void Advance(mfxBitstream& bs, size_t bytes) {
    bs.DataOffset += static_cast<mfxU32>(bytes);
    bs.DataLength -= static_cast<mfxU32>(bytes);
}

}  // namespace

bool HeaderReader::SupportedCodec(mfxU32 codecId) {
    return codecId == MFX_CODEC_AVC || codecId == MFX_CODEC_MPEG2 || codecId == MFX_CODEC_VC1 ||
           codecId == MFX_CODEC_JPEG;
}

// Any codec id other than the first three goes to the JPEG parser, so SupportedCodec must be
// checked first, as DecodeHeader does. Only the AVC parser takes wantMvc.
HeaderSearch HeaderReader::Search(mfxU32 codecId, const mfxU8* data, size_t size, bool eos,
                                  bool wantMvc) {
    switch (codecId) {
        case MFX_CODEC_AVC: return AvcHeaderParser::Search(data, size, eos, wantMvc);
        case MFX_CODEC_MPEG2: return Mpeg2HeaderParser::Search(data, size, eos);
        case MFX_CODEC_VC1: return Vc1HeaderParser::Search(data, size, eos);
        default: return JpegHeaderParser::Search(data, size, eos);
    }
}

mfxStatus HeaderReader::DecodeHeader(mfxBitstream& bs, mfxVideoParam& par) {
    if (!SupportedCodec(par.mfx.CodecId)) return MFX_ERR_UNSUPPORTED;
    // A null Data with zero length is not an error; it falls through to the request for more data.
    if (!bs.Data && bs.DataLength) return MFX_ERR_NULL_PTR;
    if (bs.DataLength == 0) return MFX_ERR_MORE_DATA;
    // The MVC description is filled only for AVC. Its presence is also what asks the AVC parser to
    // look for a subset SPS.
    auto* mvc = par.mfx.CodecId == MFX_CODEC_AVC
                    ? FindExtBuffer<mfxExtMVCSeqDesc>(par, MFX_EXTBUFF_MVC_SEQ_DESC)
                    : nullptr;
    bool eos = (bs.DataFlag & MFX_BITSTREAM_EOS) != 0;
    HeaderSearch search =
        Search(par.mfx.CodecId, bs.Data + bs.DataOffset, bs.DataLength, eos, mvc != nullptr);
    switch (search.result) {
        case HeaderSearch::Result::kFound: {
            // The offset moves before the MVC buffer is filled, so even on
            // MFX_ERR_NOT_ENOUGH_BUFFER the bitstream already points at the header for the
            // repeated call.
            Advance(bs, search.headerOffset);
            if (mvc) {
                mfxStatus status = FillMvcSeqDesc(search, *mvc);
                if (status != MFX_ERR_NONE) return status;
            }
            StreamHeader header = search.header;
            // The MVC profile replaces the base view's only when the application asked for MVC and
            // the stream carries a subset SPS.
            if (mvc && search.hasMvc) header.profile = search.mvc.profile;
            FillVideoParam(par.mfx.CodecId, header, par);
            if (auto* signal =
                    FindExtBuffer<mfxExtVideoSignalInfo>(par, MFX_EXTBUFF_VIDEO_SIGNAL_INFO))
                FillVideoSignal(header.signal, *signal);
            return MFX_ERR_NONE;
        }
        case HeaderSearch::Result::kNeedMore:
            // When the header's start is known but its end is not, the bytes before it are
            // dropped; otherwise nothing is consumed.
            if (search.headerStartKnown) Advance(bs, search.headerOffset);
            return MFX_ERR_MORE_DATA;
        case HeaderSearch::Result::kNotFound:
        default:
            // Example: 10 bytes with no header skip 7 and keep the last 3, so a start code split
            // as 00 00 | 01 is still found once the next portion is appended.
            if (bs.DataLength > kKeepTail) Advance(bs, bs.DataLength - kKeepTail);
            return MFX_ERR_MORE_DATA;
    }
}

bool HeaderReader::DeliveredAs420(mfxU32 codecId, const StreamHeader& h) {
    // NV12 surfaces are all an SDK client offers, and broadcast MPEG-2 and most motion JPEG
    // are 4:2:2: such pictures are delivered with half their chroma rows.
    return codecId == MFX_CODEC_JPEG ||
           (codecId == MFX_CODEC_MPEG2 && h.chromaFormat == MFX_CHROMAFORMAT_YUV422 &&
            h.bitDepth == 8);
}

void HeaderReader::FillVideoParam(mfxU32 codecId, const StreamHeader& h, mfxVideoParam& par) {
    mfxFrameInfo& fi = par.mfx.FrameInfo;
    bool jpeg = codecId == MFX_CODEC_JPEG;
    bool converted = DeliveredAs420(codecId, h);
    // Field-coded pictures round the height to 32 rather than 16: a coded height of 1090 gives
    // 1104 progressive and 1120 field-coded, while a width of 1918 gives 1920.
    uint32_t heightAlign = h.fieldCoding ? 32u : 16u;
    fi.Width = static_cast<mfxU16>((h.codedWidth + 15u) & ~15u);
    fi.Height = static_cast<mfxU16>((h.codedHeight + heightAlign - 1) & ~(heightAlign - 1));
    fi.CropX = h.cropX;
    fi.CropY = h.cropY;
    fi.CropW = h.cropW;
    fi.CropH = h.cropH;
    fi.FrameRateExtN = h.frameRateN;
    fi.FrameRateExtD = h.frameRateD;
    fi.AspectRatioW = h.aspectW;
    fi.AspectRatioH = h.aspectH;
    // Field coding leaves the picture structure unknown; only streams without it are reported
    // progressive.
    fi.PicStruct = h.fieldCoding ? MFX_PICSTRUCT_UNKNOWN : MFX_PICSTRUCT_PROGRESSIVE;
    fi.BitDepthLuma = fi.BitDepthChroma = h.bitDepth;
    fi.Shift = 0;
    // Converted pictures are described as delivered; other formats are reported as coded,
    // and Query/Init refuse what cannot be delivered as 8-bit 4:2:0.
    mfxU16 chroma = converted ? mfxU16{MFX_CHROMAFORMAT_YUV420} : h.chromaFormat;
    fi.ChromaFormat = chroma;
    bool deep = h.bitDepth > 8;
    // The FourCC follows the reported chroma format and depth, e.g. 10-bit 4:2:2 gives P210.
    // Formats with no case here, such as 4:0:0, fall to NV12.
    switch (chroma) {
        case MFX_CHROMAFORMAT_YUV420: fi.FourCC = deep ? MFX_FOURCC_P010 : MFX_FOURCC_NV12; break;
        case MFX_CHROMAFORMAT_YUV422: fi.FourCC = deep ? MFX_FOURCC_P210 : MFX_FOURCC_NV16; break;
        case MFX_CHROMAFORMAT_YUV444: fi.FourCC = deep ? MFX_FOURCC_Y410 : MFX_FOURCC_AYUV; break;
        default: fi.FourCC = MFX_FOURCC_NV12; break;
    }
    // Converted pictures are NV12 even when their depth would have chosen P010 above.
    if (converted) fi.FourCC = MFX_FOURCC_NV12;
    par.mfx.CodecProfile = h.profile;
    par.mfx.CodecLevel = h.level;
    if (jpeg) {
        // JPEGChromaFormat keeps the coded sampling while ChromaFormat carries the 4:2:0 the
        // surfaces receive.
        par.mfx.JPEGChromaFormat = h.chromaFormat;
        par.mfx.JPEGColorFormat = h.jpegColorFormat;
        par.mfx.Rotation = MFX_ROTATION_0;
        par.mfx.InterleavedDec = MFX_SCANTYPE_UNKNOWN;
    }
}

void HeaderReader::FillVideoSignal(const VideoSignal& signal, mfxExtVideoSignalInfo& info) {
    info.VideoFormat = signal.videoFormat;
    info.VideoFullRange = signal.fullRange ? 1 : 0;
    info.ColourDescriptionPresent = signal.colourDescription ? 1 : 0;
    info.ColourPrimaries = signal.primaries;
    info.TransferCharacteristics = signal.transfer;
    info.MatrixCoefficients = signal.matrix;
}

// Counts are written before the allocation checks, so an application that gets
// MFX_ERR_NOT_ENOUGH_BUFFER reads them to size its arrays. Zero allocations with nonzero counts
// give that status rather than MFX_ERR_NULL_PTR.
mfxStatus HeaderReader::FillMvcSeqDesc(const HeaderSearch& search, mfxExtMVCSeqDesc& desc) {
    MvcDescription single;
    if (!search.hasMvc) {
        // A stream without a subset SPS has exactly the base view.
        single.views.resize(1);
        single.referenceFrames = search.header.referenceFrames;
    }
    const MvcDescription& mvc = search.hasMvc ? search.mvc : single;
    std::vector<MvcOperationPoint> defaultOps;
    const std::vector<MvcOperationPoint>* ops = &mvc.operationPoints;
    // When the sequence data lists no operation points, one is made that targets every view, with
    // numViews equal to the view count.
    if (ops->empty()) {
        MvcOperationPoint all;
        all.numViews = static_cast<uint16_t>(mvc.views.size());
        for (const auto& v : mvc.views) all.targetViews.push_back(v.viewId);
        defaultOps.push_back(std::move(all));
        ops = &defaultOps;
    }
    mfxU32 viewIds = 0;
    // NumViewId is the total of all target lists: operation points targeting {0} and {0,1} need 3
    // entries.
    for (const auto& op : *ops) viewIds += static_cast<mfxU32>(op.targetViews.size());

    desc.NumView = static_cast<mfxU32>(mvc.views.size());
    desc.NumViewId = viewIds;
    desc.NumOP = static_cast<mfxU32>(ops->size());
    if (desc.NumViewAlloc < desc.NumView || desc.NumViewIdAlloc < desc.NumViewId ||
        desc.NumOPAlloc < desc.NumOP)
        return MFX_ERR_NOT_ENOUGH_BUFFER;
    if (!desc.View || !desc.ViewId || !desc.OP) return MFX_ERR_NULL_PTR;

    for (size_t i = 0; i < mvc.views.size(); ++i) {
        const MvcView& v = mvc.views[i];
        mfxMVCViewDependency& d = desc.View[i];
        d = mfxMVCViewDependency{};
        d.ViewId = v.viewId;
        auto copy = [](const std::vector<uint16_t>& from, mfxU16& count, mfxU16* to) {
            count = static_cast<mfxU16>(from.size());
            for (size_t k = 0; k < from.size(); ++k) to[k] = from[k];
        };
        copy(v.anchorL0, d.NumAnchorRefsL0, d.AnchorRefL0);
        copy(v.anchorL1, d.NumAnchorRefsL1, d.AnchorRefL1);
        copy(v.nonAnchorL0, d.NumNonAnchorRefsL0, d.NonAnchorRefL0);
        copy(v.nonAnchorL1, d.NumNonAnchorRefsL1, d.NonAnchorRefL1);
    }
    // Each operation point's target list is a slice of the application's view id array.
    mfxU32 next = 0;
    for (size_t k = 0; k < ops->size(); ++k) {
        const MvcOperationPoint& op = (*ops)[k];
        mfxMVCOperationPoint& out = desc.OP[k];
        out.TemporalId = op.temporalId;
        out.LevelIdc = op.levelIdc;
        out.NumViews = op.numViews;
        out.NumTargetViews = static_cast<mfxU16>(op.targetViews.size());
        // Target lists are laid end to end; in the example above, the first operation point points
        // at ViewId[0] and the second at ViewId[1].
        out.TargetViewId = desc.ViewId + next;
        for (uint16_t id : op.targetViews) desc.ViewId[next++] = id;
    }
    // Reference frames per view times views: 4 references and 2 views give 8.
    desc.NumRefsTotal = static_cast<mfxU16>(mvc.referenceFrames * mvc.views.size());
    return MFX_ERR_NONE;
}

}  // namespace mfxsw
