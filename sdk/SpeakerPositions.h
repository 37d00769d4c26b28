#pragma once
// The loudspeaker positions of audio channels, by the names the clip's description uses for
// them ("Channels: FL FR FC LFE SL SR"), in the order of the WAVE channel mask's bits: bit i is
// the position kSpeakerNames[i]. A channel layout is the list of positions of the channels in
// the order the plug-in delivers them.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

inline constexpr std::array<std::string_view, 18> kSpeakerNames = {
    "FL", "FR", "FC", "LFE", "BL", "BR", "FLC", "FRC", "BC", "SL", "SR", "TC", "TFL", "TFC", "TFR", "TBL", "TBC", "TBR"};

// The description's line for a layout of mask bits, e.g. "Channels: FL FR FC LFE SL SR\n".
inline std::string ChannelsLine(const std::vector<int>& positions) {
    std::string line = "Channels:";
    for (int bit : positions) {
        if (bit < 0 || static_cast<std::size_t>(bit) >= kSpeakerNames.size()) return {};
        line += ' ';
        line += kSpeakerNames[static_cast<std::size_t>(bit)];
    }
    return line + "\n";
}

// The layout a description states, or nothing when it states none, names an unknown position
// or one position twice.
inline std::optional<std::vector<int>> ChannelsOf(const std::string& description) {
    const std::string_view key = "Channels:";
    const auto at = description.find(key);
    if (at == std::string::npos || (at != 0 && description[at - 1] != '\n')) return std::nullopt;
    const auto end = description.find('\n', at);
    std::string_view names(description.data() + at + key.size(),
                           (end == std::string::npos ? description.size() : end) - at - key.size());
    std::vector<int> positions;
    std::uint32_t seen = 0;
    while (!names.empty()) {
        const auto start = names.find_first_not_of(' ');
        if (start == std::string_view::npos) break;
        names.remove_prefix(start);
        const std::string_view name = names.substr(0, names.find(' '));
        names.remove_prefix(name.size());
        int bit = -1;
        for (std::size_t i = 0; i < kSpeakerNames.size(); ++i)
            if (kSpeakerNames[i] == name) bit = static_cast<int>(i);
        if (bit < 0 || (seen & (1u << bit))) return std::nullopt;
        seen |= 1u << bit;
        positions.push_back(bit);
    }
    if (positions.empty()) return std::nullopt;
    return positions;
}

}  // namespace host
