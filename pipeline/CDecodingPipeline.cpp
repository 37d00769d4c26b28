#include "pipeline/CDecodingPipeline.h"

#include <algorithm>
#include <limits>
#include <new>
#include <string>

#include "common/ErrorReport.h"
#include "devices/CD3D11Device.h"
#include "devices/CD3D9Device.h"
#include "devices/D3D11AllocatorParams.h"
#include "devices/D3D11FrameAllocator.h"
#include "devices/D3DAllocatorParams.h"
#include "mfxswrefusal.h"
#include "devices/D3DFrameAllocator.h"
#include "devices/SysMemFrameAllocator.h"
#include "pipeline/ParseAvi1Polarity.h"
#include "pipeline/TimecodeToFrames.h"

namespace qivo {
namespace {

constexpr mfxU32 kInitialBitstreamSize = 1048576;

// The decoder's features this system needs arrived with API 1.3; a 2.x API is another family.
bool ApiSupports(const mfxVersion& version) { return version.Major == 1 && version.Minor >= 3; }

// A damaged stream may describe absurd view arrays; H.264 allows at most 1024 views.
constexpr mfxU32 kMaxMvcEntries = 65536;

// The display adapter behind the session's implementation: the device must be made on it.
mfxU32 AdapterIndexOf(MFXVideoSession& session) {
    mfxIMPL impl = 0;
    if (session.QueryIMPL(&impl) < MFX_ERR_NONE) return 0;
    switch (MFX_IMPL_BASETYPE(impl)) {
        case MFX_IMPL_HARDWARE2: return 1;
        case MFX_IMPL_HARDWARE3: return 2;
        case MFX_IMPL_HARDWARE4: return 3;
        default: return 0;
    }
}

}  // namespace

CDecodingPipeline::CDecodingPipeline(EnvironmentSource environment, CSmplYUVWriter& writer)
    : environment_(std::move(environment)), writer_(writer) {}

CDecodingPipeline::~CDecodingPipeline() {
    Close();
    reader_.reset();
}

std::uint64_t CDecodingPipeline::BytesTaken() const {
    if (!reader_) return 0;
    const std::uint64_t unread = (*bitstream_).DataLength;
    return reader_->BytesDelivered() - std::min<std::uint64_t>(unread, reader_->BytesDelivered());
}

void CDecodingPipeline::Report(mfxStatus status, int location) const {
    ReportStatus(Environment(), status, kModulePipeline, location);
}

void CDecodingPipeline::LogRefusalReason() const {
    if (!decoder_) return;
    mfxExtSwRefusalReason reason{};
    reason.Header.BufferId = MFX_EXTBUFF_SW_REFUSAL_REASON;
    reason.Header.BufferSz = sizeof reason;
    mfxExtBuffer* ext[] = {&reason.Header};
    mfxVideoParam par{};
    par.ExtParam = ext;
    par.NumExtParam = 1;
    if (decoder_->GetVideoParam(&par) >= MFX_ERR_NONE && reason.Text[0]) LogError(reason.Text);
}

void CDecodingPipeline::LogError(const char* message) const {
    if (CEnvironment* env = Environment()) env->Log(CEnvironment::kError, 0, "%s", message);
}

mfxStatus CDecodingPipeline::Initialize(SourceSettings* settings) {
    if (!settings) return MFX_ERR_NULL_PTR;

    reader_ = std::make_unique<CSmplBitstreamReader>(environment_);
    reader_->SetCodec(settings->codec);
    reader_->SetAviContainer(settings->isAvi);
    mfxStatus status = reader_->Init(settings->inputFiles, settings->isTransportStream);
    if (status < MFX_ERR_NONE) {
        LogError("File reader initialization failed.");
        return status;
    }
    reader_->SkipBytes(startAt_);

    framesOutput_ = 0;
    surfacesPerFrame_ = (settings->mvcFlags & kMvcStereo) ? 2 : 1;

    mfxIMPL impl = settings->impl;
    if (impl == MFX_IMPL_HARDWARE || impl == MFX_IMPL_HARDWARE_ANY) {
        if (settings->memoryType == kMemoryD3D9) impl |= MFX_IMPL_VIA_D3D9;
        if (settings->memoryType == kMemoryD3D11) impl |= MFX_IMPL_VIA_D3D11;
    }
    mfxVersion requested{};
    requested.Major = 1;
    requested.Minor = 0;
    if (settings->decoderThreads != 0) {
        // A decoder that serves a few pictures and is gone again starts fastest without
        // threads of its own.
        mfxExtThreadsParam threads{};
        threads.Header.BufferId = MFX_EXTBUFF_THREADS_PARAM;
        threads.Header.BufferSz = sizeof threads;
        threads.NumThread = settings->decoderThreads;
        mfxExtBuffer* extensions[] = {&threads.Header};
        mfxInitParam init{};
        init.Implementation = impl;
        init.Version = requested;
        init.ExtParam = extensions;
        init.NumExtParam = 1;
        status = session_.InitEx(init);
    } else {
        status = session_.Init(impl, &requested);
    }
    // Hardware asked for with system memory: any adapter failed, so try the first one alone.
    // A warning already means a session, which a second attempt would orphan.
    if (status < MFX_ERR_NONE && impl == MFX_IMPL_HARDWARE_ANY) status = session_.Init(MFX_IMPL_HARDWARE, &requested);
    if (status < MFX_ERR_NONE) {
        LogError("Cannot initialize Intel Media SDK session.");
        return status;
    }
    sessionOpen_ = true;

    mfxVersion version{};
    status = session_.QueryVersion(&version);
    if (status < MFX_ERR_NONE) {
        Report(status, 651);
        return status;
    }
    if ((settings->mvcFlags & kMvcStereo) && !ApiSupports(version)) {
        if (CEnvironment* env = Environment())
            env->Log(CEnvironment::kError, 0, "MVC is not supported in the %d.%d API version.", version.Major,
                     version.Minor);
        return MFX_ERR_UNSUPPORTED;
    }
    if (settings->codec == MFX_CODEC_JPEG && !ApiSupports(version)) {
        if (CEnvironment* env = Environment())
            env->Log(CEnvironment::kError, 0, "JPEG is not supported in the %d.%d API version.", version.Major,
                     version.Minor);
        return MFX_ERR_UNSUPPORTED;
    }

    decoder_ = std::make_unique<MFXVideoDECODE>(session_);
    videoParams_.mfx.CodecId = settings->codec;
    memoryType_ = settings->memoryType;

    status = bitstream_.Prepare(kInitialBitstreamSize);
    if (status < MFX_ERR_NONE) {
        Report(status, 750);
        return status;
    }

    status = ReadStreamHeader(*settings);
    if (status < MFX_ERR_NONE) {
        Report(status, 786);
        return status;
    }

    // At most 24 hours of pictures are handed on.
    const mfxFrameInfo& info = videoParams_.mfx.FrameInfo;
    firstFrame_ = static_cast<std::uint32_t>(TimecodeToFrames(0, 0, 0, 0, info.FrameRateExtN, info.FrameRateExtD));
    frameLimit_ = static_cast<std::uint32_t>(TimecodeToFrames(24, 0, 0, 0, info.FrameRateExtN, info.FrameRateExtD));

    outputEnabled_ = settings->outputEnabled;
    if (outputEnabled_) {
        if (settings->outputFourCC == 0) settings->outputFourCC = MFX_FOURCC_YV12;
        status = writer_.Init(settings->outputFourCC);
        if (status < MFX_ERR_NONE) {
            LogError("File writer initialization failed.");
            return status;
        }
    }

    status = SetUpAllocator();
    if (status < MFX_ERR_NONE) {
        Report(status, 814);
        return status;
    }
    status = AllocSurfacePool();
    if (status < MFX_ERR_NONE) {
        Report(status, 818);
        return status;
    }

    status = decoder_->Init(&videoParams_);
    if (status == MFX_WRN_PARTIAL_ACCELERATION) {
        LogError("WARNING: partial acceleration\n");
        return MFX_ERR_NONE;
    }
    if (status < MFX_ERR_NONE) {
        LogError("Cannot initiate Intel Media Decoder.");
        return status;
    }
    return MFX_ERR_NONE;
}

mfxStatus CDecodingPipeline::ReadStreamHeader(SourceSettings& settings) {
    mfxBitstream& bs = *bitstream_;
    mfxStatus status = MFX_ERR_NONE;
    for (;;) {
        if (videoParams_.mfx.CodecId == MFX_CODEC_JPEG) ParseAvi1Polarity(bs);
        status = decoder_->DecodeHeader(&bs, &videoParams_);

        if (status == MFX_ERR_MORE_DATA) {
            if (bs.MaxLength == bs.DataLength) {
                const std::uint64_t doubled = std::uint64_t{bs.MaxLength} * 2;
                const mfxStatus grown = doubled > std::numeric_limits<mfxU32>::max()
                                            ? MFX_ERR_MEMORY_ALLOC
                                            : bitstream_.Grow(static_cast<mfxU32>(doubled));
                if (grown < MFX_ERR_NONE) {
                    Report(grown, 113);
                    return grown;
                }
            }
            const mfxStatus read = reader_->ReadBitstream(&bs);
            if (read == MFX_ERR_MORE_DATA && !(bs.DataFlag & MFX_BITSTREAM_EOS)) {
                // The end of the input: one more attempt on what is there, marked as all there is.
                bs.DataFlag |= MFX_BITSTREAM_EOS;
                continue;
            }
            if (read < MFX_ERR_NONE) {
                Report(read, 123);
                return read;
            }
            continue;
        }

        if (isMvc_) {
            if (!extBuffers_.empty()) break;
            try {
                mvcSeqDesc_ = std::make_unique<mfxExtMVCSeqDesc>();
            } catch (const std::bad_alloc&) {
                Report(MFX_ERR_MEMORY_ALLOC, 139);
                return MFX_ERR_MEMORY_ALLOC;
            }
            *mvcSeqDesc_ = mfxExtMVCSeqDesc{};
            mvcSeqDesc_->Header.BufferId = MFX_EXTBUFF_MVC_SEQ_DESC;
            mvcSeqDesc_->Header.BufferSz = sizeof(mfxExtMVCSeqDesc);
            extBuffers_.push_back(&mvcSeqDesc_->Header);
            LinkExtBuffers();
            status = decoder_->DecodeHeader(&bs, &videoParams_);
            if (status == MFX_ERR_NOT_ENOUGH_BUFFER) {
                const mfxStatus allocated = AllocMvcViewBuffers();
                mvcBuffersAllocated_ = true;
                if (allocated < MFX_ERR_NONE) {
                    Report(allocated, 149);
                    if (videoParams_.NumExtParam == 0) return MFX_ERR_MEMORY_ALLOC;
                }
                if (videoParams_.NumExtParam != 0) continue;
                return MFX_ERR_MEMORY_ALLOC;
            }
        }

        // Motion JPEG from AVI: the fields of a frame are separate pictures, woven into one.
        if (videoParams_.mfx.CodecId == MFX_CODEC_JPEG) {
            if (bs.PicStruct == MFX_PICSTRUCT_FIELD_TFF || bs.PicStruct == MFX_PICSTRUCT_FIELD_BFF) {
                mfxFrameInfo& info = videoParams_.mfx.FrameInfo;
                info.PicStruct = bs.PicStruct;
                info.CropH = static_cast<mfxU16>(info.CropH * 2);
                info.Height = static_cast<mfxU16>((info.CropH + 15) & ~15);
            }
            videoParams_.mfx.Rotation = MFX_ROTATION_0;
        }
        break;
    }

    if (status == MFX_WRN_PARTIAL_ACCELERATION) {
        LogError("WARNING: partial acceleration\n");
    } else if (status < MFX_ERR_NONE) {
        Report(status, 191);
        return status;
    }

    if (isMvc_) {
        const mfxExtMVCSeqDesc* desc = nullptr;
        for (mfxU16 i = 0; i < videoParams_.NumExtParam; ++i) {
            mfxExtBuffer* buffer = videoParams_.ExtParam[i];
            if (buffer && buffer->BufferId == MFX_EXTBUFF_MVC_SEQ_DESC)
                desc = reinterpret_cast<const mfxExtMVCSeqDesc*>(buffer);
        }
        if (!desc) return MFX_ERR_INVALID_VIDEO_PARAM;
        mfxU16 largest = 0;
        // Only the entries the arrays really hold: the counts come from the stream.
        const mfxU32 views = desc->View ? std::min(desc->NumView, desc->NumViewAlloc) : 0;
        for (mfxU32 i = 0; i < views; ++i) largest = std::max(largest, desc->View[i].ViewId);
        settings.viewCount = 1u + largest;
    } else {
        settings.viewCount = 1;
    }

    videoParams_.IOPattern = static_cast<mfxU16>(memoryType_ == kMemorySystem ? MFX_IOPATTERN_OUT_SYSTEM_MEMORY
                                                                               : MFX_IOPATTERN_OUT_VIDEO_MEMORY);
    videoParams_.AsyncDepth = settings.asyncDepth;
    return status;
}

void CDecodingPipeline::FreeExtBuffers() {
    extBuffers_.clear();
    mvcSeqDesc_.reset();
    LinkExtBuffers();
}

mfxStatus CDecodingPipeline::AllocMvcViewBuffers() {
    if (extBuffers_.empty() || !mvcSeqDesc_) return MFX_ERR_MEMORY_ALLOC;
    mfxExtMVCSeqDesc& desc = *mvcSeqDesc_;
    if (desc.NumView > kMaxMvcEntries || desc.NumViewId > kMaxMvcEntries || desc.NumOP > kMaxMvcEntries)
        return MFX_ERR_MEMORY_ALLOC;
    try {
        mvcViews_.assign(desc.NumView, mfxMVCViewDependency{});
        mvcViewIds_.assign(desc.NumViewId, 0);
        mvcOperationPoints_.assign(desc.NumOP, mfxMVCOperationPoint{});
    } catch (const std::bad_alloc&) {
        return MFX_ERR_MEMORY_ALLOC;
    }
    desc.View = mvcViews_.data();
    desc.NumViewAlloc = desc.NumView;
    desc.ViewId = mvcViewIds_.data();
    desc.NumViewIdAlloc = desc.NumViewId;
    desc.OP = mvcOperationPoints_.data();
    desc.NumOPAlloc = desc.NumOP;
    return MFX_ERR_NONE;
}

void CDecodingPipeline::FreeMvcViewBuffers() {
    if (mvcSeqDesc_) {
        mvcSeqDesc_->View = nullptr;
        mvcSeqDesc_->ViewId = nullptr;
        mvcSeqDesc_->OP = nullptr;
    }
    std::vector<mfxMVCViewDependency>().swap(mvcViews_);
    std::vector<mfxU16>().swap(mvcViewIds_);
    std::vector<mfxMVCOperationPoint>().swap(mvcOperationPoints_);
    mvcBuffersAllocated_ = false;
}

void CDecodingPipeline::LinkExtBuffers() {
    videoParams_.ExtParam = extBuffers_.empty() ? nullptr : extBuffers_.data();
    videoParams_.NumExtParam = static_cast<mfxU16>(extBuffers_.size());
}

mfxStatus CDecodingPipeline::SetUpAllocator() {
    try {
        if (memoryType_ == kMemorySystem) {
            allocator_ = std::make_unique<SysMemFrameAllocator>();
        } else if (const mfxStatus status = SetUpVideoMemory(); status < MFX_ERR_NONE) {
            return status;
        }
    } catch (const std::bad_alloc&) {
        return MFX_ERR_MEMORY_ALLOC;
    }
    const mfxStatus status = allocator_->InitAllocator(allocatorParams_.get());
    if (status < MFX_ERR_NONE) {
        Report(status, 470);
        return status;
    }
    return MFX_ERR_NONE;
}

// The device, its handle given to the session (a software implementation has no use for it),
// and the allocator of the device's surfaces registered with the session.
mfxStatus CDecodingPipeline::SetUpVideoMemory() {
    mfxStatus status = OpenDevice();
    if (status < MFX_ERR_NONE) {
        LogError("D3D initialization failed.");
        return status;
    }
    const mfxHandleType type = memoryType_ == kMemoryD3D11 ? MFX_HANDLE_D3D11_DEVICE : MFX_HANDLE_D3D9_DEVICE_MANAGER;
    mfxHDL handle = nullptr;
    status = device_->GetDeviceHandle(type, &handle);
    if (status < MFX_ERR_NONE) {
        Report(status, 364);
        return status;
    }
    mfxIMPL impl = 0;
    session_.QueryIMPL(&impl);
    if (impl != MFX_IMPL_SOFTWARE) {
        status = session_.SetHandle(type, handle);
        if (status < MFX_ERR_NONE) {
            Report(status, 371);
            return status;
        }
    }
    if (memoryType_ == kMemoryD3D11) {
        auto params = std::make_unique<D3D11AllocatorParams>();
        params->device = static_cast<d3d::D3D11Device*>(handle);
        allocatorParams_ = std::move(params);
        allocator_ = std::make_unique<D3D11FrameAllocator>();
    } else {
        auto params = std::make_unique<D3DAllocatorParams>();
        params->manager = static_cast<d3d::DeviceManager9*>(handle);
        allocatorParams_ = std::move(params);
        allocator_ = std::make_unique<D3DFrameAllocator>();
    }
    status = session_.SetFrameAllocator(allocator_.get());
    if (status < MFX_ERR_NONE) {
        Report(status, 404);
        return status;
    }
    externalAllocator_ = true;
    return MFX_ERR_NONE;
}

mfxStatus CDecodingPipeline::OpenDevice() {
    try {
        if (memoryType_ == kMemoryD3D11)
            device_ = std::make_unique<CD3D11Device>();
        else
            device_ = std::make_unique<CD3D9Device>();
    } catch (const std::bad_alloc&) {
        return MFX_ERR_MEMORY_ALLOC;
    }
    // No window: decoded pictures leave only through the writer.
    return device_->InitDevice(nullptr, 0, AdapterIndexOf(session_));
}

mfxStatus CDecodingPipeline::AllocSurfacePool() {
    if (!decoder_) return MFX_ERR_NULL_PTR;
    mfxFrameAllocRequest request{};

    mfxStatus status = decoder_->Query(&videoParams_, &videoParams_);
    if (status < MFX_ERR_NONE) {
        // The runtime has no decoder yet to give its reason; this one the stream's own
        // description tells.
        if (status == MFX_ERR_UNSUPPORTED && mvcSeqDesc_ && mvcSeqDesc_->NumView > 2) {
            const std::string reason =
                "The stream has " + std::to_string(mvcSeqDesc_->NumView) + " views; two are decoded.";
            LogError(reason.c_str());
        }
        Report(status, 297);
        return status;
    }
    status = decoder_->QueryIOSurf(&videoParams_, &request);
    if (status == MFX_WRN_PARTIAL_ACCELERATION) {
        LogError("WARNING: partial acceleration\n");
    } else if (status < MFX_ERR_NONE) {
        Report(status, 305);
        return status;
    }
    if (request.NumFrameSuggested < videoParams_.AsyncDepth) return MFX_ERR_MEMORY_ALLOC;

    const mfxU16 count = std::max<mfxU16>(request.NumFrameSuggested, 1);
    request.NumFrameMin = count;
    request.NumFrameSuggested = count;

    status = allocator_->Alloc(allocator_->pthis, &request, &allocResponse_);
    if (status < MFX_ERR_NONE) {
        Report(status, 317);
        return status;
    }
    responseHeld_ = true;

    try {
        surfaces_.assign(allocResponse_.NumFrameActual, mfxFrameSurface1{});
    } catch (const std::bad_alloc&) {
        return MFX_ERR_MEMORY_ALLOC;
    }
    for (std::size_t i = 0; i < surfaces_.size(); ++i) {
        mfxFrameSurface1& surface = surfaces_[i];
        surface.Info = request.Info;
        if (externalAllocator_) {
            surface.Data.MemId = allocResponse_.mids[i];
            continue;
        }
        // System memory stays locked for the surface's life: no lock per picture.
        status = allocator_->Lock(allocator_->pthis, allocResponse_.mids[i], &surface.Data);
        if (status < MFX_ERR_NONE) {
            Report(status, 335);
            return status;
        }
    }
    return MFX_ERR_NONE;
}

void CDecodingPipeline::FreeSurfacePool() {
    surfaces_.clear();
    if (responseHeld_ && allocator_) allocator_->Free(allocator_->pthis, &allocResponse_);
    responseHeld_ = false;
    allocResponse_ = mfxFrameAllocResponse{};
}

void CDecodingPipeline::ReleaseAllocator() {
    // The surfaces go before the device they were made on.
    allocator_.reset();
    allocatorParams_.reset();
    device_.reset();
    externalAllocator_ = false;
}

void CDecodingPipeline::Close() {
    bitstream_.Free();
    // The decoder closes itself on the session, which must still be open.
    decoder_.reset();
    FreeSurfacePool();
    if (mvcBuffersAllocated_) FreeMvcViewBuffers();
    FreeExtBuffers();
    if (sessionOpen_) session_.Close();
    sessionOpen_ = false;
    writer_.Close();
    if (reader_) reader_->Close();
    ReleaseAllocator();
}

}  // namespace qivo
