#pragma once
// Paths of the standard library from and to the UTF-8 the system works in. A narrow string
// given to std::filesystem::path is read in the ANSI code page on Windows, which loses every
// character outside it; char8_t text is UTF-8 on every system.

#include <filesystem>
#include <string>

namespace platform {

inline std::filesystem::path PathFromUtf8(const std::string& text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string Utf8FromPath(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace platform
