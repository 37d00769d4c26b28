/*
 * Turns the ClipFacts gathered for a clip into either an indented text page or one JSON object.
 * Both walk the streams in order. The pixel format, its result and the description belong to the
 * clip as a whole, so the text repeats the pixel format on every stream with video and the JSON
 * repeats it in every stream object. The report holds only a reference to the facts, which must
 * outlive it.
 */
#include "host/InfoReport.h"

#include <cstdio>

#include "host/CodeText.h"
#include "sdk/HostSdk.h"

namespace host {
namespace {

// Field order codes 0 to 2 have names; any other value, including a field the plug-in never wrote,
// reads as unknown.
const char* FieldTypeText(std::int32_t fieldType) {
    switch (fieldType) {
        case 0: return "progressive";
        case 1: return "interlaced, top field first";
        case 2: return "interlaced, bottom field first";
        default: return "unknown field order";
    }
}

// A line longer than 511 characters is cut short by snprintf, which always terminates the buffer.
std::string Format(const char* format, auto... values) {
    char line[512];
    std::snprintf(line, sizeof line, format, values...);
    return line;
}

// The clip's pixel format and its four characters, or nothing when the plug-in offered none.
nlohmann::json PixelFormatJson(const ClipFacts& facts) {
    if (facts.pixelFormatResult != kResultSuccess) return nullptr;
    return PixelFormatText(facts.pixelFormat);
}

}  // namespace

std::string InfoReport::Text() const {
    std::string text = Format("streams: %zu\n", facts_.streams.size());
    for (std::size_t i = 0; i < facts_.streams.size(); ++i) {
        const StreamFacts& s = facts_.streams[i];
        // The label follows the index after one space; a stream without one shows just "stream
        // 0:".
        text += Format("stream %zu:%s\n", i, s.label ? (" " + *s.label).c_str() : "");
        if (s.hasVideo) {
            text += Format("  video: %dx%d, %d/%d frames per second, %d frames (duration %d), %s, pixel aspect %d:%d",
                           s.width, s.height, s.rateNumerator, s.rateDenominator, s.Frames(), s.duration,
                           FieldTypeText(s.fieldType), s.parNum, s.parDen);
            // On success this prints the four characters and the code in hex; any other result
            // prints the result instead of a code that may never have been written.
            text += facts_.pixelFormatResult == kResultSuccess
                        ? Format(", pixel format '%s' (0x%08x)\n", PixelFormatText(facts_.pixelFormat).c_str(),
                                 facts_.pixelFormat)
                        : Format(", no pixel format (%s)\n", ResultLine(facts_.pixelFormatResult).c_str());
        } else {
            text += "  video: none\n";
        }
        if (s.hasAudio) {
            text += Format("  audio: %g Hz, %d channels, %lld samples\n", static_cast<double>(s.sampleRate),
                           s.channels, static_cast<long long>(s.audioSamples));
        } else {
            text += "  audio: none\n";
        }
    }
    text += "description:\n";
    // A clip with no description gets "(none)" rather than an empty section.
    if (!facts_.description) return text + "  (none)\n";
    // Splits the description at newlines, indents each piece two spaces and drops empty pieces.
    // For example, "a\n\nb" gives "  a" and "  b" with the empty line skipped, and a trailing
    // newline adds nothing.
    std::size_t start = 0;
    while (start < facts_.description->size()) {
        std::size_t end = facts_.description->find('\n', start);
        if (end == std::string::npos) end = facts_.description->size();
        if (end > start) text += "  " + facts_.description->substr(start, end - start) + "\n";
        start = end + 1;
    }
    return text;
}

nlohmann::json InfoReport::Json() const {
    nlohmann::json streams = nlohmann::json::array();
    for (const StreamFacts& s : facts_.streams) {
        streams.push_back({
            {"result", s.result},
            {"hasVideo", s.hasVideo},
            {"width", s.width},
            {"height", s.height},
            {"rateNumerator", s.rateNumerator},
            {"rateDenominator", s.rateDenominator},
            {"duration", s.duration},
            {"frames", s.Frames()},
            {"fieldType", s.fieldType},
            {"parNum", s.parNum},
            {"parDen", s.parDen},
            {"pixelFormat", PixelFormatJson(facts_)},
            {"label", s.label ? nlohmann::json(*s.label) : nlohmann::json(nullptr)},
            {"hasAudio", s.hasAudio},
            {"sampleRate", s.sampleRate},
            {"channels", s.channels},
            {"audioSamples", s.audioSamples},
        });
    }
    nlohmann::json info = {
        {"streams", streams},
        {"frames", facts_.streams.empty() ? 0 : facts_.streams.front().Frames()},
        {"description", facts_.description ? nlohmann::json(*facts_.description) : nlohmann::json(nullptr)},
        {"result", facts_.streams.empty() ? 0 : facts_.streams.back().result},
        {"pixelFormat", PixelFormatJson(facts_)},
        {"pixelFormatCode", facts_.pixelFormat},
        {"frameSize", facts_.frameSizeResult == kResultSuccess
                          ? nlohmann::json{{"width", facts_.frameWidth}, {"height", facts_.frameHeight}}
                          : nlohmann::json(nullptr)},
    };
    return info;
}

}  // namespace host
