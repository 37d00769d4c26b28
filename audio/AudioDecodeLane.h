#pragma once
// One decoder's way through an audio stream from a unit on: libavcodec's parser cuts the bytes
// into frames, its decoder decodes them, and every decoded frame is handed on with the stream
// byte where the frame's packet starts. Two lanes fed the same pieces give the same frames with
// the same tags.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "audio/AudioLibav.h"

namespace qivo {

class AudioDecodeLane {
public:
    class Sink {
    public:
        // A decoded frame, tagged with the stream byte where its packet starts.
        virtual void TakeFrame(const AudioDecodeLane& lane, const AVFrame& frame, std::uint64_t packetStart) = 0;
        // A packet the parser cut, before it is decoded.
        virtual void TakePacket(const AudioDecodeLane& lane, std::uint64_t packetStart) = 0;

    protected:
        ~Sink() = default;
    };

    // A lane that learns the stream: its parser starts from codec, and its decoder is the one
    // for the codec the parser has found after a few packets (the layer of MPEG audio, AC-3
    // that is E-AC-3), opened with what the parser found out about the stream, as ffmpeg opens
    // its decoder with what its probing found.
    explicit AudioDecodeLane(AVCodecID codec);
    // A lane of a stream another lane has learned: its decoder is opened at once with those
    // parameters, and packets are decoded as they come.
    explicit AudioDecodeLane(const AVCodecParameters& stream);
    AudioDecodeLane(const AudioDecodeLane&) = delete;
    AudioDecodeLane& operator=(const AudioDecodeLane&) = delete;

    // Parses bytes that start at this byte of the stream, after the ones fed before (bytes of
    // the stream between them are passed over), and decodes the packets that come of them.
    void Feed(const std::uint8_t* data, std::uint32_t size, std::uint64_t offset, Sink& sink);
    // End of the stream: the parser's last packet, and the frames the decoder still holds.
    void Finish(Sink& sink);

    // What the lane learned of the stream, once its decoder is chosen; null before.
    const AVCodecParameters* Stream() const { return settled_ ? stream_.get() : nullptr; }
    // The decoder's codec; AV_CODEC_ID_NONE while it is not known yet.
    AVCodecID Codec() const { return decoder_ ? decoder_->codec_id : AV_CODEC_ID_NONE; }
    // Why the lane cannot parse or decode its codec; empty while it can, or before it knows.
    const std::string& Error() const { return error_; }
    std::int64_t FramesDecoded() const { return framesDecoded_; }
    std::int64_t SamplesDecoded() const { return samplesDecoded_; }

private:
    void TakeParsed(const std::uint8_t* data, int size, Sink& sink);
    // Opens the decoder for the parser's codec and decodes the packets held until then.
    void Settle(Sink& sink);
    bool Init(AVCodecID codec);
    void OpenDecoder();
    void Decode(const AVPacket* packet, std::uint64_t packetStart, Sink& sink);
    void Receive(Sink& sink);
    // The stream byte of a byte counted among those fed to the parser.
    std::uint64_t StreamOffset(std::uint64_t parsed);

    AudioCodecContextPtr parseContext_;
    AudioParserPtr parser_;
    AudioParametersPtr stream_;
    AudioCodecContextPtr decoder_;
    AudioFramePtr frame_;
    // Where runs of bytes fed without a gap start: bytes fed before each, and its stream byte.
    struct Run {
        std::uint64_t parsed;
        std::uint64_t offset;
    };
    std::deque<Run> runs_;
    std::uint64_t fed_ = 0;
    bool settled_ = false;
    // Packets parsed before the codec is settled, with their starts.
    std::vector<std::pair<AudioPacketPtr, std::uint64_t>> held_;
    // The start of the packet the decoder took last: the frames it gives belong to it.
    std::uint64_t decodingStart_ = 0;
    std::string error_;
    std::int64_t framesDecoded_ = 0;
    std::int64_t samplesDecoded_ = 0;
};

}  // namespace qivo
