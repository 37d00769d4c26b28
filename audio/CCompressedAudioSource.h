#pragma once
// A clip's compressed audio in an MPEG-2 transport stream: AC-3, E-AC-3, MPEG audio, AAC (ADTS
// or LATM), DTS and TrueHD, read from one stream of the program, cut into frames by libavcodec's
// parser and decoded by its decoder into 32-bit float samples, at any sample frame. Any order of
// reads gives the same samples (see AudioLaneRelay).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/AudioLaneRelay.h"
#include "audio/CAudioSource.h"
#include "audio/TsAudioCodec.h"
#include "input/CTSDemuxFeeder.h"

namespace qivo {

class CCompressedAudioSource : public CAudioSource, private AudioLaneRelay::Output {
public:
    // The start of the file the program map table is looked for in.
    static constexpr std::uint64_t kScanBytes = std::uint64_t{8} << 20;
    // The start of the stream a first frame must decode in.
    static constexpr std::uint64_t kProbeBytes = std::uint64_t{1} << 20;

    CCompressedAudioSource();
    ~CCompressedAudioSource() override;

    // (Open keeps the path and the descriptor's format, which the stream's replaces at Start.)
    // Reads the stream of this PID; without it, the program's first compressed audio stream.
    // Takes effect at the next Start.
    void SelectPid(std::uint16_t pid) { selectedPid_ = pid; }
    // Reads no further into the file than this many bytes, as if it ended there: for a look at
    // the start of a stream that may never come. 0, the default, reads the whole file.
    void LimitReading(std::uint64_t bytes) { feeder_->SetReadLimit(bytes); }
    // Finds the stream in the program map table and decodes it up to its first frame, which
    // gives the format: the stream's sample rate and channels, as 32-bit float. 0; -1 when the
    // stream cannot be read, Refusal() saying why.
    int Start() override;
    // 0, or -1 when the stream was not running.
    int Stop() override;

    // The time stamp of the unit in which the first sample lies, moved on by the frames that
    // start in it before that sample's frame.
    std::int64_t FirstTimeStamp() const override { return firstTimeStamp_; }
    // The first frame's channel layout, in libavcodec's order, which is WAVE's.
    std::uint64_t ChannelMask() const override { return channelMask_; }

    // Why Start failed, in the clip log's words; empty after a Start that succeeded.
    const std::string& Refusal() const { return refusal_; }
    // The stream read since the last Start: its PID, stream type, codec ("AC-3", "MP2", ...)
    // and language (empty when it has none).
    std::uint16_t Pid() const { return stream_.pid; }
    std::uint8_t StreamType() const { return stream_.streamType; }
    const std::string& CodecName() const { return codecName_; }
    const std::string& Language() const { return stream_.language; }

protected:
    // As the raw source's Read: the window is the sample frames first .. first + count - 1,
    // fewer at the end of the stream. Served from the samples decoded last where it can be,
    // else decoded from there on or, far away, from a noted unit before first.
    int ReadStream(std::int64_t first, std::uint32_t count) override;

private:
    bool ChooseStream(const TsProgram& program);
    void Reset();
    // Moves the decoding to where first can be reached soonest.
    void Seek(std::int64_t first);
    void TakeSamples(const std::vector<float>& samples) override;
    // The stream as the log names it: "Audio PID 0x0101 (AC-3) of clip.ts".
    std::string Describe() const;

    std::unique_ptr<CTSDemuxFeeder> feeder_;
    AudioLaneRelay relay_;
    std::optional<std::uint16_t> selectedPid_;
    TsProgramStream stream_;
    TsAudioCodec codec_;
    std::string codecName_;
    std::string refusal_;
    bool running_ = false;
    std::int64_t firstTimeStamp_ = kNoTimeStamp;
    std::uint64_t channelMask_ = 0;

    // Decoded sample frames from decodedStart_ up to the relay's delivery position; those before
    // keepFrom_ are dropped as new ones come.
    std::vector<float> decoded_;
    std::int64_t decodedStart_ = 0;
    std::int64_t keepFrom_ = 0;
};

}  // namespace qivo
