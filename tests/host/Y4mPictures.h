#pragma once
// The pictures of a qivohost export in YUV4MPEG2: after the stream header, each picture follows
// its own "FRAME" line, all of one size.

#include <cstddef>
#include <string>
#include <vector>

namespace qivo_test {

inline std::vector<std::string> Y4mPictures(const std::string& y4m, std::size_t pictureBytes) {
    constexpr std::size_t kFrameLine = 6;  // "FRAME\n"
    std::vector<std::string> pictures;
    std::size_t pos = y4m.find('\n');
    while (pos != std::string::npos && pos + 1 + kFrameLine + pictureBytes <= y4m.size()) {
        pictures.push_back(y4m.substr(pos + 1 + kFrameLine, pictureBytes));
        pos += kFrameLine + pictureBytes;
    }
    return pictures;
}

}  // namespace qivo_test
