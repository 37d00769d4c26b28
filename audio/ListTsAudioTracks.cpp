#include "audio/ListTsAudioTracks.h"

#include "audio/CCompressedAudioSource.h"
#include "audio/CLPCMSource.h"
#include "audio/TsAudioCodec.h"
#include "input/CTSDemuxFeeder.h"

namespace qivo {
namespace {

// The start of the file a track's first frame must be found in.
constexpr std::uint64_t kLookBytes = CCompressedAudioSource::kScanBytes;

// LPCM states its format in each packet's header; the first packet's is the track's.
void ProbeLpcm(const std::string& path, TsAudioTrack* track) {
    CTSDemuxFeeder feeder;
    feeder.SetTsPid(path, track->pid);
    feeder.SetReadLimit(kLookBytes);
    std::uint8_t header[4];
    std::uint32_t got = 0;
    if (!feeder.Start() || !feeder.Read(header, sizeof header, &got) || got != sizeof header) {
        track->refusal = "no LPCM packet in the first " + std::to_string(kLookBytes >> 20) + " MiB of the file";
        return;
    }
    AudioFormat format;
    CLPCMSource::ApplyFormatWord(static_cast<std::uint16_t>((header[2] << 8) | header[3]), format);
    track->sampleRate = format.sampleRate;
    track->channelCount = format.channelCount;
}

void ProbeCompressed(const std::string& path, TsAudioTrack* track) {
    CCompressedAudioSource source;
    source.Open(path, 0, 0, 0, false);
    source.SelectPid(track->pid);
    source.LimitReading(kLookBytes);
    if (source.Start() != 0) {
        track->refusal = source.Refusal();
        return;
    }
    track->codec = source.CodecName();
    track->sampleRate = source.SampleRate();
    track->channelCount = source.ChannelCount();
}

// MPEG-1, MPEG-2, MPEG-4 part 2, H.264, MVC, HEVC and VC-1 video: streams that are known not to be
// sound.
bool IsVideo(std::uint8_t streamType) {
    switch (streamType) {
        case 0x01: case 0x02: case 0x10: case 0x1B: case 0x20: case 0x24: case 0xEA: return true;
        default: return false;
    }
}

}  // namespace

bool ListTsAudioTracks(const std::string& path, std::vector<TsAudioTrack>* tracks, std::string* error,
                       std::vector<std::string>* passedOver) {
    tracks->clear();
    if (passedOver) passedOver->clear();
    error->clear();
    CTSDemuxFeeder feeder;
    feeder.SetTsStream(path, 0);
    TsProgram program;
    if (!feeder.ScanProgram(&program, kLookBytes)) {
        // The feeder gives no reason when the file cannot be opened.
        *error = feeder.EndReason();
        return false;
    }
    for (const TsProgramStream& stream : program.streams) {
        const TsAudioCodec codec = TsAudioCodec::Classify(stream);
        if (!codec.IsAudio()) {
            if (passedOver && !IsVideo(stream.streamType))
                passedOver->push_back("PID " + std::to_string(stream.pid) + ": " + codec.Reason());
            continue;
        }
        TsAudioTrack track;
        track.index = static_cast<int>(tracks->size());
        track.pid = stream.pid;
        track.streamType = stream.streamType;
        track.codec = codec.Name();
        track.language = stream.language;
        if (codec.IsLpcm()) {
            ProbeLpcm(path, &track);
        } else {
            ProbeCompressed(path, &track);
        }
        tracks->push_back(std::move(track));
    }
    return true;
}

}  // namespace qivo
