#pragma once
// Tiny AVI files made byte by byte, for the tests of the code that walks them.
#include <cstdint>
#include <string>

namespace qivo_test::avi {

inline std::string Le32(std::uint32_t v) {
    return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}
inline std::string Le16(std::uint16_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }

// A chunk, padded to an even size unless the writer leaves padding out.
inline std::string Chunk(const std::string& id, const std::string& payload, bool pad = true) {
    return id + Le32(static_cast<std::uint32_t>(payload.size())) + payload + std::string(pad && payload.size() % 2, '\0');
}
inline std::string List(const std::string& type, const std::string& body) {
    return "LIST" + Le32(static_cast<std::uint32_t>(4 + body.size())) + type + body;
}
inline std::string Riff(const std::string& form, const std::string& body) {
    return "RIFF" + Le32(static_cast<std::uint32_t>(4 + body.size())) + form + body;
}
// A stream's header list: its type ("vids", "auds") and format.
inline std::string StreamList(const std::string& type, const std::string& format) {
    return List("strl", Chunk("strh", type + std::string(52, '\0')) + Chunk("strf", format));
}
// WAVEFORMATEX of PCM.
inline std::string PcmFormat(std::uint16_t channels, std::uint32_t rate, std::uint16_t bits, std::uint16_t tag = 1) {
    const std::uint16_t align = static_cast<std::uint16_t>(channels * ((bits + 7) / 8));
    return Le16(tag) + Le16(channels) + Le32(rate) + Le32(rate * align) + Le16(align) + Le16(bits);
}
// An AVI file of these streams' header lists and this movie data, and what follows it.
inline std::string File(const std::string& streams, const std::string& movie, const std::string& after = "") {
    return Riff("AVI ", List("hdrl", Chunk("avih", std::string(56, '\0')) + streams) + List("movi", movie)) + after;
}

}  // namespace qivo_test::avi
