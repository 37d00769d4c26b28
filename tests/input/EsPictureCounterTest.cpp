// Counting the pictures of elementary streams without decoding them: every kind of stream against
// the number of pictures ffmpeg's decoder gives for it, read from the file and in pieces of
// awkward sizes; a hand-made MPEG-2 stream of field pictures, which ffmpeg cannot encode; and
// files that cannot be read.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "InputTestSupport.h"
#include "input/EsPictureCounter.h"
#include "tests/support/FfmpegReference.h"
#include "tests/support/GeneratedMedia.h"

namespace qivo {
namespace {

using test::Bytes;

std::string CountMedia(const std::string& name) {
    return qivo_test::GeneratedMedia(QIVO_ES_COUNT_FIXTURE_SCRIPT, QIVO_ES_COUNT_MEDIA_DIR, name);
}

std::string Sample(const std::string& name) { return std::string(QIVO_SAMPLES_DIR) + "/" + name; }

// The stereo tests' clips (tests/mvc_clips): the clip builder's two-view stream of two x264 encodes,
// one combined stream and the base view of the two-file form.
std::string StereoMedia(const std::string& name) {
    static const std::string folder = [] {
        const std::string dir = std::string(QIVO_BIN_DIR) + "/../media/mvc";
        const std::string command = std::string("bash '") + QIVO_MVC_FIXTURE_SCRIPT + "' '" + dir + "' '" +
                                    QIVO_BIN_DIR + "/mvc_clip_builder'";
        if (std::system(command.c_str()) != 0) throw std::runtime_error("cannot make the stereo media: " + command);
        return dir;
    }();
    return folder + "/" + name;
}

struct CountCase {
    const char* name;
    std::function<std::string()> path;
    mfxU32 codec;
    // JPEG images that are AVI1 fields: the pipeline weaves two into one picture.
    bool fieldPairs = false;
};

void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

// The oracle: the pictures ffmpeg decodes from the file, one line each of framemd5.
std::int64_t FfmpegPictures(const std::string& path, mfxU32 codec) {
    return static_cast<std::int64_t>(
        qivo_test::FfmpegReference::FrameMd5(path, codec == MFX_CODEC_JPEG ? "yuvj420p" : "yuv420p").size());
}

std::int64_t CountInPieces(const Bytes& stream, mfxU32 codec, std::size_t piece) {
    EsPictureCounter counter(codec);
    for (std::size_t at = 0; at < stream.size(); at += piece)
        counter.Take(stream.data() + at, std::min(piece, stream.size() - at));
    counter.Finish();
    return counter.Count();
}

class EsPictureCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(EsPictureCount, EqualsThePicturesTheDecoderGives) {
    const CountCase& c = GetParam();
    const std::string path = c.path();
    std::int64_t expected = FfmpegPictures(path, c.codec);
    if (c.fieldPairs) expected = (expected + 1) / 2;
    EXPECT_EQ(EsPictureCounter::CountFile(path, c.codec), expected);
    // Start codes, headers and markers split across the pieces in every way.
    const Bytes stream = test::ReadFile(path);
    for (std::size_t piece : {std::size_t{1}, std::size_t{5}, std::size_t{4099}})
        EXPECT_EQ(CountInPieces(stream, c.codec, piece), expected) << "pieces of " << piece;
}

INSTANTIATE_TEST_SUITE_P(
    Streams, EsPictureCount,
    ::testing::Values(
        CountCase{"H264Progressive", [] { return CountMedia("h264_progressive.264"); }, MFX_CODEC_AVC},
        CountCase{"H264FourSlicesEach", [] { return CountMedia("h264_slices.264"); }, MFX_CODEC_AVC},
        CountCase{"H264Mbaff", [] { return CountMedia("h264_mbaff.264"); }, MFX_CODEC_AVC},
        // Frame pictures and field pairs (a conformance stream).
        CountCase{"H264Paff", [] { return Sample("HCAFF1_HHI.264"); }, MFX_CODEC_AVC},
        CountCase{"H264BPyramid", [] { return CountMedia("h264_pyramid.264"); }, MFX_CODEC_AVC},
        CountCase{"H264StartingAtAnOpenGop", [] { return CountMedia("h264_open_gop.264"); }, MFX_CODEC_AVC},
        CountCase{"H264LastPictureCut", [] { return CountMedia("h264_truncated.264"); }, MFX_CODEC_AVC},
        // One stream holding both views: ffmpeg decodes its base view.
        CountCase{"MvcOneStreamConformance", [] { return Sample("MVCDS-4.264"); }, MFX_CODEC_AVC},
        CountCase{"MvcOneStream", [] { return StereoMedia("combined.264"); }, MFX_CODEC_AVC},
        CountCase{"MvcOneStreamWithPrefixUnits", [] { return StereoMedia("prefix/combined.264"); }, MFX_CODEC_AVC},
        CountCase{"MvcTwoFilesBaseView", [] { return StereoMedia("base.264"); }, MFX_CODEC_AVC},
        CountCase{"Mpeg2Progressive", [] { return CountMedia("mpeg2_progressive.m2v"); }, MFX_CODEC_MPEG2},
        CountCase{"Mpeg2InterlacedFrames", [] { return CountMedia("mpeg2_interlaced.m2v"); }, MFX_CODEC_MPEG2},
        CountCase{"Mpeg2StartingAtAnOpenGop", [] { return CountMedia("mpeg2_open_gop.m2v"); }, MFX_CODEC_MPEG2},
        CountCase{"Mpeg2StartingAtAPPicture", [] { return CountMedia("mpeg2_p_first.m2v"); }, MFX_CODEC_MPEG2},
        CountCase{"Mpeg2LastPictureCut", [] { return CountMedia("mpeg2_truncated.m2v"); }, MFX_CODEC_MPEG2},
        CountCase{"Vc1AdvancedProfile", [] { return Sample("vc1_ap_720p_from_wmv.vc1"); }, MFX_CODEC_VC1},
        CountCase{"Jpeg", [] { return CountMedia("jpeg.mjpeg"); }, MFX_CODEC_JPEG},
        CountCase{"JpegAvi1Fields", [] { return CountMedia("jpeg_avi1_fields.mjpeg"); }, MFX_CODEC_JPEG, true},
        CountCase{"JpegLastImageCut", [] { return CountMedia("jpeg_truncated.mjpeg"); }, MFX_CODEC_JPEG},
        CountCase{"EmptyFile", [] { return CountMedia("empty.264"); }, MFX_CODEC_AVC}),
    [](const ::testing::TestParamInfo<CountCase>& info) { return std::string(info.param.name); });

// MPEG-2 field pictures, which no encoder here writes: headers alone, each picture with one
// slice start code. libavcodec starts a frame at every other field picture.
TEST(EsPictureCounter, PairsMpeg2FieldPictures) {
    Bytes stream = {0, 0, 1, 0xB3, 0x14, 0x00, 0xF0, 0x13, 0xFF, 0xFF, 0xE0, 0x18,   // sequence header
                    0, 0, 1, 0xB8, 0x00, 0x08, 0x00, 0x40};                          // closed GOP
    // picture_coding_type in the picture header; picture_structure in the coding extension.
    const auto picture = [&stream](std::uint8_t type, std::uint8_t structure) {
        const Bytes units = {0, 0, 1, 0x00, 0x00, static_cast<std::uint8_t>(type << 3), 0xFF, 0xF8,
                             0, 0, 1, 0xB5, 0x8F, 0xFF, static_cast<std::uint8_t>(0xF0 | structure), 0x80,
                             0, 0, 1, 0x01, 0x12, 0x34, 0x56};
        stream.insert(stream.end(), units.begin(), units.end());
    };
    picture(1, 1);  // I top field, P bottom field: one frame
    picture(2, 2);
    picture(2, 3);  // a frame picture
    picture(3, 2);  // B bottom field first, then its top field
    picture(3, 1);
    picture(2, 1);  // a last field without its pair: libavcodec still gives the frame
    for (std::size_t piece : {std::size_t{1}, std::size_t{3}, stream.size()})
        EXPECT_EQ(CountInPieces(stream, MFX_CODEC_MPEG2, piece), 4) << "pieces of " << piece;
}

TEST(EsPictureCounter, AFileThatCannotBeReadIsAnErrorWithErrno) {
    errno = 0;
    EXPECT_EQ(EsPictureCounter::CountFile(test::TempPath("missing.264"), MFX_CODEC_AVC), -1);
    EXPECT_EQ(errno, ENOENT);
    // A folder opens, but cannot be read.
    const std::string folder = test::TempPath("");
    errno = 0;
    EXPECT_EQ(EsPictureCounter::CountFile(folder, MFX_CODEC_MPEG2), -1);
    EXPECT_EQ(errno, EISDIR);
}

}  // namespace
}  // namespace qivo
