#pragma once
// The text of a clip descriptor for sniffed media: only keys the importer reads, with a comment
// header saying what was found. Drawn twice: once to open the media for a first look, and once
// more with what that open learnt (rate, field order, picture count).

#include <cstdint>
#include <string>

#include "probe/MediaSniffer.h"

namespace qivo {

// What opening the first draft told about the clip.
struct ProbedPicture {
    std::int32_t width = 0, height = 0;
    std::int32_t rateNumerator = 0, rateDenominator = 0;
    // Whether the stream states its rate; when not, the draft's assumed rate was used.
    bool rateStated = true;
    // "TFF", "BFF" or "progressive".
    std::string fieldType;
    std::int64_t frames = 0;
    // The media file's size when the pictures were counted; -1 when unknown.
    std::int64_t mediaSize = -1;
};

class DescriptorDraft {
public:
    // The rate assumed for a stream that states none, in a container that states none either:
    // the user is asked to set the right one.
    static constexpr char kAssumedRate[] = "25";

    // The names as the descriptor will hold them (relative to its folder, or absolute); the
    // dependent one is empty unless the stereo pair's second view is a file of its own.
    DescriptorDraft(const SniffedMedia& media, std::string videoName, std::string dependentName)
        : media_(media), videoName_(std::move(videoName)), dependentName_(std::move(dependentName)) {}

    // The descriptor that opens the media to learn the rest; with assumeRate, a rate for a
    // stream that states none. The log goes to logName.
    std::string FirstLook(const std::string& logName, bool assumeRate) const;
    // The descriptor that imports the media, with what the first look learnt; `source` names
    // the media in the comment header.
    std::string Final(const ProbedPicture& picture, const std::string& source) const;

private:
    // The rate for a stream that states none: the container's, or the assumed one.
    std::string RateWithoutStream() const;
    void VideoKeys(std::string& text) const;
    void AudioSection(std::string& text) const;
    std::string AudioComments() const;

    const SniffedMedia& media_;
    std::string videoName_;
    std::string dependentName_;
};

}  // namespace qivo
