/*
 * Turns the bytes of the scripted stream into surfaces that look decoded. The static DecodeHeader
 * scans the unread bytes with ScriptRecords::Find and drops junk and frame records ahead of the
 * first header. It fills FrameInfo from that header and, when an MVC sequence description is
 * attached, that description's view arrays. A ScriptDecoder object then serves DecodeFrameAsync:
 * once every view of the previous frame record is painted, it scans for the next record and paints
 * one surface per output view. It keeps painted surfaces locked in held_ until more than
 * holdFrames are held or the caller drains with a null bitstream. Each call reads the control
 * record for its answers and writes busyGiven and framesDelivered back.
 */
#include "ScriptDecoder.h"

#include "ScriptRecords.h"

#include <mfxmvc.h>

#include <algorithm>
#include <cstring>

namespace qivo_script {
namespace {

const uint8_t* Unread(const mfxBitstream& bs) { return bs.Data + bs.DataOffset; }

// Moves n bytes from the unread part to the consumed part; n must not exceed DataLength.
void Consume(mfxBitstream& bs, size_t n) {
    bs.DataOffset += static_cast<mfxU32>(n);
    bs.DataLength -= static_cast<mfxU32>(n);
}

// Returns the first attached buffer that has the MVC sequence-description id and is at least as
// large as the struct; null entries and smaller buffers are passed over, and a null ExtParam gives
// nullptr.
mfxExtMVCSeqDesc* FindSeqDesc(const mfxVideoParam& par) {
    for (mfxU16 i = 0; par.ExtParam && i < par.NumExtParam; ++i) {
        mfxExtBuffer* ext = par.ExtParam[i];
        if (ext && ext->BufferId == MFX_EXTBUFF_MVC_SEQ_DESC &&
            ext->BufferSz >= sizeof(mfxExtMVCSeqDesc))
            return reinterpret_cast<mfxExtMVCSeqDesc*>(ext);
    }
    return nullptr;
}

// A plain stream has the base view only.
std::vector<mfxU16> StreamViews(const ScriptHeader& header) {
    return header.viewIds.empty() ? std::vector<mfxU16>{0} : header.viewIds;
}

// The two-call protocol: the first call with too little room learns the counts.
mfxStatus DescribeViews(const ScriptHeader& header, mfxExtMVCSeqDesc& desc) {
    const std::vector<mfxU16> views = StreamViews(header);
    const mfxU32 count = static_cast<mfxU32>(views.size());
    // When any array is too small, only the needed counts are written; e.g. a header with views
    // {0, 2} and NumViewAlloc 0 leaves NumView = NumViewId = 2 and NumOP = 1 for the caller to
    // allocate.
    if (desc.NumViewAlloc < count || desc.NumViewIdAlloc < count || desc.NumOPAlloc < 1) {
        desc.NumView = count;
        desc.NumViewId = count;
        desc.NumOP = 1;
        return MFX_ERR_NOT_ENOUGH_BUFFER;
    }
    if (!desc.View || !desc.ViewId || !desc.OP) return MFX_ERR_NULL_PTR;
    desc.NumView = count;
    desc.NumViewId = count;
    desc.NumOP = 1;
    for (mfxU32 i = 0; i < count; ++i) {
        // Each entry is cleared first, so no view lists a reference to another.
        desc.View[i] = mfxMVCViewDependency{};
        desc.View[i].ViewId = views[i];
        desc.ViewId[i] = views[i];
    }
    desc.OP[0] = mfxMVCOperationPoint{};
    desc.OP[0].NumViews = static_cast<mfxU16>(count);
    desc.OP[0].NumTargetViews = static_cast<mfxU16>(count);
    // TargetViewId points into the caller's own ViewId array, so it stays valid only while that
    // array does.
    desc.OP[0].TargetViewId = desc.ViewId;
    desc.NumRefsTotal = static_cast<mfxU16>(count);
    return MFX_ERR_NONE;
}

void FillFrameInfo(const ScriptHeader& header, mfxFrameInfo& info) {
    // The format is always NV12 4:2:0 at 8 bits, whatever outputFourCC says; fields such as
    // CodecId are left as the caller set them.
    info.FourCC = MFX_FOURCC_NV12;
    info.ChromaFormat = MFX_CHROMAFORMAT_YUV420;
    info.BitDepthLuma = 8;
    info.BitDepthChroma = 8;
    info.Width = header.width;
    info.Height = header.height;
    info.CropX = header.cropX;
    info.CropY = header.cropY;
    info.CropW = header.cropW;
    info.CropH = header.cropH;
    info.FrameRateExtN = header.frameRateExtN;
    info.FrameRateExtD = header.frameRateExtD;
    info.AspectRatioW = header.aspectRatioW;
    info.AspectRatioH = header.aspectRatioH;
    info.PicStruct = header.picStruct;
}

}  // namespace

mfxStatus ScriptDecoder::DecodeHeader(mfxBitstream& bs, mfxVideoParam& par,
                                      const ScriptControl& control) {
    if (control.headerStatus < MFX_ERR_NONE) return control.headerStatus;
    const uint8_t* data = Unread(bs);
    size_t pos = 0;
    for (;;) {
        const ScriptRecord record = ScriptRecords::Find(data + pos, bs.DataLength - pos);
        if (record.kind == ScriptRecord::kFrame) {
            // record.end counts from data + pos, so this moves past the frame. E.g. with 100 junk
            // bytes and two 8-byte frames before a header, pos becomes 108, then 116, and the
            // header is found at start 0 of the rest.
            pos += record.end;  // pictures before the first header cannot be decoded
            continue;
        }
        // kNone reports start = the bytes left, so all of them are dropped; kPartial reports where
        // the cut record begins, so only the junk before it goes. E.g. 10 junk bytes and three
        // frames give pos 34, then kNone with start 0, so DataOffset ends at 34.
        if (record.kind != ScriptRecord::kHeader) {
            // A record cut off at the end may be the header: keep it for the next call.
            if (!control.keepUnreadOnMoreData) Consume(bs, pos + record.start);
            return MFX_ERR_MORE_DATA;
        }
        // The header itself stays in the buffer for the decoder.
        Consume(bs, pos + record.start);
        FillFrameInfo(record.header, par.mfx.FrameInfo);
        // FrameInfo is already filled when this returns MFX_ERR_NOT_ENOUGH_BUFFER; the header
        // stays unread, so the repeat call finds it at offset 0.
        if (mfxExtMVCSeqDesc* desc = FindSeqDesc(par)) {
            const mfxStatus status = DescribeViews(record.header, *desc);
            if (status != MFX_ERR_NONE) return status;
        }
        // A positive headerStatus replaces MFX_ERR_NONE only when a header was found.
        return control.headerStatus > MFX_ERR_NONE ? control.headerStatus : MFX_ERR_NONE;
    }
}

ScriptDecoder::ScriptDecoder(const mfxVideoParam& par, const mfxFrameAllocator* allocator)
    : par_(par), mvc_(FindSeqDesc(par) != nullptr) {
    if (allocator) allocator_ = *allocator;
}

ScriptDecoder::~ScriptDecoder() { ReleaseHeld(); }

ScriptDecoder::Scan ScriptDecoder::ScanFrame(const mfxBitstream& bs) const {
    Scan scan;
    const uint8_t* data = Unread(bs);
    // A header passed in this scan makes the frame records after it decodable before header_
    // itself is set.
    bool haveHeader = header_.has_value();
    while (scan.consumed < bs.DataLength) {
        const ScriptRecord record =
            ScriptRecords::Find(data + scan.consumed, bs.DataLength - scan.consumed);
        // Junk is consumed up to where a cut record begins, or entirely when none begins, so a
        // partial record stays for the next call.
        if (record.kind == ScriptRecord::kNone || record.kind == ScriptRecord::kPartial) {
            scan.consumed += record.start;
            break;
        }
        scan.consumed += record.end;
        if (record.kind == ScriptRecord::kHeader) {
            scan.header = record.header;
            haveHeader = true;
        } else if (haveHeader) {  // frames before the first header are skipped
            scan.found = true;
            scan.index = record.index;
            break;
        }
    }
    return scan;
}

std::vector<mfxU16> ScriptDecoder::OutputViews() const {
    // header_ is set whenever a frame was found, because frames are found only behind a header.
    // E.g. views {0, 2} without mvc_ give {0}.
    std::vector<mfxU16> views = StreamViews(*header_);
    if (!mvc_) views.resize(1);  // without a sequence description only the base view
    return views;
}

mfxStatus ScriptDecoder::DecodeFrameAsync(mfxBitstream* bs, mfxFrameSurface1& work,
                                          mfxFrameSurface1** out, mfxSyncPoint* sync,
                                          ScriptControl& control) {
    // Answered before the failure check and before any scan, so the bitstream is left as it was.
    if (control.busyReturns > 0) {
        --control.busyReturns;
        ++control.busyGiven;
        return MFX_WRN_DEVICE_BUSY;
    }
    // framesDelivered counts output surfaces, not frame records, so an MVC frame with two views
    // counts twice. A failing call leaves the bitstream untouched.
    if (control.failAfterFrames >= 0 && control.framesDelivered >= control.failAfterFrames &&
        (bs || control.failWhileDraining))
        return control.failStatus;

    // A new frame record is sought only after every view of the current one is painted, and a
    // drain never scans. Skipped bytes are consumed even when no frame is found.
    if (viewsLeft_ == 0 && bs) {
        const Scan scan = ScanFrame(*bs);
        Consume(*bs, scan.consumed);
        if (scan.header) header_ = scan.header;
        if (scan.found) {
            frameIndex_ = scan.index;
            nextView_ = 0;
            // Computed from the header_ just set, so a header passed in the same scan already
            // applies.
            viewsLeft_ = OutputViews().size();
        }
    }
    if (viewsLeft_ > 0) {
        // The view stays pending and is painted into the next surface the caller gives; a failed
        // Paint below leaves it pending too.
        if (work.Data.Locked) return MFX_ERR_MORE_SURFACE;
        const mfxStatus status = Paint(work, OutputViews()[nextView_], control);
        if (status != MFX_ERR_NONE) return status;
        ++nextView_;
        --viewsLeft_;
        ++decoded_;
        // The lock marks the surface as the decoder's until it is output; held_ keeps painting
        // order, which becomes output order.
        ++work.Data.Locked;
        held_.push_back(&work);
    }
    const bool draining = bs == nullptr;
    // E.g. with holdFrames 2, frames 0 and 1 are held and nothing is output; painting frame 2
    // makes three, and frame 0 goes out. Without a bitstream, one held surface goes out per call.
    if (!held_.empty() && (draining || held_.size() > static_cast<size_t>(control.holdFrames))) {
        mfxFrameSurface1* ready = held_.front();
        held_.pop_front();
        --ready->Data.Locked;
        *out = ready;
        *sync = reinterpret_cast<mfxSyncPoint>(&syncToken_);
        ++control.framesDelivered;
        return MFX_ERR_NONE;
    }
    // MORE_SURFACE asks for a fresh work surface, because the given one now holds a picture and
    // more is to be painted. MORE_DATA means no complete frame is left, or a drain with nothing
    // held.
    if (viewsLeft_ > 0 || (bs && ScanFrame(*bs).found)) return MFX_ERR_MORE_SURFACE;
    return MFX_ERR_MORE_DATA;
}

mfxStatus ScriptDecoder::Paint(mfxFrameSurface1& surface, mfxU16 viewId,
                               const ScriptControl& control) {
    mfxFrameData& data = surface.Data;
    // A null Y pointer means the surface must first be mapped through the allocator's Lock.
    const bool mapped = !data.Y;
    if (mapped) {
        if (!allocator_ || !allocator_->Lock) return MFX_ERR_NULL_PTR;
        const mfxStatus status = allocator_->Lock(allocator_->pthis, data.MemId, &data);
        if (status != MFX_ERR_NONE) return status;
    }
    mfxStatus status = MFX_ERR_NONE;
    if (data.Y && data.UV) {
        // E.g. PitchHigh 0 and PitchLow 384 give 384.
        const size_t pitch = (size_t{data.PitchHigh} << 16) | data.PitchLow;
        // Clipped so that no row runs past the pitch or the surface; e.g. a header 320 wide, a
        // surface 320 wide and a pitch of 384 give 320 bytes per row, with the padding untouched.
        const size_t width = std::min<size_t>({header_->width, surface.Info.Width, pitch});
        const size_t rows = std::min(header_->height, surface.Info.Height);
        for (size_t y = 0; y < rows; ++y)
            std::memset(data.Y + y * pitch, frameIndex_ & 0xFF, width);
        // The interleaved chroma plane has half the rows, rounded up (240 rows give 120), each
        // width bytes long; e.g. view 2 paints 130.
        for (size_t y = 0; y < (rows + 1) / 2; ++y)
            std::memset(data.UV + y * pitch, (128 + viewId) & 0xFF, width);
    } else {
        status = MFX_ERR_NULL_PTR;
    }
    // Unmapped after painting and also after a failed paint, before the status is returned;
    // Unlock's own status is not checked.
    if (mapped) allocator_->Unlock(allocator_->pthis, data.MemId, &data);
    if (status != MFX_ERR_NONE) return status;

    // Width and Height stay as the surface has them.
    mfxFrameInfo& info = surface.Info;
    info.CropX = header_->cropX;
    info.CropY = header_->cropY;
    info.CropW = header_->cropW;
    info.CropH = header_->cropH;
    info.FrameRateExtN = header_->frameRateExtN;
    info.FrameRateExtD = header_->frameRateExtD;
    info.AspectRatioW = header_->aspectRatioW;
    info.AspectRatioH = header_->aspectRatioH;
    info.PicStruct = header_->picStruct;
    info.FrameId.ViewId = viewId;
    // Only the label changes; the bytes keep the NV12 layout.
    if (control.outputFourCC) info.FourCC = control.outputFourCC;
    // The full index, not the masked luma byte.
    data.FrameOrder = frameIndex_;
    return MFX_ERR_NONE;
}

void ScriptDecoder::ReleaseHeld() {
    for (mfxFrameSurface1* surface : held_) --surface->Data.Locked;
    held_.clear();
}

void ScriptDecoder::Reset() {
    ReleaseHeld();
    // Until a header is passed again, ScanFrame drops frame records. decoded_ is kept, so
    // GetDecodeStat still counts earlier pictures.
    header_.reset();
    viewsLeft_ = 0;
}

void ScriptDecoder::GetVideoParam(mfxVideoParam& par) const {
    // Answers from the Init parameters, not from the latest header; the caller's ExtParam is left
    // as it is.
    par.mfx = par_.mfx;
    par.IOPattern = par_.IOPattern;
    par.AsyncDepth = par_.AsyncDepth;
}

void ScriptDecoder::GetDecodeStat(mfxDecodeStat& stat) const {
    stat = mfxDecodeStat{};
    // NumFrame counts painted surfaces, one per view; NumCachedFrame counts those still held.
    stat.NumFrame = decoded_;
    stat.NumCachedFrame = static_cast<mfxU32>(held_.size());
}

}  // namespace qivo_script
