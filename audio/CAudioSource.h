#pragma once
// A clip's audio from a raw PCM file: interleaved integer samples without a header, read at any
// sample frame. The source keeps a window of the sample frames read last and hands out single
// samples from it as floating point values in -1..1. Every source's timeline can be shifted
// against its stream, so that the audio lines up with the video.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "input/TimeMark.h"
#include "platform/FileHandle.h"
#include "platform/Utf.h"

namespace qivo {

// How the samples of a source are stored.
struct AudioFormat {
    std::uint32_t sampleRate = 0;
    std::uint32_t channelCount = 0;
    std::uint32_t bitDepth = 0;
    bool bigEndian = false;
    // 32-bit floating point samples in the machine's byte order (decoded audio), handed out as
    // they are; bitDepth is then 32.
    bool floatingPoint = false;

    // Whole bytes one sample takes, in 64 bits so that no bit depth wraps to a small size.
    std::uint64_t SampleBytes() const { return (static_cast<std::uint64_t>(bitDepth) + 7) / 8; }
    // Bytes of one sample frame (a sample of every channel); 0 when the format names no channel
    // or no bits, and such audio is silent.
    std::uint64_t FrameBytes() const { return SampleBytes() * channelCount; }
};

class CAudioSource {
public:
    // Longest path kept, in UTF-16 units: what the host's path buffers hold.
    static constexpr std::size_t kMaxPathLength = platform::kHostTextCapacity - 1;
    // Largest window one Read may ask for. Hosts ask for blocks of a few thousand sample frames;
    // a request beyond this comes from a damaged format or count and is refused before anything
    // is allocated.
    static constexpr std::uint64_t kMaxWindowBytes = std::uint64_t{256} << 20;

    CAudioSource() = default;
    CAudioSource(const CAudioSource&) = delete;
    CAudioSource& operator=(const CAudioSource&) = delete;
    virtual ~CAudioSource();

    // Keeps the path and the format. 0; -1 when the path is longer than the host can name, and
    // then no path is kept, so Start fails.
    virtual int Open(const std::string& path, std::uint32_t sampleRate, std::uint32_t channelCount,
                     std::uint32_t bitDepth, bool bigEndian);
    // Opens the file (a named pipe waits for its server) and empties the window. 0, or -1 when
    // the file cannot be opened.
    virtual int Start();
    // Closes the file and empties the window. 0.
    virtual int Stop();
    // Makes the window the sample frames first .. first + count - 1 of the timeline (see
    // SetStartOffset), fewer at the end of the file. 0 when the window holds samples, 1 when it
    // is empty, -1 when the file is closed, the position cannot be reached or the request is
    // absurdly large (then the window is empty at first, except for a closed file, which leaves
    // it as it was). Silence before the stream's start is always there, whatever the stream.
    int Read(std::int64_t first, std::uint32_t count);
    // Payload bytes of the next packet of a packetised stream; a raw file has none.
    virtual std::uint32_t NextPacket();

    // Shifts the timeline against the stream: afterwards position p of Read, Position and
    // Sample is sample frame p + samples of the stream, and stream positions below 0 are
    // digital silence. At 0, the default, every request reaches the stream as it is (a negative
    // position is refused as the stream refuses it). Takes effect with the next Read.
    void SetStartOffset(std::int64_t samples) { startOffset_ = samples; }
    std::int64_t StartOffset() const { return startOffset_; }

    // Sample of a channel in the window's sample frame index, in -1..1; 0 for anything outside
    // the window, a channel beyond the channel count or a bit depth above 32.
    float Sample(std::uint32_t channel, std::int64_t index) const;

    // The 90 kHz presentation time stamp of the stream's first sample, or kNoTimeStamp when the
    // stream carries none (a raw file).
    virtual std::int64_t FirstTimeStamp() const { return kNoTimeStamp; }
    // The channels the window's sample frames hold, in their order, as a WAVE channel mask;
    // 0 when that is not known or the order is not WAVE's.
    virtual std::uint64_t ChannelMask() const { return 0; }
    // The loudspeaker of each channel in the order the window holds them, as bit numbers of the
    // WAVE channel mask; empty when not known. By default the mask's bits in ascending order.
    virtual std::vector<int> ChannelPositions() const;

    const std::string& Path() const { return path_; }
    const AudioFormat& Format() const { return format_; }
    std::uint32_t SampleRate() const { return format_.sampleRate; }
    std::uint32_t ChannelCount() const { return format_.channelCount; }
    std::uint32_t BitDepth() const { return format_.bitDepth; }
    bool BigEndian() const { return format_.bigEndian; }
    // First sample frame of the window, and how many it holds.
    std::int64_t Position() const;
    std::int64_t Count() const { return count_ + silence_; }

protected:
    // Makes the window the stream's sample frames first .. first + count - 1, as Read says.
    virtual int ReadStream(std::int64_t first, std::uint32_t count);
    // For a stream of whole sample frames: the byte where sample frame `first` starts, when a
    // window of `count` frames can be had there. Otherwise the window is emptied at `first`
    // and `refused` gets what ReadStream returns: 1 for a format without a frame size, -1 for
    // a negative or absurd request.
    std::optional<std::uint64_t> WindowOffset(std::int64_t first, std::uint32_t count, int* refused);
    // The window becomes empty, placed at the given sample frame.
    void ClearWindow(std::int64_t at);
    // The window starts at the given sample frame and holds as many whole sample frames of the
    // current format as buffer_ has bytes for.
    void SetWindow(std::int64_t position);

    std::string path_;
    AudioFormat format_;
    // The window's bytes, exactly as many as were read for it.
    std::vector<std::uint8_t> buffer_;

private:
    // Reads from byte offset into buffer_ (already sized). Bytes read, or -1 when the file cannot
    // be read at that offset.
    std::int64_t ReadAt(std::uint64_t offset);
    std::int64_t ReadForward(std::uint64_t offset);

    // The window in stream sample frames, after silence_ frames of silence before the stream.
    std::int64_t position_ = 0;
    std::int64_t count_ = 0;
    std::int64_t silence_ = 0;
    std::int64_t startOffset_ = 0;
    platform::FileHandle file_;
    // A named pipe cannot seek: it is read forward, and streamOffset_ counts the bytes taken.
    bool seekable_ = false;
    std::uint64_t streamOffset_ = 0;
};

}  // namespace qivo
