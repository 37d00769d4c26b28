/*
 * Sets up and tears down the decode. Initialize opens a reader, then a session, then reads the
 * stream header into videoParams_, then sets up the writer, frame memory, the surface pool and
 * finally the decoder. The order matters: the header supplies the frame info the pool is sized by,
 * and the pool must exist before the decoder starts. Close releases the decoder while the session
 * is still open and can run more than once. BytesTaken tells how much input the decoder has
 * consumed, and Report and LogRefusalReason send failures to the environment's log.
 */
#include "pipeline/CDecodingPipeline.h"

#include <algorithm>
#include <limits>
#include <new>
#include <string>

#include "common/ErrorReport.h"
#include "mfxswrefusal.h"
#include "pipeline/ParseAvi1Polarity.h"
#include "pipeline/TimecodeToFrames.h"

namespace qivo {
namespace {

// One mebibyte to start; ReadStreamHeader doubles it while a header does not fit.
constexpr mfxU32 kInitialBitstreamSize = 1048576;

// The decoder's features this system needs arrived with API 1.3; a 2.x API is another family.
bool ApiSupports(const mfxVersion& version) { return version.Major == 1 && version.Minor >= 3; }

}  // namespace

CDecodingPipeline::CDecodingPipeline(EnvironmentSource environment, CSmplYUVWriter& writer)
    : environment_(std::move(environment)), writer_(writer), memory_(environment_) {}

CDecodingPipeline::~CDecodingPipeline() {
    // Close still uses reader_, so the reader is released only afterwards.
    Close();
    reader_.reset();
}

std::uint64_t CDecodingPipeline::BytesTaken() const {
    if (!reader_) return 0;
    // Bytes delivered minus bytes still waiting in the bitstream: 5000 delivered with 1200 unread
    // gives 3800; the min keeps the subtraction from wrapping below zero.
    const std::uint64_t unread = (*bitstream_).DataLength;
    return reader_->BytesDelivered() - std::min<std::uint64_t>(unread, reader_->BytesDelivered());
}

void CDecodingPipeline::Report(mfxStatus status, int location) const {
    ReportStatus(Environment(), status, kModulePipeline, location);
}

void CDecodingPipeline::LogRefusalReason() const {
    if (!decoder_) return;
    mfxExtSwRefusalReason reason{};
    // GetVideoParam fills the refusal text into this extension buffer; an empty text logs nothing.
    reason.Header.BufferId = MFX_EXTBUFF_SW_REFUSAL_REASON;
    reason.Header.BufferSz = sizeof reason;
    mfxExtBuffer* ext[] = {&reason.Header};
    mfxVideoParam par{};
    par.ExtParam = ext;
    par.NumExtParam = 1;
    if (decoder_->GetVideoParam(&par) >= MFX_ERR_NONE && reason.Text[0]) LogError(reason.Text);
}

void CDecodingPipeline::LogError(const char* message) const {
    // Passing the message through "%s" keeps any percent sign in it from being read as a format.
    if (CEnvironment* env = Environment()) env->Log(CEnvironment::kError, 0, "%s", message);
}

mfxStatus CDecodingPipeline::Initialize(SourceSettings* settings) {
    if (!settings) return MFX_ERR_NULL_PTR;

    // A new reader on each Initialize; StartInside, when set, and SkipBytes with startAt_ place it
    // before any bitstream is read.
    reader_ = std::make_unique<CSmplBitstreamReader>(environment_);
    reader_->SetCodec(settings->codec);
    reader_->SetAviContainer(settings->isAvi);
    if (startInside_) reader_->StartInside(*startInside_);
    mfxStatus status = reader_->Init(settings->inputFiles, settings->isTransportStream);
    if (status < MFX_ERR_NONE) {
        LogError("File reader initialization failed.");
        return status;
    }
    reader_->SkipBytes(startAt_);

    framesOutput_ = 0;
    // Stereo puts each view in its own surface, so two surfaces make one frame in the iterator's
    // window count.
    surfacesPerFrame_ = (settings->mvcFlags & kMvcStereo) ? 2 : 1;

    mfxIMPL impl = settings->impl;
    // Only for hardware does the memory type choose the device interface the session goes through;
    // other implementations are left as asked.
    if (impl == MFX_IMPL_HARDWARE || impl == MFX_IMPL_HARDWARE_ANY) {
        if (settings->memoryType == kMemoryD3D9) impl |= MFX_IMPL_VIA_D3D9;
        if (settings->memoryType == kMemoryD3D11) impl |= MFX_IMPL_VIA_D3D11;
    }
    mfxVersion requested{};
    // 1.0 is only the minimum asked for; the version actually granted is checked after the session
    // opens.
    requested.Major = 1;
    requested.Minor = 0;
    // A thread count is an extension buffer, which only InitEx accepts; without one the plain Init
    // below is used.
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
    // Set only once a session exists, so that Close closes nothing that never opened.
    sessionOpen_ = true;

    mfxVersion version{};
    status = session_.QueryVersion(&version);
    if (status < MFX_ERR_NONE) {
        Report(status, 651);
        return status;
    }
    // MVC and JPEG both need 1.3 or a later 1.x API: 1.2 is refused here, and so is 2.0.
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
    // Only the codec is set now; DecodeHeader fills in the rest from the stream.
    videoParams_.mfx.CodecId = settings->codec;
    memoryType_ = settings->memoryType;

    // The buffer must exist before the header can be read into it.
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
    // The iterator's window starts at the frame count for timecode zero and spans the count for 24
    // hours, both at the header's frame rate, so the header must be read first.
    firstFrame_ = static_cast<std::uint32_t>(TimecodeToFrames(0, 0, 0, 0, info.FrameRateExtN, info.FrameRateExtD));
    frameLimit_ = static_cast<std::uint32_t>(TimecodeToFrames(24, 0, 0, 0, info.FrameRateExtN, info.FrameRateExtD));

    outputEnabled_ = settings->outputEnabled;
    if (outputEnabled_) {
        // With no format asked for, YV12 is used and written back, so the caller's settings show
        // it.
        if (settings->outputFourCC == 0) settings->outputFourCC = MFX_FOURCC_YV12;
        status = writer_.Init(settings->outputFourCC);
        if (status < MFX_ERR_NONE) {
            LogError("File writer initialization failed.");
            return status;
        }
    }

    // Memory comes after the session and before the pool, whose frames its allocator provides.
    status = memory_.SetUp(memoryType_, session_);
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
    // Partial acceleration counts as success once the warning is logged.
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
    // bs is the buffer's own mfxBitstream, so it stays valid when Grow swaps in new storage.
    mfxBitstream& bs = *bitstream_;
    mfxStatus status = MFX_ERR_NONE;
    for (;;) {
        // Called before each header attempt, on the bytes currently in the buffer.
        if (videoParams_.mfx.CodecId == MFX_CODEC_JPEG) ParseAvi1Polarity(bs);
        status = decoder_->DecodeHeader(&bs, &videoParams_);

        if (status == MFX_ERR_MORE_DATA) {
            // A full buffer with no header yet doubles first, for example from 1 MiB to 2 MiB, so
            // the next read has room; doubling past the 32-bit limit counts as out of memory.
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
            // A second end of input, with EOS already set, is negative and fails through the check
            // below.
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
            try {
                mvcBuffers_ = std::make_unique<MvcSequenceBuffers>();
            } catch (const std::bad_alloc&) {
                Report(MFX_ERR_MEMORY_ALLOC, 139);
                return MFX_ERR_MEMORY_ALLOC;
            }
            mvcBuffers_->AttachTo(videoParams_);
            mfxStatus grown = MFX_ERR_NONE;
            // The callback reruns DecodeHeader on the same bitstream; a failure to grow the
            // buffers comes back in grown, while status carries the header's result.
            status = mvcBuffers_->Describe([&] { return decoder_->DecodeHeader(&bs, &videoParams_); }, &grown);
            if (grown < MFX_ERR_NONE) Report(grown, 149);
            break;
        }

        // Motion JPEG from AVI: the fields of a frame are separate pictures, woven into one.
        if (videoParams_.mfx.CodecId == MFX_CODEC_JPEG) {
            if (bs.PicStruct == MFX_PICSTRUCT_FIELD_TFF || bs.PicStruct == MFX_PICSTRUCT_FIELD_BFF) {
                mfxFrameInfo& info = videoParams_.mfx.FrameInfo;
                info.PicStruct = bs.PicStruct;
                // Example: fields with CropH 244 give a frame of 488 lines, and Height rounds up
                // to a multiple of 16, (488 + 15) & ~15 = 496.
                info.CropH = static_cast<mfxU16>(info.CropH * 2);
                info.Height = static_cast<mfxU16>((info.CropH + 15) & ~15);
            }
            videoParams_.mfx.Rotation = MFX_ROTATION_0;
        }
        break;
    }

    // Partial acceleration is logged and passed on; other warnings pass silently.
    if (status == MFX_WRN_PARTIAL_ACCELERATION) {
        LogError("WARNING: partial acceleration\n");
    } else if (status < MFX_ERR_NONE) {
        Report(status, 191);
        return status;
    }

    if (isMvc_) {
        if (!mvcBuffers_) return MFX_ERR_INVALID_VIDEO_PARAM;
        // The view count goes back to the caller through settings.
        settings.viewCount = mvcBuffers_->ViewCount();
    } else {
        settings.viewCount = 1;
    }

    // IOPattern chooses where decoded surfaces land, and it must match the memory that SetUp
    // prepares later.
    videoParams_.IOPattern = static_cast<mfxU16>(memoryType_ == kMemorySystem ? MFX_IOPATTERN_OUT_SYSTEM_MEMORY
                                                                               : MFX_IOPATTERN_OUT_VIDEO_MEMORY);
    videoParams_.AsyncDepth = settings.asyncDepth;
    return status;
}

mfxStatus CDecodingPipeline::AllocSurfacePool() {
    if (!decoder_) return MFX_ERR_NULL_PTR;
    mfxFrameAllocRequest request{};

    // Passing videoParams_ as both input and output lets the runtime correct the parameters in
    // place.
    mfxStatus status = decoder_->Query(&videoParams_, &videoParams_);
    if (status < MFX_ERR_NONE) {
        // The runtime has no decoder yet to give its reason; this one the stream's own
        // description tells.
        if (status == MFX_ERR_UNSUPPORTED && mvcBuffers_ && mvcBuffers_->Description().NumView > 2) {
            const std::string reason =
                "The stream has " + std::to_string(mvcBuffers_->Description().NumView) + " views; two are decoded.";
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
    // The pool needs at least as many surfaces as operations in flight: an AsyncDepth of 4 with 3
    // suggested fails.
    if (request.NumFrameSuggested < videoParams_.AsyncDepth) return MFX_ERR_MEMORY_ALLOC;

    // Setting both the minimum and the suggested count makes the allocator give exactly this many,
    // and never zero.
    const mfxU16 count = std::max<mfxU16>(request.NumFrameSuggested, 1);
    request.NumFrameMin = count;
    request.NumFrameSuggested = count;

    status = surfaces_.Allocate(*memory_.Allocator(), request);
    if (status < MFX_ERR_NONE) {
        Report(status, 317);
        return status;
    }
    if (surfaces_.MakeSurfaces(request.Info) < MFX_ERR_NONE) return MFX_ERR_MEMORY_ALLOC;
    // Video-memory frames are locked only around each delivery, while system-memory frames are
    // locked once, here.
    if (memory_.IsVideoMemory()) {
        surfaces_.NameFrames();
        return MFX_ERR_NONE;
    }
    status = surfaces_.LockFrames();
    if (status < MFX_ERR_NONE) {
        Report(status, 335);
        return status;
    }
    return MFX_ERR_NONE;
}

void CDecodingPipeline::Close() {
    bitstream_.Free();
    // The decoder closes itself on the session, which must still be open.
    decoder_.reset();
    // Surfaces are freed only after the decoder that used them is gone.
    surfaces_.Free();
    // The extension list is cleared before mvcBuffers_, to which it was attached, is destroyed.
    videoParams_.ExtParam = nullptr;
    videoParams_.NumExtParam = 0;
    mvcBuffers_.reset();
    if (sessionOpen_) session_.Close();
    // Cleared so that a second Close, as the destructor makes, does not close the session again.
    sessionOpen_ = false;
    writer_.Close();
    if (reader_) reader_->Close();
    // Memory goes last, after the surfaces it provided.
    memory_.Release();
}

}  // namespace qivo
