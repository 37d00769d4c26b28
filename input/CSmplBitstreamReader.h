#pragma once
// Tops the decoder's input buffer up with raw bytes of the clip's compressed video: H.264
// through the MVC combiner, MPEG-2, VC-1 and JPEG through a file feeder or, in a transport
// stream, through the demultiplexer for the codec's stream type.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <mfxstructures.h>
#include <mfxswdamage.h>

#include "common/CEnvironment.h"
#include "input/CDataFeeder.h"
#include "input/CMVCCombiner.h"
#include "input/StreamStart.h"

namespace qivo {

class CSmplBitstreamReader {
public:
    using EnvironmentSource = qivo::EnvironmentSource;

    explicit CSmplBitstreamReader(EnvironmentSource environment);
    CSmplBitstreamReader(const CSmplBitstreamReader&) = delete;
    CSmplBitstreamReader& operator=(const CSmplBitstreamReader&) = delete;
    virtual ~CSmplBitstreamReader();

    // File names: the base-view (or only) file first, for MVC the dependent view second;
    // further names are ignored.
    virtual mfxStatus Init(std::vector<std::string> fileNames, bool transportStream);
    // MFX_ERR_NONE when bytes were appended after the unread ones, MFX_ERR_MORE_DATA at the end
    // of the input (or when the buffer has no room left). A transport stream is appended one
    // unit (PES payload) at a time, and the buffer's TimeStamp becomes the unit's presentation
    // time stamp when the appended bytes start it, or unknown when they continue it, so that
    // the decoder gives each picture the time stamp of the unit it starts in.
    virtual mfxStatus ReadBitstream(mfxBitstream* bitstream);
    virtual void Close();

    // Set by the pipeline before Init: MFX_CODEC_MPEG2, MFX_CODEC_AVC, MFX_CODEC_VC1 or
    // MFX_CODEC_JPEG.
    void SetCodec(mfxU32 codec) { codec_ = codec; }
    // Set before Init when the descriptor says the file is an AVI file. A JPEG clip's file that
    // starts as an AVI file is read as one whatever the descriptor says; this matters for a
    // named pipe, which cannot be looked at first.
    void SetAviContainer(bool avi) { aviContainer_ = avi; }
    // Bytes of the stream to pass over before the first byte handed out: a decoder started
    // there sees the stream from that point on. Set after Init.
    void SkipBytes(std::uint64_t count) { toSkip_ = count; }
    // Set before Init: the stream begins at this place of the file instead of its start (an
    // H.264 clip of one view, an MPEG-2 or VC-1 stream, alone or in a transport stream).
    void StartInside(const StreamStart& start) { start_ = start; }
    // Bytes of the stream handed out (or passed over) since Init.
    std::uint64_t BytesDelivered() const { return delivered_; }

    mfxU32 Codec() const { return codec_; }
    bool Initialised() const { return initialised_; }

private:
    CEnvironment* Environment() const { return environment_ ? environment_() : nullptr; }
    CDataFeeder* ActiveSource() const;
    void StopSource();
    // Says once in the clip's log why the input ended early, when it did.
    void ReportEarlyEnd(const CDataFeeder* source);
    // Tells the decoder, with every buffer, how often the input was damaged so far, and says
    // the first damage in the clip's log; at the end of the input, how many there were.
    void PassOnDamage(const CDataFeeder& source, mfxBitstream& bitstream, bool ended);


    EnvironmentSource environment_;
    bool initialised_ = false;
    bool endReported_ = false;
    std::uint64_t toSkip_ = 0;
    std::optional<StreamStart> start_;
    std::uint64_t delivered_ = 0;
    mfxU32 codec_ = 0;
    bool transportStream_ = false;
    bool aviContainer_ = false;
    // The feeder gives an AVI file's video chunks, one picture each.
    bool aviChunks_ = false;
    std::unique_ptr<CDataFeeder> feeder_;
    std::unique_ptr<CMVCCombiner> combiner_;
    std::uint64_t damageSeen_ = 0;
    bool damageTotalReported_ = false;
    mfxExtSwInputDamage damage_{};
    mfxExtBuffer* damageParam_ = nullptr;
};

}  // namespace qivo
