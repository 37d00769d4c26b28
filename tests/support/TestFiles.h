/*
 * Header-only helpers for tests: a temporary folder under /tmp that deletes itself, whole-file
 * write and read, UTF-16LE text with a byte-order mark, and a writer for a made-up raw 4:2:0 clip.
 */
#pragma once
// Scratch folders and files for the tests.

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace qivo_test {

class TempDir {
public:
    TempDir() {
        char name[] = "/tmp/qivo_importer_XXXXXX";
        // mkdtemp fills in the XXXXXX of `name` in place; if it fails, path_ stays empty and the
        // destructor deletes nothing.
        if (const char* made = ::mkdtemp(name)) path_ = made;
    }
    ~TempDir() {
        if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    // Creates a sub-folder (one level) and returns its path.
    std::string Folder(const std::string& name) const {
        // The result of mkdir is ignored, so a folder that already exists simply gets its path
        // returned.
        const std::string folder = File(name);
        ::mkdir(folder.c_str(), 0755);
        return folder;
    }

private:
    std::string path_;
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline std::string Utf16LeWithBom(const std::u16string& text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        // Writes each UTF-16 unit low byte first: U+00E9 gives E9 00. Surrogate pairs pass through
        // as two units.
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

// A raw planar 4:2:0 clip of the given number of frames, each frame filled with its number.
inline void WriteRawClip(const std::string& path, int width, int height, int frames, int extraBytes = 0) {
    // A full luma plane plus two quarter-size chroma planes; a 4x2 clip has 8 + 2 + 2 = 12 bytes
    // per frame.
    const std::size_t frameSize = static_cast<std::size_t>(width) * height * 3 / 2;
    std::string bytes;
    // The frame number is cast to char, so frame 256 is filled with 0 again.
    for (int f = 0; f < frames; ++f) bytes.append(frameSize, static_cast<char>(f));
    // extraBytes of 0x7F after the last frame leave a part of a frame at the end of the file.
    bytes.append(static_cast<std::size_t>(extraBytes), '\x7F');
    WriteFile(path, bytes);
}

}  // namespace qivo_test
