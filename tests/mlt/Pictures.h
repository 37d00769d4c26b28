#pragma once
// Pictures as bytes, planar 4:2:0 (Y, then U, then V, rows without gaps): read from a YUV4MPEG2
// stream, taken from a decoder's output or a raw clip, and compared by their MD5.
#include <string>
#include <vector>

namespace qivo_mlt_test {

struct Pictures {
    int width = 0, height = 0;
    std::vector<std::string> frames;
};

// The pictures of a YUV4MPEG2 stream of 4:2:0 pictures; a damaged stream fails the test.
Pictures ReadY4m(const std::string& bytes);
// ffmpeg's decode of the media, every picture once whatever its time stamp says.
Pictures DecodedPictures(const std::string& media, int width, int height);
// A raw clip cut into its pictures.
Pictures RawPictures(const std::string& media, int width, int height);

// What MLT's avformat consumer writes for a picture it was handed in planar 4:2:0. It finds the
// planes of MLT's buffer with MLT's own arithmetic, which in Debian's MLT 7.12 puts V at
// U + width/2 + height/2 rather than after all of U: Y and U come out as they were, V is read
// from there. Where MLT puts V after U, this is the picture itself.
std::string AsMeltWrites(const std::string& picture, int width, int height);

std::vector<std::string> Md5s(const std::vector<std::string>& pictures);

}  // namespace qivo_mlt_test
