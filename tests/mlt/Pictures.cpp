/*
 * Turns YUV4MPEG2 files, ffmpeg's raw yuv420p decode and raw clip files into lists of equal-sized
 * planar 4:2:0 pictures, and hashes them for comparison. PictureSize sets every picture at
 * width*height*3/2 bytes, and Cut and ReadY4m slice byte strings by that size. DecodedPictures
 * checks its slicing against ffmpeg's per-frame MD5s, and AsMeltWrites reshapes an expected
 * picture the way melt's output holds it.
 */
#include "Pictures.h"

#include <framework/mlt.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "tests/support/TestFiles.h"
#include "tests/support/FfmpegReference.h"

namespace qivo_mlt_test {
namespace {

// A full Y plane plus two quarter-size chroma planes: 320x240 gives 76800 + 2*19200 = 115200
// bytes.
std::size_t PictureSize(int width, int height) { return static_cast<std::size_t>(width) * height * 3 / 2; }

std::vector<std::string> Cut(const std::string& bytes, std::size_t size) {
    std::vector<std::string> frames;
    // Only whole pictures are kept; leftover bytes at the end are dropped and reported by the
    // check below.
    for (std::size_t pos = 0; pos + size <= bytes.size(); pos += size) frames.push_back(bytes.substr(pos, size));
    EXPECT_EQ(bytes.size() % size, 0u) << "a part picture at the end";
    return frames;
}

}  // namespace

Pictures ReadY4m(const std::string& bytes) {
    Pictures pictures;
    const auto headerEnd = bytes.find('\n');
    if (bytes.rfind("YUV4MPEG2 ", 0) != 0 || headerEnd == std::string::npos) {
        ADD_FAILURE() << "not a YUV4MPEG2 stream: " << bytes.substr(0, 40);
        return pictures;
    }
    const std::string header = bytes.substr(0, headerEnd);
    // Width and height come from the W and H tags on the stream header line; no other tag is read,
    // so every picture is taken as 4:2:0.
    std::sscanf(std::strstr(header.c_str(), " W"), " W%d", &pictures.width);
    std::sscanf(std::strstr(header.c_str(), " H"), " H%d", &pictures.height);
    const std::size_t size = PictureSize(pictures.width, pictures.height);
    std::size_t pos = headerEnd + 1;
    while (pos < bytes.size()) {
        // A frame header may carry parameters of its own up to its line end.
        const auto lineEnd = bytes.find('\n', pos);
        // Each frame must start with FRAME, have a line end, and leave a full picture after it; at
        // 320x240 a frame takes its header line plus 115200 bytes.
        if (bytes.compare(pos, 5, "FRAME") != 0 || lineEnd == std::string::npos || lineEnd + 1 + size > bytes.size()) {
            ADD_FAILURE() << "damaged frame " << pictures.frames.size() << " at byte " << pos;
            break;
        }
        pictures.frames.push_back(bytes.substr(lineEnd + 1, size));
        pos = lineEnd + 1 + size;
    }
    return pictures;
}

Pictures DecodedPictures(const std::string& media, int width, int height) {
    const std::vector<std::uint8_t> raw = qivo_test::FfmpegReference::RawVideo(media, "yuv420p");
    Pictures pictures{width, height, Cut(std::string(raw.begin(), raw.end()), PictureSize(width, height))};
    // The raw decode keeps to the time stamps; the oracle decodes every picture once.
    EXPECT_EQ(Md5s(pictures.frames), qivo_test::FfmpegReference::FrameMd5(media, "yuv420p")) << media;
    return pictures;
}

Pictures RawPictures(const std::string& media, int width, int height) {
    return {width, height, Cut(qivo_test::ReadFile(media), PictureSize(width, height))};
}

std::string AsMeltWrites(const std::string& picture, int width, int height) {
    std::uint8_t* planes[4] = {};
    int strides[4] = {};
    auto* base = reinterpret_cast<std::uint8_t*>(const_cast<char*>(picture.data()));
    mlt_image_format_planes(mlt_image_yuv420p, width, height, base, planes, strides);
    const std::size_t luma = static_cast<std::size_t>(width) * height;
    const std::size_t chroma = luma / 4;
    const auto v = static_cast<std::size_t>(planes[2] - base);
    // For 320x240, luma is 76800 and chroma 19200, so Y and U are the first 96000 bytes and the
    // last 19200 are read from offset v.
    return picture.substr(0, luma + chroma) + picture.substr(v, chroma);
}

// One MD5 hex string per picture, in order, so a mismatch in a vector comparison names the
// picture's index.
std::vector<std::string> Md5s(const std::vector<std::string>& pictures) {
    std::vector<std::string> md5s;
    for (const std::string& picture : pictures) {
        md5s.push_back(qivo_test::Md5Hex(reinterpret_cast<const std::uint8_t*>(picture.data()), picture.size()));
    }
    return md5s;
}

}  // namespace qivo_mlt_test
