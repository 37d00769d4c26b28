/*
 * Gives the profile file tests a scratch folder that removes itself, UTF-8 path conversions,
 * whole-file byte reads and writes, and a builder for UTF-16LE text with its byte order mark.
 */
#pragma once
// Scratch folders and file bytes for the profile file tests.

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

// Names are UTF-8 here, whatever the system's narrow names are.
inline std::filesystem::path Utf8Path(const std::string& name) {
    // Copying the bytes into a u8string makes the path read them as UTF-8, not in the narrow
    // system encoding.
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

inline std::string Utf8Name(const std::filesystem::path& path) {
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
}

class TempDir {
public:
    TempDir() : path_(std::filesystem::temp_directory_path() /
                      ("qivo_profile_" + std::to_string(std::random_device()()))) {
        std::filesystem::create_directory(path_);
    }
    ~TempDir() {
        std::error_code ignored;
        // The error_code overload keeps the destructor from throwing if removal fails.
        std::filesystem::remove_all(path_, ignored);
    }
    // Copying is deleted so that only one object ever removes the folder.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string File(const std::string& name) const { return Utf8Name(path_ / Utf8Path(name)); }
    // Counts only top-level entries, so a test can check that no temporary file was left beside
    // its own.
    int Entries() const {
        int n = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(path_)) ++n;
        return n;
    }

private:
    std::filesystem::path path_;
};

inline void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(Utf8Path(path), std::ios::binary) << bytes;
}

inline std::string Read(const std::string& path) {
    std::ifstream in(Utf8Path(path), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// After the FF FE mark each unit goes low byte first, so U+00E9 becomes E9 00.
inline std::string Utf16Le(const std::u16string& text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}
