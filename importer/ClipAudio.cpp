#include "importer/ClipAudio.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "audio/CAviAudioSource.h"
#include "audio/CCompressedAudioSource.h"
#include "audio/CLPCMSource.h"
#include "audio/ListTsAudioTracks.h"
#include "sdk/SpeakerPositions.h"
#include "importer/ClipMessages.h"
#include "platform/Utf.h"

namespace qivo {
namespace {

std::string Utf8(const char16_t (&path)[kPathCapacity]) { return platform::FromHostText(path, kPathCapacity); }

// The description's line of one audio stream of a transport stream, e.g.
// "Audio 1: AC-3, 48000 Hz, 6 ch, eng (in use)".
std::string TrackLine(const TsAudioTrack& track, bool inUse) {
    std::string line = "Audio " + std::to_string(track.index) + ": " + track.codec;
    if (track.sampleRate) line += ", " + std::to_string(track.sampleRate) + " Hz";
    if (track.channelCount) line += ", " + std::to_string(track.channelCount) + " ch";
    if (!track.language.empty()) line += ", " + track.language;
    if (!track.refusal.empty()) line += " (not read)";
    if (inUse) line += " (in use)";
    return line + "\n";
}

// The descriptor's figures against the stream's: a descriptor written for other audio is no
// reason to refuse the stream, but the user hears of it once.
void WarnOfKeysThatDoNotFit(const ClipRecord& record, const CAudioSource& source, const std::string& what) {
    std::string keys;
    if (record.sampleRate > 0 && static_cast<std::uint32_t>(record.sampleRate) != source.SampleRate())
        keys += " \"sample_rate\"";
    if (record.channelCount > 0 && static_cast<std::uint32_t>(record.channelCount) != source.ChannelCount())
        keys += " \"num_channels\"";
    if (record.bitDepth > 0 && static_cast<std::uint32_t>(record.bitDepth) != source.BitDepth()) keys += " \"bit_depth\"";
    if (keys.empty()) return;
    LogWarning(record, "section \"Audio\" says" + keys + " of other audio than " + what + " (" +
                           std::to_string(source.SampleRate()) + " Hz, " + std::to_string(source.ChannelCount()) +
                           " channels, " + std::to_string(source.BitDepth()) + " bits); the stream's own are used.");
}

// The stream's audio sample 0 is the sound at the time of the video's frame 0: audio before it
// is dropped, audio that starts after it is preceded by silence for exactly the gap.
void LineUpWithVideo(ClipRecord& record, CAudioSource& source) {
    // Only the streams of one file share a clock.
    if (Utf8(record.audioPath) != Utf8(record.videoPath)) return;
    const std::int64_t video = record.frameSource ? record.frameSource->firstTimeStamp : kNoTimeStamp;
    const std::int64_t audio = source.FirstTimeStamp();
    if (video < 0 || audio < 0 || source.SampleRate() == 0) return;
    // A 33-bit clock: the nearer way round is the offset.
    constexpr std::int64_t kWrap = std::int64_t{1} << 33;
    std::int64_t ticks = (video - audio) % kWrap;
    if (ticks < 0) ticks += kWrap;
    if (ticks >= kWrap / 2) ticks -= kWrap;
    const std::int64_t samples = static_cast<std::int64_t>(
        std::llround(static_cast<double>(ticks) * source.SampleRate() / 90000.0));
    source.SetStartOffset(samples);
    LogLine(record, "Audio offset = " + std::to_string(samples) + " samples (" +
                        (samples >= 0 ? "dropped before" : "of silence before") + " the first frame)\n");
}

bool SetUpRawAudio(ClipRecord& record, const std::string& path) {
    const std::uint32_t channels = static_cast<std::uint32_t>(std::max(record.channelCount, 0));
    const std::uint32_t bits = static_cast<std::uint32_t>(std::max(record.bitDepth, 0));
    const std::uint32_t rate = static_cast<std::uint32_t>(std::max(record.sampleRate, 0));
    if (channels == 0 || bits == 0 || bits > 32 || rate == 0) {
        LogError(record, "Raw audio needs \"sample_rate\", \"num_channels\" and \"bit_depth\" (1 to 32) in "
                         "section \"Audio\".");
        return false;
    }
    record.audioSource = std::make_unique<CAudioSource>();
    record.audioSource->Open(path, rate, channels, bits, record.bigEndian);
    if (record.audioSource->Start() != 0) LogError(record, "Cannot open audio file " + path + "; the clip's audio is silent.");
    return true;
}

bool SetUpTransportStreamAudio(ClipRecord& record, const std::string& path) {
    std::vector<TsAudioTrack> tracks;
    std::vector<std::string> passedOver;
    std::string problem;
    if (!ListTsAudioTracks(path, &tracks, &problem, &passedOver)) {
        // A file that is not there plays silent, as raw audio does; one that is there and holds
        // no readable program cannot be the audio the descriptor means.
        if (problem.empty()) {
            LogError(record, "Cannot open audio file " + path + "; the clip's audio is silent.");
            record.audioSource = std::make_unique<CLPCMSource>();
            return true;
        }
        LogError(record, problem);
        return false;
    }
    for (const TsAudioTrack& track : tracks) *record.audioDescription += TrackLine(track, track.index == record.audioTrack);
    if (tracks.empty() && !passedOver.empty()) {
        // Sound of a kind this importer does not know is refused, not played as silence.
        std::string reasons;
        for (const std::string& reason : passedOver) reasons += (reasons.empty() ? "" : " ") + reason;
        LogError(record, "The transport stream " + path + " has no audio stream this importer reads. " + reasons);
        return false;
    }
    if (record.audioTrack < 0 || static_cast<std::size_t>(record.audioTrack) >= tracks.size()) {
        LogError(record, "\"track\" " + std::to_string(record.audioTrack) + " in section \"Audio\": the transport stream " +
                             path + " has " + std::to_string(tracks.size()) + " audio stream" +
                             (tracks.size() == 1 ? "" : "s") + (tracks.empty() ? "." : " (0 to " + std::to_string(tracks.size() - 1) + ")."));
        return false;
    }
    const TsAudioTrack& track = tracks[static_cast<std::size_t>(record.audioTrack)];
    LogLine(record, "Audio stream = " + std::to_string(track.index) + " (PID " + std::to_string(track.pid) + ", " +
                        track.codec + ")\n");
    if (!track.refusal.empty()) {
        LogError(record, "Audio stream " + std::to_string(track.index) + " of " + path + ": " + track.refusal);
        return false;
    }
    std::unique_ptr<CAudioSource> source;
    if (track.codec == "LPCM") {
        auto lpcm = std::make_unique<CLPCMSource>();
        lpcm->SelectPid(track.pid);
        source = std::move(lpcm);
    } else {
        auto compressed = std::make_unique<CCompressedAudioSource>();
        compressed->SelectPid(track.pid);
        source = std::move(compressed);
    }
    const std::uint32_t channels = record.channelCount > 0 ? static_cast<std::uint32_t>(record.channelCount) : 2;
    const std::uint32_t bits = record.bitDepth > 0 ? static_cast<std::uint32_t>(record.bitDepth) : 16;
    source->Open(path, static_cast<std::uint32_t>(std::max(record.sampleRate, 0)), channels, bits, true);
    if (source->Start() != 0) {
        const auto* compressed = dynamic_cast<const CCompressedAudioSource*>(source.get());
        LogError(record, "Audio stream " + std::to_string(track.index) + " of " + path + ": " +
                             (compressed && !compressed->Refusal().empty() ? compressed->Refusal() : "cannot be read."));
        return false;
    }
    // LPCM states its format in its packets: the first one is read now.
    source->Read(0, 1);
    WarnOfKeysThatDoNotFit(record, *source, track.codec);
    record.audioSource = std::move(source);
    return true;
}

bool SetUpAviAudio(ClipRecord& record, const std::string& path) {
    auto source = std::make_unique<CAviAudioSource>();
    source->Open(path, 0, 0, 0, false);
    if (source->Start() != 0) {
        // A file that is not there plays silent, as raw audio does; one that is there with
        // audio no source here reads is refused.
        if (!source->Refusal().empty()) {
            LogError(record, source->Refusal());
            return false;
        }
        LogError(record, "Cannot open audio file " + path + "; the clip's audio is silent.");
    } else {
        WarnOfKeysThatDoNotFit(record, *source, "the AVI file's PCM");
    }
    record.audioSource = std::move(source);
    return true;
}

}  // namespace

bool SetUpAudio(ClipRecord& record) {
    record.audioSource.reset();
    record.audioPresent = 0;
    record.audioDescription = std::make_unique<std::string>();
    if (record.audioPath[0] == 0) return true;

    const std::string path = Utf8(record.audioPath);
    const bool ready = record.audioContainer == kAudioTransportStream ? SetUpTransportStreamAudio(record, path)
                       : record.audioContainer == kAudioAvi       ? SetUpAviAudio(record, path)
                                                                   : SetUpRawAudio(record, path);
    if (!ready) return false;
    CAudioSource& source = *record.audioSource;
    if (source.SampleRate()) record.sampleRate = static_cast<std::int32_t>(source.SampleRate());
    if (source.ChannelCount()) record.channelCount = static_cast<std::int32_t>(source.ChannelCount());
    if (source.BitDepth()) record.bitDepth = static_cast<std::int32_t>(source.BitDepth());
    // Loudspeakers WAVE has no name for leave the layout unsaid.
    if (const std::vector<int> positions = source.ChannelPositions(); !positions.empty())
        record.audioDescription->insert(0, host::ChannelsLine(positions));
    LineUpWithVideo(record, source);
    record.audioPresent = 1;
    return true;
}

}  // namespace qivo
