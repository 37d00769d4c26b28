#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "tests/mvc_clips/DependentViewExtractor.h"
#include "tests/mvc_clips/MvcMedia.h"
#include "tests/support/FfmpegReference.h"

namespace qivo::mvc {
namespace {

using qivo_test::FfmpegReference;

constexpr std::size_t kPictures = 24;
constexpr std::int64_t kFrameTicks = 3600;  // 25 frames a second on the 90 kHz clock

const std::vector<std::string>& Decoded(const std::string& source) {
    static std::map<std::string, std::vector<std::string>> cache;
    auto it = cache.find(source);
    if (it == cache.end()) it = cache.emplace(source, FfmpegReference::FrameMd5(test::MediaPath(source), "yuv420p")).first;
    return it->second;
}

// The oracle itself: both encodes decode to all their pictures, and no picture of one view
// equals the other view's picture, so a swapped or repeated view cannot pass unseen.
TEST(Encodes, DecodeToDifferentPicturesInEveryView) {
    const auto& left = Decoded("left.264");
    const auto& right = Decoded("right.264");
    ASSERT_EQ(left.size(), kPictures);
    ASSERT_EQ(right.size(), kPictures);
    for (std::size_t i = 0; i < kPictures; ++i) EXPECT_NE(left[i], right[i]) << i;
}

class BaseView : public ::testing::TestWithParam<const char*> {};

// A decoder of plain H.264 passes over the dependent view's units (subset SPS, the delimiter 24,
// slice extensions, prefix units) and gives the left encode's pictures.
TEST_P(BaseView, DecodesAsTheLeftEncode) {
    EXPECT_EQ(FfmpegReference::FrameMd5(test::MediaPath(GetParam()), "yuv420p"), Decoded("left.264"));
}

INSTANTIATE_TEST_SUITE_P(Builder, BaseView,
                         ::testing::Values("combined.264", "base.264", "base.ts", "base.m2ts", "prefix/combined.264",
                                           "prefix/base.264"),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                             return name;
                         });

class DependentView : public ::testing::TestWithParam<const char*> {};

// Undoing the rewrite (subset SPS to SPS, slice extensions to slices) gives a stream that decodes
// to the right encode's pictures: the rewrite lost nothing.
TEST_P(DependentView, ExtractedDecodesAsTheRightEncode) {
    Bytes extracted = DependentViewExtractor::Extract(test::ReadFile(test::MediaPath(GetParam())));
    ASSERT_FALSE(extracted.empty());
    const std::string path = test::TempDir("dependent") + "/extracted.264";
    test::WriteFile(path, extracted);
    EXPECT_EQ(FfmpegReference::FrameMd5(path, "yuv420p"), Decoded("right.264"));
}

INSTANTIATE_TEST_SUITE_P(Builder, DependentView,
                         ::testing::Values("combined.264", "dependent.264", "prefix/combined.264"),
                         [](const auto& info) {
                             std::string name = info.param;
                             std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                             return name;
                         });

std::vector<std::vector<std::string>> Csv(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty()) continue;
        std::vector<std::string> fields;
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, ',');) fields.push_back(cell);
        rows.push_back(fields);
    }
    return rows;
}

struct TsCase {
    const char* file;
    const char* codecTag;
};

class TransportStream : public ::testing::TestWithParam<TsCase> {};

// ffprobe finds one program of one H.264 stream of the stream type in each file.
TEST_P(TransportStream, ShowsItsStreamTypeToFfprobe) {
    auto rows = Csv(test::Run("ffprobe -v quiet -show_entries program=program_id:program_stream=codec_name,codec_tag "
                              "-of csv=p=0 '" + test::MediaPath(GetParam().file) + "'"));
    EXPECT_EQ(rows, (std::vector<std::vector<std::string>>{{"1", "h264", GetParam().codecTag}}));
}

INSTANTIATE_TEST_SUITE_P(Builder, TransportStream,
                         ::testing::Values(TsCase{"base.ts", "0x001b"}, TsCase{"dependent.ts", "0x0020"},
                                           TsCase{"base.m2ts", "0x001b"}, TsCase{"dependent.m2ts", "0x0020"}),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

class BaseViewTimes : public ::testing::TestWithParam<const char*> {};

// Decoding times a frame apart, every picture shown no earlier than it is decoded, random access
// flags on the IDR pictures, and the decoder's pictures in output order one frame apart: the
// presentation times follow the pictures' real order.
TEST_P(BaseViewTimes, FollowDecodingAndPictureOrder) {
    const std::string path = test::MediaPath(GetParam());
    auto packets = Csv(test::Run("ffprobe -v quiet -show_entries packet=pts,dts,flags -of csv=p=0 '" + path + "'"));
    ASSERT_EQ(packets.size(), kPictures);
    for (std::size_t i = 0; i < packets.size(); ++i) {
        ASSERT_GE(packets[i].size(), 3u);
        std::int64_t pts = std::stoll(packets[i][0]), dts = std::stoll(packets[i][1]);
        EXPECT_EQ(dts, std::stoll(packets[0][1]) + static_cast<std::int64_t>(i) * kFrameTicks) << i;
        EXPECT_GE(pts, dts) << i;
        EXPECT_EQ(packets[i][2][0] == 'K', i % 12 == 0) << i;
    }
    auto frames = Csv(test::Run("ffprobe -v quiet -show_entries frame=pts -of csv=p=0 '" + path + "'"));
    ASSERT_EQ(frames.size(), kPictures);
    for (std::size_t i = 0; i < frames.size(); ++i)
        EXPECT_EQ(std::stoll(frames[i][0]), std::stoll(frames[0][0]) + static_cast<std::int64_t>(i) * kFrameTicks) << i;
}

INSTANTIATE_TEST_SUITE_P(Builder, BaseViewTimes, ::testing::Values("base.ts", "base.m2ts"),
                         [](const auto& info) { return std::string(info.param).replace(4, 1, "_"); });

}  // namespace
}  // namespace qivo::mvc
