#pragma once
// One clip's Media SDK decoding session: the elementary-stream reader, the session and its
// decoder, the input buffer, the video parameters, and the output surfaces with their frame
// allocator (and, for video memory, the device behind them). Initialize builds it from the
// clip's settings; Close takes it apart from any state, complete or not.

#include <cstdint>
#include <memory>
#include <optional>

#include <mfxvideo++.h>

#include "common/CEnvironment.h"
#include "input/CSmplBitstreamReader.h"
#include "input/StreamStart.h"
#include "pipeline/BitstreamBuffer.h"
#include "pipeline/FrameMemory.h"
#include "pipeline/MvcSequenceBuffers.h"
#include "pipeline/SourceSettings.h"
#include "pipeline/SurfacePool.h"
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
    // Set before Initialize: the reader begins at this place of the file, and the decoder finds
    // its headers and first decodable picture from there.
    void StartInside(const StreamStart& start) { startInside_ = start; }
    // Bytes of the stream the decoder has taken so far: every picture delivered until now was
    // coded before this point.
    std::uint64_t BytesTaken() const;

protected:
    mfxStatus ReadStreamHeader(SourceSettings& settings);
    mfxStatus AllocSurfacePool();

    // After the decoder refused the stream: its reason, when the runtime gives one, to the log.
    void LogRefusalReason() const;
    CEnvironment* Environment() const { return environment_ ? environment_() : nullptr; }
    void Report(mfxStatus status, int location) const;
    void LogError(const char* message) const;

    EnvironmentSource environment_;
    CSmplYUVWriter& writer_;
    std::unique_ptr<CSmplBitstreamReader> reader_;
    std::uint64_t startAt_ = 0;
    std::optional<StreamStart> startInside_;
    std::uint32_t firstFrame_ = 0;
    std::uint32_t frameLimit_ = 0;
    std::uint32_t framesOutput_ = 0;
    BitstreamBuffer bitstream_;
    MFXVideoSession session_;
    bool sessionOpen_ = false;
    std::unique_ptr<MFXVideoDECODE> decoder_;
    mfxVideoParam videoParams_{};
    // A stereo stream's view description, attached to videoParams_ once its header is found.
    std::unique_ptr<MvcSequenceBuffers> mvcBuffers_;
    std::uint32_t memoryType_ = kMemorySystem;
    // Before the surfaces, which go back to its allocator.
    FrameMemory memory_;
    SurfacePool surfaces_;
    bool isMvc_ = false;
    std::uint32_t surfacesPerFrame_ = 1;
    bool outputEnabled_ = true;
};

}  // namespace qivo
