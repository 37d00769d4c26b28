#pragma once
// Decodes a compressed audio stream into the same samples whatever the order in which its parts
// are asked for. An index notes a unit (PES packet) every quarter second or so, and the samples
// of the frames that start between one noted unit and the next always come from a decoder
// started at the noted unit before. Going straight on, a second decoder runs one interval behind
// the first and takes over at each noted unit; taken up again at a noted unit, the decoding
// starts such a decoder there, so the interval it decodes first brings it to the state a
// straight decoding had. No decoder's noise generator, overlap or bit reservoir can then make a
// sample depend on where the decoding began.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "audio/AudioDecodeLane.h"
#include "audio/AudioLibav.h"
#include "audio/AudioSampleConverter.h"
#include "audio/AudioSeekIndex.h"
#include "audio/AudioUnitReader.h"
#include "audio/TrueHdCoreFilter.h"
#include "input/CTSDemuxFeeder.h"

namespace qivo {

class AudioLaneRelay : private AudioDecodeLane::Sink {
public:
    // Where the samples go, in stream order.
    class Output {
    public:
        // Interleaved sample frames of the stream's layout.
        virtual void TakeSamples(const std::vector<float>& samples) = 0;

    protected:
        ~Output() = default;
    };

    // What the first frame tells of the stream.
    struct Format {
        std::uint32_t sampleRate = 0;
        std::uint32_t channelCount = 0;
        // The layout as a WAVE channel mask (libavcodec's order is WAVE's); 0 when the decoder
        // names no loudspeakers.
        std::uint64_t channelMask = 0;
        // The decoder's codec, e.g. MP2 for a stream of type 0x03.
        AVCodecID codec = AV_CODEC_ID_NONE;
        // The time stamp of the unit in which the first sample lies, moved on by the frames
        // that start in it before that sample's frame; kNoTimeStamp when the unit has none.
        std::int64_t firstTimeStamp = kNoTimeStamp;
    };

    AudioLaneRelay(CTSDemuxFeeder& feeder, Output& output);
    ~AudioLaneRelay();
    AudioLaneRelay(const AudioLaneRelay&) = delete;
    AudioLaneRelay& operator=(const AudioLaneRelay&) = delete;

    // A new stream, its feeder started at its beginning: the first decoder's parser starts from
    // codec, and the first frame gives the format.
    void Begin(AVCodecID codec);
    // Takes the stream up again so that the next sample delivered is the first of index entry
    // found's interval, or the stream's first sample; gives the sample frame it is. A feeder
    // that cannot be positioned is started again at the beginning.
    std::int64_t Resume(std::size_t found);
    // Decodes the next piece of the stream; false at its end.
    bool Advance();

    bool FormatKnown() const { return formatKnown_; }
    const Format& StreamFormat() const { return format_; }
    const AudioSeekIndex& Index() const { return index_; }
    // Sample frames delivered: the position of the next one.
    std::int64_t Delivered() const { return delivered_; }
    bool Ended() const { return ended_; }
    // Bytes of the stream read since the last Begin or Resume.
    std::uint64_t StreamBytes() const { return reader_.Offset(); }
    // Why a decoder cannot parse or decode the stream; empty while they can.
    std::string Error() const;

private:
    // A decoder started at a noted unit, with the samples it has decoded for its interval
    // while an older decoder still delivers.
    struct Lane {
        std::unique_ptr<AudioDecodeLane> decoder;
        std::size_t entry = 0;
        std::vector<float> waiting;
        bool done = false;
    };

    void UnitStarts(const TimeMark& mark);
    // Hands bytes of the stream to every decoder that is not done.
    void Feed(const TrueHdCoreFilter::Part (&parts)[2], int count);
    void StartLane(std::size_t entry);
    // Whether the newest decoder has decoded an interval's worth, so that a unit may be noted.
    bool NewestLaneWarm() const;
    Lane* LaneOf(const AudioDecodeLane& decoder);
    // The stream byte from which entry's decoder delivers, and from which the next one does.
    std::uint64_t OwnStart(std::size_t entry) const;
    std::uint64_t OwnEnd(std::size_t entry) const { return index_.OffsetOf(entry + 2); }
    void FinishLanes();
    // Drops decoders that are done and hands on what the next one has waiting.
    void Promote();
    void Deliver(const std::vector<float>& samples);
    void TakeFrame(const AudioDecodeLane& decoder, const AVFrame& frame, std::uint64_t packetStart) override;
    void TakePacket(const AudioDecodeLane& decoder, std::uint64_t packetStart) override;
    bool LearnFormat(const AudioDecodeLane& decoder, const AVFrame& frame, std::uint64_t packetStart);

    CTSDemuxFeeder& feeder_;
    Output& output_;
    AudioUnitReader reader_;
    TrueHdCoreFilter coreFilter_;
    AVCodecID startCodec_ = AV_CODEC_ID_NONE;
    AudioSeekIndex index_;
    // The next index entry the stream reaches.
    std::size_t nextEntry_ = 0;
    std::deque<Lane> lanes_;
    AudioSampleConverter converter_;
    std::vector<float> converted_;
    std::int64_t delivered_ = 0;
    bool ended_ = false;

    bool formatKnown_ = false;
    Format format_;
    // What the first decoder learned of the stream, for every decoder after it.
    AudioParametersPtr learned_;
    // Until the first frame: the units and packets seen, for its time stamp.
    std::vector<TimeMark> firstUnits_;
    std::vector<std::uint64_t> firstPackets_;
};

}  // namespace qivo
