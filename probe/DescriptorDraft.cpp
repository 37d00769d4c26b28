/*
 * Builds clip-descriptor text as key=value lines under [Video] and [Audio] headers, with ';'
 * comment lines. FirstLook and Final both use VideoKeys and AudioSection, so both drafts name the
 * same files and pick the same audio track. Final puts every comment before [Video] and then adds
 * the frame_rate, field_type and num_frames keys. FirstLook writes only what is needed to open the
 * media: an optional rate and the log file.
 */
#include "probe/DescriptorDraft.h"

#include <numeric>

#include "common/DescriptorKeys.h"

namespace qivo {
namespace {

std::string Line(const std::string& key, const std::string& value) { return key + "=" + value + "\n"; }

// Writes the numerator alone when the denominator is 1; otherwise num/den, unreduced. For example,
// 25/1 gives "25" and 30000/1001 gives "30000/1001".
std::string Rate(const ProbedPicture& picture) {
    std::string rate = std::to_string(picture.rateNumerator);
    if (picture.rateDenominator != 1) rate += "/" + std::to_string(picture.rateDenominator);
    return rate;
}

// Only used in the comment line. Anything other than TFF or BFF, including empty, reads as
// progressive, while the field_type key still holds the raw value.
std::string FieldOrderText(const std::string& fieldType) {
    if (fieldType == "TFF") return "top field first";
    if (fieldType == "BFF") return "bottom field first";
    return "progressive";
}

}  // namespace

std::string DescriptorDraft::RateWithoutStream() const {
    // A zero in either value falls back to the assumed rate, which also keeps gcd(0,0)=0 out of
    // the division.
    if (media_.containerRate == 0 || media_.containerScale == 0) return kAssumedRate;
    const std::uint32_t common = std::gcd(media_.containerRate, media_.containerScale);
    // For example, rate 50 and scale 2 have gcd 2 and give "25"; 30000 and 1001 have gcd 1 and
    // give "30000/1001".
    const std::uint32_t num = media_.containerRate / common, den = media_.containerScale / common;
    return std::to_string(num) + (den == 1 ? "" : "/" + std::to_string(den));
}

void DescriptorDraft::VideoKeys(std::string& text) const {
    text += "[Video]\n";
    text += Line("filename", videoName_);
    if (!dependentName_.empty()) text += Line("filename_dep", dependentName_);
    text += Line("codec", media_.codec);
    if (!media_.container.empty()) text += Line("container", media_.container);
}

// Only comment lines. For example, a track might read "; 2: <codec>, 48000 Hz, 2 channels (PID
// 257)". A zero rate or channel count and an empty language are left out.
std::string DescriptorDraft::AudioComments() const {
    std::string text;
    if (!media_.audioTracks.empty()) {
        text += "; Audio tracks of the program (\"track\" in section Audio picks one):\n";
        for (const TsAudioTrack& track : media_.audioTracks) {
            text += ";   " + std::to_string(track.index) + ": " + track.codec;
            if (track.sampleRate) text += ", " + std::to_string(track.sampleRate) + " Hz";
            if (track.channelCount) text += ", " + std::to_string(track.channelCount) + " channels";
            if (!track.language.empty()) text += ", " + track.language;
            text += " (PID " + std::to_string(track.pid) + ")";
            if (!track.refusal.empty()) text += ": cannot be played: " + track.refusal;
            text += "\n";
        }
    }
    for (const std::string& other : media_.passedOver) text += "; Not read: " + other + "\n";
    if (media_.aviAudio) {
        text += "; Sound: PCM, " + std::to_string(media_.aviSampleRate) + " Hz, " +
                std::to_string(media_.aviChannels) + " channels\n";
    }
    return text;
}

void DescriptorDraft::AudioSection(std::string& text) const {
    // Sound in an AVI file comes from the video file itself, with no track key. It is chosen ahead
    // of any program tracks.
    if (media_.aviAudio) {
        text += "[Audio]\n" + Line("filename", videoName_) + Line("container", "AVI");
        return;
    }
    // The first track that plays; a program whose sound plays nowhere gets no audio section,
    // which would refuse the whole clip.
    for (const TsAudioTrack& track : media_.audioTracks) {
        // Refused tracks are skipped; only the first playable track gets a section.
        if (!track.refusal.empty()) continue;
        text += "[Audio]\n" + Line("filename", videoName_) + Line("container", media_.container) +
                Line("track", std::to_string(track.index));
        return;
    }
}

std::string DescriptorDraft::FirstLook(const std::string& logName, bool assumeRate) const {
    std::string text;
    VideoKeys(text);
    // Without assumeRate, no frame_rate key is written, and the open reads the stream's own rate.
    if (assumeRate) text += Line("frame_rate", RateWithoutStream());
    text += Line("log_file", logName);
    AudioSection(text);
    return text;
}

std::string DescriptorDraft::Final(const ProbedPicture& picture, const std::string& source) const {
    std::string text = "; Clip descriptor written by qivohost probe from " + source + "\n";
    text += "; Found: " + media_.summary + "\n";
    text += "; Pictures: " + std::to_string(picture.frames) + " of " + std::to_string(picture.width) + "x" +
            std::to_string(picture.height) + ", " + FieldOrderText(picture.fieldType);
    text += picture.rateStated ? ", " + Rate(picture) + " per second as the stream states\n" : "\n";
    text += AudioComments();
    VideoKeys(text);
    // The comment names the same source that RateWithoutStream picks below: the AVI header's rate
    // when it has one, or the assumed rate.
    if (!picture.rateStated && media_.containerRate != 0) {
        text += "; The stream states no frame rate; the AVI file's header states this one.\n";
    } else if (!picture.rateStated) {
        text += "; The stream states no frame rate: " + std::string(kAssumedRate) +
                " per second is assumed. Set the clip's own here.\n";
    }
    text += Line("frame_rate", picture.rateStated ? Rate(picture) : RateWithoutStream());
    text += Line("field_type", picture.fieldType);
    text += Line("num_frames", std::to_string(picture.frames));
    // Written only when the size was known as the pictures were counted (mediaSize is not -1).
    if (picture.mediaSize >= 0) text += Line(kCountedSizeKey, std::to_string(picture.mediaSize));
    AudioSection(text);
    return text;
}

}  // namespace qivo
