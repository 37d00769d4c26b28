#pragma once
// The transport streams the audio tests read, made by ffmpeg on first use (by any number of test
// processes at once), and the references ffmpeg decodes from them.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace audio_test {

inline std::string Media(const std::string& name) {
    static const std::string dir = [] {
        const std::string command =
            std::string("bash '") + QIVO_AUDIO_FIXTURE_SCRIPT + "' '" + QIVO_AUDIO_MEDIA_DIR + "'";
        if (std::system(command.c_str()) != 0) throw std::runtime_error("cannot make the audio media: " + command);
        return std::string(QIVO_AUDIO_MEDIA_DIR);
    }();
    return dir + "/" + name;
}

inline std::vector<char> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<char>{std::istreambuf_iterator<char>(in), {}};
}

// A reference file of 4-byte samples, as their bits: 32-bit integers or floats.
inline std::vector<std::uint32_t> Words(const std::string& name) {
    const std::vector<char> bytes = FileBytes(Media(name));
    std::vector<std::uint32_t> words(bytes.size() / 4);
    std::memcpy(words.data(), bytes.data(), words.size() * 4);
    return words;
}

}  // namespace audio_test
