#pragma once
// The audio tracks of a transport stream's program, for the user to choose from: every stream
// the program map table names that is audio this importer reads, with what its first frame says.

#include <cstdint>
#include <string>
#include <vector>

namespace qivo {

struct TsAudioTrack {
    // 0-based among the program's audio streams, in the table's order.
    int index = 0;
    std::uint16_t pid = 0;
    std::uint8_t streamType = 0;
    // "AC-3", "MP2", "AAC", "LPCM", ...
    std::string codec;
    // From the stream's first frame; 0 when it has none that decodes.
    std::uint32_t sampleRate = 0;
    std::uint32_t channelCount = 0;
    // ISO 639 code from the stream's language descriptor; empty when it has none.
    std::string language;
    // Why the track cannot be played; empty when it can.
    std::string refusal;
};

// Lists the audio tracks of the file's program, reading no more than the first few MiB of the
// file for each. False when the file cannot be read as a transport stream: error says why, and
// is empty when the file cannot be opened at all (it is not there). passedOver, when given,
// gets why each other stream of the program that is not video is no track (a stream of a type
// this importer does not know may be sound it cannot read).
bool ListTsAudioTracks(const std::string& path, std::vector<TsAudioTrack>* tracks, std::string* error,
                       std::vector<std::string>* passedOver = nullptr);

}  // namespace qivo
