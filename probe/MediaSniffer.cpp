#include "probe/MediaSniffer.h"

#include <cerrno>
#include <cstring>

#include "audio/CAviAudioSource.h"
#include "common/FileAccess.h"
#include "input/AviRiffWalker.h"
#include "input/RiffReader.h"
#include "input/CTSDemuxFeeder.h"
#include "input/StreamTypes.h"
#include "input/TsProgram.h"
#include "platform/FileHandle.h"

namespace qivo {
namespace {

// A transport stream is taken for one when this many packets in a row start with the sync
// byte: one 0x47 is common in any file, five at the packet distance are not.
constexpr int kSyncRun = 5;
constexpr std::uint8_t kSyncByte = 0x47;
// How far into a transport stream its program map table is looked for.
constexpr std::uint64_t kTableLookBytes = 8u << 20;

constexpr std::uint8_t kStreamTypeMpeg1Video = 0x01;

bool SyncRunAt(const std::vector<std::uint8_t>& head, std::uint32_t first, std::uint32_t packetSize) {
    for (int i = 0; i < kSyncRun; ++i) {
        const std::size_t at = first + std::size_t{packetSize} * i;
        if (at >= head.size() || head[at] != kSyncByte) return false;
    }
    return true;
}

// The codec of an elementary stream, from the first start code that tells one from the others:
// MPEG-2's sequence header (0xB3), VC-1's advanced-profile sequence header (0x0F, profile 3 in
// its first two bits) or an H.264 sequence parameter set (a unit of type 7 with nal_ref_idc set,
// which the other two never begin with). An H.264 stream with a subset sequence parameter set
// (type 15) carries a second view: MVC in one stream. Empty when none came.
std::string ElementaryStreamCodec(const std::vector<std::uint8_t>& head) {
    std::string codec;
    for (std::size_t i = 0; i + 4 < head.size(); ++i) {
        if (head[i] != 0 || head[i + 1] != 0 || head[i + 2] != 1) continue;
        const std::uint8_t code = head[i + 3];
        if (codec.empty()) {
            if (code == 0xB3) return "mpeg2";
            if (code == 0x0F && (head[i + 4] >> 6) == 3) return "vc1";
            if ((code & 0x80) == 0 && (code & 0x60) != 0 && (code & 0x1F) == 7) codec = "h264";
            // A second view's own stream starts with its subset sequence parameter set.
            if ((code & 0x80) == 0 && (code & 0x60) != 0 && (code & 0x1F) == 15) return "mvc";
        } else if ((code & 0x80) == 0 && (code & 0x60) != 0 && (code & 0x1F) == 15) {
            return "mvc";
        }
    }
    return codec;
}

// Whether an H.264 stream holds a base view: a sequence parameter set (type 7).
bool HasBaseView(const std::vector<std::uint8_t>& head) {
    for (std::size_t i = 0; i + 4 < head.size(); ++i) {
        if (head[i] != 0 || head[i + 1] != 0 || head[i + 2] != 1) continue;
        const std::uint8_t code = head[i + 3];
        if ((code & 0x80) == 0 && (code & 0x60) != 0 && (code & 0x1F) == 7) return true;
    }
    return false;
}

const char* CodecName(const std::string& codec) {
    if (codec == "mpeg2") return "MPEG-2";
    if (codec == "vc1") return "VC-1";
    if (codec == "mvc") return "H.264 MVC (two views)";
    if (codec == "jpeg") return "JPEG";
    return "H.264";
}

}  // namespace

bool MediaSniffer::Fail(const std::string& why) {
    failure_ = why;
    return false;
}

bool MediaSniffer::Sniff(const std::string& path, SniffedMedia* media) {
    *media = SniffedMedia{};
    dependentViewOnly_ = false;
    failure_.clear();
    if (IsPipePath(path)) return Fail("a pipe can be read once only, so it cannot be looked at first: write its descriptor by hand");
    platform::FileHandle file = OpenForReading(path);
    if (!file) return Fail(std::string("cannot open it: ") + std::strerror(errno));
    std::vector<std::uint8_t> head(kLookBytes);
    const std::int64_t filled = file.ReadFull(head.data(), head.size());
    if (filled < 0) return Fail(std::string("cannot read it: ") + std::strerror(errno));
    head.resize(static_cast<std::size_t>(filled));

    for (const std::uint32_t packetSize : {188u, 192u}) {
        const std::uint32_t first = packetSize == 192 ? 4 : 0;
        if (SyncRunAt(head, first, packetSize)) return SniffTransportStream(path, packetSize, media);
    }
    if (head.size() >= 12 && std::memcmp(head.data(), "RIFF", 4) == 0 && std::memcmp(head.data() + 8, "AVI ", 4) == 0)
        return SniffAvi(path, media);
    if (head.size() >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF) {
        media->codec = "jpeg";
        media->summary = "JPEG images, one after another";
        return true;
    }
    media->codec = ElementaryStreamCodec(head);
    if (media->codec == "mvc" && !HasBaseView(head)) {
        dependentViewOnly_ = true;
        media->summary = "the second view of an H.264 stereo pair in an elementary stream";
        return true;
    }
    if (!media->codec.empty()) {
        media->summary = std::string(CodecName(media->codec)) + " elementary stream";
        return true;
    }
    return Fail("it is none of the media this importer reads: looked for a transport stream (0x47 every 188 or 192 "
                "bytes), an AVI file (RIFF AVI), JPEG images (FF D8 FF) and an H.264, MPEG-2 or VC-1 elementary "
                "stream (a sequence header after a start code) in its first " +
                std::to_string(kLookBytes >> 20) +
                " MiB; raw YV12 frames and raw PCM sound carry no header: their descriptor is written by hand");
}

bool MediaSniffer::SniffTransportStream(const std::string& path, std::uint32_t packetSize, SniffedMedia* media) {
    dependentViewOnly_ = false;
    media->container = packetSize == 192 ? "M2TS" : "TS";
    CTSDemuxFeeder feeder;
    feeder.SetTsStream(path, 0);
    TsProgram program;
    if (!feeder.ScanProgram(&program, kTableLookBytes)) {
        return Fail("a transport stream with " + std::to_string(packetSize) + "-byte packets, but " +
                    (feeder.EndReason().empty() ? std::string("it cannot be read") : feeder.EndReason()));
    }
    media->programNumber = program.number;
    bool dependentView = false;
    for (const TsProgramStream& stream : program.streams) {
        if (stream.streamType == kStreamTypeMvcDependentView) dependentView = true;
        if (media->videoPid != 0) continue;
        switch (stream.streamType) {
            case kStreamTypeAvc: media->codec = "h264"; break;
            case kStreamTypeMpeg2Video:
            case kStreamTypeMpeg1Video: media->codec = "mpeg2"; break;
            case kStreamTypeVc1: media->codec = "vc1"; break;
            default: continue;
        }
        media->videoPid = stream.pid;
    }
    if (media->videoPid == 0 && dependentView) {
        // The second view of a stereo pair in a file of its own.
        for (const TsProgramStream& stream : program.streams)
            if (stream.streamType == kStreamTypeMvcDependentView && media->videoPid == 0) media->videoPid = stream.pid;
        media->codec = "mvc";
        dependentViewOnly_ = true;
        media->summary = "the second view of an H.264 stereo pair in a transport stream (PID " +
                         std::to_string(media->videoPid) + ")";
        return true;
    }
    if (media->videoPid == 0) {
        return Fail("a transport stream, but its program " + std::to_string(program.number) +
                    " holds no H.264, MPEG-2 or VC-1 video");
    }
    // Blu-ray 3D keeps the second view in the same file, under a stream type of its own.
    if (dependentView && media->codec == "h264") media->codec = "mvc";
    media->summary = std::string(CodecName(media->codec)) + " video in a transport stream with " +
                     std::to_string(packetSize) + "-byte packets (program " + std::to_string(program.number) +
                     ", PID " + std::to_string(media->videoPid) + ")";
    std::string error;
    if (!ListTsAudioTracks(path, &media->audioTracks, &error, &media->passedOver)) media->audioTracks.clear();
    return true;
}

bool MediaSniffer::SniffAvi(const std::string& path, SniffedMedia* media) {
    RiffReader reader;
    AviRiffWalker walker(reader);
    if (!reader.Open(path) || !walker.ReadHeaders()) {
        return Fail("an AVI file (RIFF AVI), but it " + (walker.Problem().empty() ? std::string("cannot be read") : walker.Problem()));
    }
    if (walker.VideoStream() < 0) return Fail("an AVI file without a video stream");
    if (walker.VideoRate() != 0 && walker.VideoScale() != 0) {
        media->containerRate = walker.VideoRate();
        media->containerScale = walker.VideoScale();
    }
    media->codec = "jpeg";
    media->container = "AVI";
    media->summary = "motion JPEG in an AVI file";
    CAviAudioSource sound;
    sound.Open(path, 0, 0, 0, false);
    if (sound.Start() == 0) {
        media->aviAudio = true;
        media->aviSampleRate = sound.SampleRate();
        media->aviChannels = sound.ChannelCount();
        sound.Stop();
    }
    return true;
}

bool MediaSniffer::SniffDependentView(const std::string& path, const SniffedMedia& base, SniffedMedia* view) {
    if (!Sniff(path, view)) return false;
    const bool baseInTs = !base.container.empty();
    const bool viewInTs = view->container == "TS" || view->container == "M2TS";
    if (!dependentViewOnly_ || baseInTs != viewInTs) {
        return Fail(std::string("the second file of a stereo pair holds the second view of the first, ") +
                    (baseInTs ? "in a transport stream" : "in an elementary stream") + " as the first file is; this is " +
                    view->summary);
    }
    return true;
}

}  // namespace qivo
