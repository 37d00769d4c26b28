/*
 * Runs the decode loop: `Input` keeps a fixed buffer topped up from the file, and the header
 * search grows it and sets the end-of-stream flag when needed. For MVC, the header search also
 * sizes the view arrays on a second pass. Surfaces come either from the test allocator (video
 * memory) or from locally owned NV12 buffers. Each picture is synchronised, packed by `PackNv12`
 * and hashed. The first failing step ends the run with its status and name, keeping the pictures
 * gathered so far.
 */
#include "SdkDecodeLoop.h"

#include <mfxmvc.h>

#include "TestFrameAllocator.h"
#include "tests/support/FfmpegReference.h"
#include "common/MediaRuntime.h"

extern "C" {
}

#include <cstdio>
#include <cstring>
#include <memory>

namespace mfxsw_test {
using qivo_test::FfmpegReference;
using qivo_test::Md5Hex;
namespace {

struct FileClose {
    void operator()(FILE* f) const { std::fclose(f); }
};

struct SessionClose {
    void operator()(mfxSession s) const { MFXClose(s); }
};
using SessionPtr = std::unique_ptr<std::remove_pointer_t<mfxSession>, SessionClose>;

// The pitch is split into 16-bit halves: PitchHigh 1 with PitchLow 0 gives 65536.
size_t PitchOf(const mfxFrameData& d) { return (size_t(d.PitchHigh) << 16) | d.PitchLow; }

// `bs` points into `buffer_`, so `bs.Data` changes whenever `Grow` replaces the buffer.
class Input {
public:
    Input(const std::string& path, size_t size) : file_(std::fopen(path.c_str(), "rb")) {
        buffer_.resize(size);
        bs.Data = buffer_.data();
        bs.MaxLength = static_cast<mfxU32>(size);
    }
    bool Open() const { return file_ != nullptr; }

    // Appends after the unread bytes, as the plug-in's reader does: MFX_ERR_MORE_DATA at the end.
    mfxStatus Read() {
        // Unread bytes move to the front so that all free space is at the end: with DataOffset 100
        // and DataLength 50, bytes 100..149 become 0..49.
        std::memmove(bs.Data, bs.Data + bs.DataOffset, bs.DataLength);
        bs.DataOffset = 0;
        size_t n = std::fread(bs.Data + bs.DataLength, 1, bs.MaxLength - bs.DataLength, file_.get());
        bs.DataLength += static_cast<mfxU32>(n);
        // MORE_DATA also comes back when the buffer is already full and nothing fits, not only at
        // the end of the file.
        return n > 0 ? MFX_ERR_NONE : MFX_ERR_MORE_DATA;
    }

    void Grow() {
        std::vector<uint8_t> bigger(buffer_.size() * 2);
        // Only the unread bytes are copied, so the offset restarts at zero: a full 1 MiB buffer
        // becomes 2 MiB with 1 MiB free.
        std::memcpy(bigger.data(), bs.Data + bs.DataOffset, bs.DataLength);
        buffer_.swap(bigger);
        bs.Data = buffer_.data();
        bs.DataOffset = 0;
        bs.MaxLength = static_cast<mfxU32>(buffer_.size());
    }

    mfxBitstream bs{};

private:
    std::unique_ptr<FILE, FileClose> file_;
    std::vector<uint8_t> buffer_;
};

}  // namespace

std::vector<uint8_t> PackNv12(const mfxFrameInfo& info, const mfxFrameData& data) {
    const size_t pitch = PitchOf(data);
    // Chroma sizes round up for odd crops: a width of 1919 gives 960 chroma columns.
    const size_t w = info.CropW, h = info.CropH, cw = (w + 1) / 2, ch = (h + 1) / 2;
    std::vector<uint8_t> out(w * h + 2 * cw * ch);
    uint8_t* y = out.data();
    uint8_t* u = y + w * h;
    uint8_t* v = u + cw * ch;
    for (size_t r = 0; r < h; ++r)
        std::memcpy(y + r * w, data.Y + (info.CropY + r) * pitch + info.CropX, w);
    for (size_t r = 0; r < ch; ++r) {
        // Each chroma row holds interleaved Cb/Cr pairs, so a chroma column's pair starts at byte
        // 2*column, and the luma CropX offset is also the byte offset of its pair.
        const uint8_t* uv = data.UV + (info.CropY / 2 + r) * pitch + info.CropX;
        for (size_t c = 0; c < cw; ++c) {
            u[r * cw + c] = uv[2 * c];
            v[r * cw + c] = uv[2 * c + 1];
        }
    }
    return out;
}

DecodeRun SdkDecodeLoop::Run(const std::string& path, const Options& options) {
    DecodeRun run;
    // Returns a copy of `run`, so each early exit still carries the pictures and counters gathered
    // before it.
    auto fail = [&run](mfxStatus status, const char* step) {
        run.status = status;
        run.failedAt = step;
        return run;
    };
    qivo::MediaRuntime runtime;
    if (!runtime.IsLoaded()) return fail(MFX_ERR_NOT_FOUND, "MediaRuntime");
    Input input(path, options.bufferSize);
    if (!input.Open()) return fail(MFX_ERR_NOT_FOUND, "open");
    // The result is ignored; an empty file surfaces as MORE_DATA in the header search.
    input.Read();

    // Declared before the session: closing the session may still touch surfaces and allocator.
    TestFrameAllocator allocator;
    // Locals are destroyed in reverse order, so the surfaces, their memory and the allocator
    // outlive `session`'s close.
    std::vector<mfxFrameSurface1> surfaces;
    std::vector<std::vector<uint8_t>> memory;
    mfxVersion version{};
    version.Major = 1;
    mfxSession raw = nullptr;
    mfxStatus status = MFXInit(options.impl, &version, &raw);
    if (status != MFX_ERR_NONE) return fail(status, "MFXInit");
    SessionPtr session(raw);
    // The allocator is handed over only for video memory; system memory surfaces carry their own
    // pointers.
    if (options.videoMemory &&
        (status = MFXVideoCORE_SetFrameAllocator(raw, allocator.Table())) != MFX_ERR_NONE)
        return fail(status, "SetFrameAllocator");

    mfxVideoParam par{};
    par.mfx.CodecId = options.codec;
    mfxExtMVCSeqDesc desc{};
    desc.Header.BufferId = MFX_EXTBUFF_MVC_SEQ_DESC;
    desc.Header.BufferSz = sizeof desc;
    mfxExtBuffer* ext[] = {&desc.Header};
    std::vector<mfxMVCViewDependency> views;
    std::vector<mfxU16> viewIds;
    std::vector<mfxMVCOperationPoint> operationPoints;
    if (options.multiview) {
        par.ExtParam = ext;
        par.NumExtParam = 1;
    }
    mfxBitstream& bs = input.bs;
    for (;;) {
        status = MFXVideoDECODE_DecodeHeader(raw, &bs, &par);
        // The first call with no arrays reports the view, view-id and operation-point counts. The
        // arrays are then sized and the call retried. The `!desc.View` guard limits this to one
        // retry, and a second NOT_ENOUGH_BUFFER fails at the status check below.
        if (status == MFX_ERR_NOT_ENOUGH_BUFFER && options.multiview && !desc.View) {
            views.resize(desc.NumView);
            viewIds.resize(desc.NumViewId);
            operationPoints.resize(desc.NumOP);
            desc.View = views.data();
            desc.NumViewAlloc = desc.NumView;
            desc.ViewId = viewIds.data();
            desc.NumViewIdAlloc = desc.NumViewId;
            desc.OP = operationPoints.data();
            desc.NumOPAlloc = desc.NumOP;
            continue;
        }
        // Success and warnings, which are positive, end the search along with errors.
        if (status != MFX_ERR_MORE_DATA) break;
        // A full buffer without a complete header is doubled before reading again.
        if (bs.DataLength == bs.MaxLength) input.Grow();
        // At the end of the file, the end-of-stream flag is set once for a last try; a further
        // MORE_DATA fails the run.
        if (input.Read() == MFX_ERR_MORE_DATA) {
            if (bs.DataFlag & MFX_BITSTREAM_EOS) return fail(status, "DecodeHeader");
            bs.DataFlag |= MFX_BITSTREAM_EOS;
        }
    }
    if (status < MFX_ERR_NONE) return fail(status, "DecodeHeader");
    run.header = par;
    // CropH 270 becomes 540 and Height becomes (540+15)&~15 = 544.
    if (options.jpegFieldOrder) {
        mfxFrameInfo& fi = par.mfx.FrameInfo;
        fi.PicStruct = options.jpegFieldOrder;
        fi.CropH = static_cast<mfxU16>(fi.CropH * 2);
        fi.Height = static_cast<mfxU16>((fi.CropH + 15) & ~15);
    }
    par.IOPattern = options.videoMemory ? MFX_IOPATTERN_OUT_VIDEO_MEMORY
                                        : MFX_IOPATTERN_OUT_SYSTEM_MEMORY;
    par.AsyncDepth = options.asyncDepth;
    // Query writes its corrected values back into `par`, which QueryIOSurf and Init then use.
    if ((status = MFXVideoDECODE_Query(raw, &par, &par)) < MFX_ERR_NONE) return fail(status, "Query");
    mfxFrameAllocRequest request{};
    if ((status = MFXVideoDECODE_QueryIOSurf(raw, &par, &request)) < MFX_ERR_NONE)
        return fail(status, "QueryIOSurf");
    run.request = request;
    // A suggestion of zero still yields one surface, and the allocator is asked for exactly
    // `count`.
    mfxU16 count = request.NumFrameSuggested ? request.NumFrameSuggested : 1;
    request.NumFrameMin = request.NumFrameSuggested = count;

    // System memory is laid out as the plug-in's allocator lays out NV12 frames.
    surfaces.resize(count);
    mfxFrameAllocResponse response{};
    if (options.videoMemory) {
        if ((status = allocator.Table()->Alloc(&allocator, &request, &response)) != MFX_ERR_NONE)
            return fail(status, "Alloc");
        for (mfxU16 i = 0; i < count; ++i) {
            surfaces[i].Info = request.Info;
            surfaces[i].Data.MemId = response.mids[i];
        }
    } else {
        // 1920x1080 gives pitch 1920, 1088 rows and 1920*1088*3/2 bytes per surface.
        size_t pitch = (request.Info.Width + 31u) & ~31u, rows = (request.Info.Height + 31u) & ~31u;
        for (auto& surface : surfaces) {
            memory.emplace_back(pitch * rows * 3 / 2);
            surface.Info = request.Info;
            surface.Data.Y = memory.back().data();
            surface.Data.UV = surface.Data.Y + pitch * rows;
            surface.Data.V = surface.Data.UV + 1;
            surface.Data.PitchLow = static_cast<mfxU16>(pitch);
        }
    }
    // Snapshots the allocator counters so the state after Init can be compared with the state
    // after Close.
    auto use = [&allocator] {
        return AllocatorUse{allocator.allocCalls, allocator.freeCalls, allocator.Held(),
                            allocator.locks,      allocator.lockCalls, allocator.requestTypes};
    };
    if ((status = MFXVideoDECODE_Init(raw, &par)) < MFX_ERR_NONE) return fail(status, "Init");
    run.afterInit = use();

    auto freeSurface = [&surfaces]() -> mfxFrameSurface1* {
        for (auto& s : surfaces)
            if (s.Data.Locked == 0) return &s;
        return nullptr;
    };
    // Records Locked before and after a sync that waits up to 300000 ms. For video memory, a copy
    // of Data is locked for pointers and unlocked once packed. Packed planes are kept only when
    // `keepPlanes` is set.
    auto deliver = [&](mfxFrameSurface1* out, mfxSyncPoint sync) -> mfxStatus {
        DecodedPicture picture;
        picture.lockedBeforeSync = out->Data.Locked;
        mfxStatus synced = MFXVideoCORE_SyncOperation(raw, sync, 300000);
        if (synced != MFX_ERR_NONE) return synced;
        picture.lockedAfterSync = out->Data.Locked;
        picture.info = out->Info;
        mfxFrameData data = out->Data;
        if (options.videoMemory) allocator.Table()->Lock(&allocator, out->Data.MemId, &data);
        std::vector<uint8_t> packed = PackNv12(out->Info, data);
        if (options.videoMemory) allocator.Table()->Unlock(&allocator, out->Data.MemId, &data);
        picture.md5 = Md5Hex(packed);
        if (options.keepPlanes) picture.planes = std::move(packed);
        run.pictures.push_back(std::move(picture));
        return MFX_ERR_NONE;
    };

    // The first call decodes what the header search left in the buffer.
    status = MFX_ERR_NONE;
    for (;;) {
        // A read happens only after the decoder asks for data; when no bytes arrive, decoding
        // moves on to draining.
        if (status == MFX_ERR_MORE_DATA && input.Read() != MFX_ERR_NONE) break;
        mfxFrameSurface1* work = freeSurface();
        if (!work) return fail(MFX_ERR_MEMORY_ALLOC, "no free surface");
        mfxFrameSurface1* out = nullptr;
        mfxSyncPoint sync = nullptr;
        status = MFXVideoDECODE_DecodeFrameAsync(raw, &bs, work, &out, &sync);
        if (status == MFX_ERR_MORE_SURFACE) ++run.moreSurface;
        // A warning that comes with a sync point still carries a picture. MORE_DATA and
        // MORE_SURFACE loop again, and the next pass takes a fresh free surface.
        if (status == MFX_ERR_NONE || (status > MFX_ERR_NONE && sync)) {
            if ((status = deliver(out, sync)) != MFX_ERR_NONE) return fail(status, "SyncOperation");
        } else if (status < MFX_ERR_NONE && status != MFX_ERR_MORE_DATA &&
                   status != MFX_ERR_MORE_SURFACE) {
            return fail(status, "DecodeFrameAsync");
        }
    }
    for (;;) {
        mfxFrameSurface1* work = freeSurface();
        if (!work) return fail(MFX_ERR_MEMORY_ALLOC, "no free surface while draining");
        mfxFrameSurface1* out = nullptr;
        mfxSyncPoint sync = nullptr;
        // A null bitstream returns buffered pictures; MORE_DATA means none are left.
        status = MFXVideoDECODE_DecodeFrameAsync(raw, nullptr, work, &out, &sync);
        if (status == MFX_ERR_MORE_DATA) break;
        if (status == MFX_ERR_MORE_SURFACE) {
            ++run.moreSurface;
            continue;
        }
        if (status != MFX_ERR_NONE) return fail(status, "drain");
        if ((status = deliver(out, sync)) != MFX_ERR_NONE) return fail(status, "SyncOperation");
    }
    // Close comes before Free so that the snapshot between them shows what the runtime released
    // itself.
    if ((status = MFXVideoDECODE_Close(raw)) != MFX_ERR_NONE) return fail(status, "Close");
    run.afterClose = use();
    if (options.videoMemory) allocator.Table()->Free(&allocator, &response);
    return run;
}

}  // namespace mfxsw_test
