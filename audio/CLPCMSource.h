#pragma once
// A clip's audio as LPCM in an MPEG-2 transport stream, as on Blu-ray discs: packets of a 4-byte
// header (payload size, format word) and big-endian samples, demultiplexed and read strictly
// forward. The packets' samples laid end to end form the stream that the window is cut from;
// each packet's format word replaces the format.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/CAudioSource.h"
#include "input/CTSDemuxFeeder.h"

namespace qivo {

class CLPCMSource : public CAudioSource {
public:
    CLPCMSource();
    ~CLPCMSource() override;

    // As the raw source, and names the transport stream to the demultiplexer. The byte order
    // given is not used: LPCM packets carry their samples big-endian, and a descriptor that
    // does not say so must not turn them into noise.
    int Open(const std::string& path, std::uint32_t sampleRate, std::uint32_t channelCount,
             std::uint32_t bitDepth, bool bigEndian) override;
    // Reads the stream of this PID instead of the program's first LPCM stream; after Open,
    // before Start.
    void SelectPid(std::uint16_t pid);
    // Starts the stream from its beginning with an empty window. 0, or -1 when it cannot start.
    int Start() override;
    // 0, or -1 when the stream was not running.
    int Stop() override;
    // Reads the next packet into the packet buffer and applies its format word. Its payload
    // bytes (fewer than announced when the stream ends inside it), 0 at the end of the stream.
    std::uint32_t NextPacket() override;

    // The time stamp of the stream's first packet, once a packet has been read.
    std::int64_t FirstTimeStamp() const override { return firstTimeStamp_; }
    // The layout of the last packet's channel assignment where its samples come in WAVE order:
    // stereo, 3/1 and 2/2. The others carry a padding channel or put LFE last, and give 0.
    std::uint64_t ChannelMask() const override { return channelMask_; }
    // As the mask says, and 5.1 as Blu-ray stores it: L R C Ls Rs LFE.
    std::vector<int> ChannelPositions() const override;

    // Applies a packet's format word (bits 15-12 channel assignment, 11-8 sampling frequency,
    // 7-6 bits per sample); a code without a meaning leaves its field as it was.
    static void ApplyFormatWord(std::uint16_t word, AudioFormat& format);

protected:
    // As the raw source's Read, served from the window where it can be, else from the packets
    // that follow it; a position behind the stream restarts it. Whole packets are taken, so the
    // window may hold more than was asked for. 0 when the window holds samples, else 1.
    int ReadStream(std::int64_t first, std::uint32_t count) override;

private:
    // Nothing read yet: the window empty at the start of the stream.
    void ForgetStream();

    std::unique_ptr<CTSDemuxFeeder> feeder_;
    std::vector<std::uint8_t> packetBuffer_;
    // Payload bytes taken from the stream since it started.
    std::uint64_t streamOffset_ = 0;
    // Payload byte of the stream where the window starts.
    std::uint64_t windowStart_ = 0;
    std::int64_t firstTimeStamp_ = kNoTimeStamp;
    bool firstMarkTaken_ = false;
    std::uint64_t channelMask_ = 0;
    std::uint32_t assignment_ = 0;  // the last packet's channel assignment
};

}  // namespace qivo
