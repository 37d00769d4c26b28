#pragma once
// What a media file is, read from its first bytes: the container, the video codec and, for a
// transport stream or an AVI file, the sound it carries. Enough to write a clip descriptor
// that imports the file; what only decoding can tell (rate, field order, picture count) is
// learnt by opening that descriptor.

#include <cstdint>
#include <string>
#include <vector>

#include "audio/ListTsAudioTracks.h"

namespace qivo {

struct SniffedMedia {
    // The descriptor's words: "h264", "mvc", "mpeg2", "vc1", "jpeg".
    std::string codec;
    // "TS", "M2TS", "AVI", or empty for an elementary stream.
    std::string container;
    // What was found, for the descriptor's comment header: "H.264 elementary stream", ...
    std::string summary;
    // A transport stream's program: what carries the video, and the sound of its audio
    // streams in table order.
    std::uint16_t videoPid = 0;
    std::uint16_t programNumber = 0;
    std::vector<TsAudioTrack> audioTracks;
    // Streams of the program that are neither the video nor sound this importer reads.
    std::vector<std::string> passedOver;
    // The pictures per second the container states (an AVI file's stream header), rate over
    // scale; 0 when it states none, and for the others, whose streams state their own.
    std::uint32_t containerRate = 0;
    std::uint32_t containerScale = 0;
    // An AVI file's PCM sound.
    bool aviAudio = false;
    std::uint32_t aviSampleRate = 0;
    std::uint32_t aviChannels = 0;
};

class MediaSniffer {
public:
    // How much of the start of a file is looked at for an elementary stream's headers.
    static constexpr std::uint32_t kLookBytes = 1u << 20;

    // Reads the start of the file. False when the file is none this importer reads, or cannot
    // be read; Failure() then says what was looked for, or why the file could not be read.
    bool Sniff(const std::string& path, SniffedMedia* media);
    // The same for the second file of a stereo pair: it must be an H.264 stream, elementary or
    // in a transport stream as the first one is.
    bool SniffDependentView(const std::string& path, const SniffedMedia& base, SniffedMedia* view);

    const std::string& Failure() const { return failure_; }
    // Whether the file sniffed last holds only the second view of a stereo pair.
    bool DependentViewOnly() const { return dependentViewOnly_; }

private:
    bool SniffTransportStream(const std::string& path, std::uint32_t packetSize, SniffedMedia* media);
    bool SniffAvi(const std::string& path, SniffedMedia* media);
    bool Fail(const std::string& why);

    std::string failure_;
    bool dependentViewOnly_ = false;
};

}  // namespace qivo
