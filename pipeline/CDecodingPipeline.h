#pragma once
// One clip's Media SDK decoding session: the elementary-stream reader, the session and its
// decoder, the input buffer, the video parameters, and the output surfaces with their frame
// allocator (and, for video memory, the device behind them). Initialize builds it from the
// clip's settings; Close takes it apart from any state, complete or not.

#include <cstdint>
#include <memory>
#include <vector>

#include <mfxvideo++.h>
#include <mfxmvc.h>

#include "common/CEnvironment.h"
#include "devices/MFXFrameAllocator.h"
#include "devices/AllocatorParams.h"
#include "devices/CHWDevice.h"
#include "input/CSmplBitstreamReader.h"
#include "pipeline/BitstreamBuffer.h"
#include "pipeline/SourceSettings.h"
#include "writers/CSmplYUVWriter.h"

namespace qivo {

class CDecodingPipeline {
public:
    // The writer receives every output surface; it stays the caller's.
    CDecodingPipeline(EnvironmentSource environment, CSmplYUVWriter& writer);
    CDecodingPipeline(const CDecodingPipeline&) = delete;
    CDecodingPipeline& operator=(const CDecodingPipeline&) = delete;
    virtual ~CDecodingPipeline();

    // 0 on success, else a negative Media SDK status, reported where it arose. The settings'
    // viewCount (and outputFourCC when it is 0) are written back.
    virtual mfxStatus Initialize(SourceSettings* settings);
    // Safe after a failed or partial Initialize.
    virtual void Close();
    // Which implementation and library answered, and what stream it was given.
    virtual void ReportSetup(CEnvironment* environment);

    // Set before Initialize for a stereo MVC stream.
    void MarkMvc() { isMvc_ = true; }
    // Set before Initialize: the decoder starts this many bytes into the stream the reader
    // hands out, and finds its headers and first decodable picture from there.
    void StartAt(std::uint64_t streamBytes) { startAt_ = streamBytes; }
    // Bytes of the stream the decoder has taken so far: every picture delivered until now was
    // coded before this point.
    std::uint64_t BytesTaken() const;

protected:
    virtual mfxStatus ReadStreamHeader(SourceSettings& settings);
    virtual void FreeExtBuffers();
    virtual mfxStatus AllocMvcViewBuffers();
    virtual void FreeMvcViewBuffers();
    virtual void LinkExtBuffers();
    virtual mfxStatus SetUpAllocator();
    virtual mfxStatus OpenDevice();
    mfxStatus SetUpVideoMemory();
    virtual mfxStatus AllocSurfacePool();
    virtual void FreeSurfacePool();
    virtual void ReleaseAllocator();

    // After the decoder refused the stream: its reason, when the runtime gives one, to the log.
    void LogRefusalReason() const;
    CEnvironment* Environment() const { return environment_ ? environment_() : nullptr; }
    void Report(mfxStatus status, int location) const;
    void LogError(const char* message) const;

    EnvironmentSource environment_;
    CSmplYUVWriter& writer_;
    std::unique_ptr<CSmplBitstreamReader> reader_;
    std::uint64_t startAt_ = 0;
    std::uint32_t firstFrame_ = 0;
    std::uint32_t frameLimit_ = 0;
    std::uint32_t framesOutput_ = 0;
    BitstreamBuffer bitstream_;
    MFXVideoSession session_;
    bool sessionOpen_ = false;
    std::unique_ptr<MFXVideoDECODE> decoder_;
    mfxVideoParam videoParams_{};
    // The one extension buffer a stream can need (the MVC sequence description), and the
    // list that videoParams_ points at.
    std::unique_ptr<mfxExtMVCSeqDesc> mvcSeqDesc_;
    std::vector<mfxExtBuffer*> extBuffers_;
    std::unique_ptr<MFXFrameAllocator> allocator_;
    std::unique_ptr<mfxAllocatorParams> allocatorParams_;
    std::unique_ptr<CHWDevice> device_;
    std::uint32_t memoryType_ = kMemorySystem;
    bool externalAllocator_ = false;
    std::vector<mfxFrameSurface1> surfaces_;
    mfxFrameAllocResponse allocResponse_{};
    bool responseHeld_ = false;
    bool isMvc_ = false;
    std::uint32_t surfacesPerFrame_ = 1;
    bool mvcBuffersAllocated_ = false;
    std::vector<mfxMVCViewDependency> mvcViews_;
    std::vector<mfxU16> mvcViewIds_;
    std::vector<mfxMVCOperationPoint> mvcOperationPoints_;
    bool outputEnabled_ = true;
};

}  // namespace qivo
