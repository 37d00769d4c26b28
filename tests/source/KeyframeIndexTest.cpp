// The keyframe index, built without decoding, against decoding: a decoder started at each
// point's place in the file delivers first the picture that decoding from the start (and ffmpeg)
// gives the point's number, on IDR and recovery-point H.264 and on MPEG-2 with open GOPs (whose
// leading B pictures a start there leaves out) and closed GOPs, in transport and elementary
// streams. Packets lost from a transport stream leave the points after them unproven.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/CEnvFile.h"
#include "common/MediaRuntime.h"
#include "input/KeyframeIndexer.h"
#include "pipeline/CDecodingIterator.h"
#include "tests/support/FfmpegReference.h"
#include "tests/support/GeneratedMedia.h"
#include "writers/CSmplYUVMemWriter.h"

namespace {

std::string Media(const std::string& name) {
    return qivo_test::GeneratedMedia(QIVO_SEEK_FIXTURE_SCRIPT, std::string(QIVO_BIN_DIR) + "/../media/seek", name);
}

// The first picture a decoder started at `start` delivers, as an MD5 digest; "none" when it
// delivers none.
std::string FirstPictureFrom(const std::string& file, std::uint32_t codec, bool transportStream,
                             const qivo::StreamStart& start) {
    qivo::CEnvFile env;
    const qivo::EnvironmentSource environment = [&env]() -> qivo::CEnvironment* { return &env; };
    qivo::SourceSettings settings;
    settings.codec = codec;
    settings.isTransportStream = transportStream;
    settings.inputFiles = {file};
    settings.outputFourCC = MFX_FOURCC_YV12;
    settings.decoderThreads = 1;
    qivo::FrameRecord record;
    qivo::CSmplYUVMemWriter writer(environment, settings.viewCount, record, settings.writerFlags);
    qivo::CDecodingIterator iterator(environment, writer);
    iterator.StartInside(start);
    if (iterator.Initialize(&settings) < MFX_ERR_NONE || iterator.DecodeNextFrame() < MFX_ERR_NONE ||
        !record.IsReady())
        return "none";
    const std::size_t bytes = std::size_t{record.width} * record.height * 3 / 2;
    iterator.Close();
    return qivo_test::Md5Hex(record.data.data(), bytes);
}

struct IndexCase {
    const char* name;
    const char* file;
    std::uint32_t codec;
    bool transportStream;
    std::size_t fewestPoints;
};

const IndexCase kCases[] = {
    {"H264IdrTransportStream", "h264_pyramid.ts", MFX_CODEC_AVC, true, 5},
    {"H264RecoveryPointsTransportStream", "h264_open_gop.ts", MFX_CODEC_AVC, true, 10},
    {"H264IdrElementary", "h264_pyramid.264", MFX_CODEC_AVC, false, 5},
    {"H264RecoveryPointsElementary", "h264_open_gop.264", MFX_CODEC_AVC, false, 10},
    {"Mpeg2ClosedGopsTransportStream", "mpeg2_closed.ts", MFX_CODEC_MPEG2, true, 10},
    {"Mpeg2OpenGopsTransportStream", "mpeg2_open.ts", MFX_CODEC_MPEG2, true, 10},
    {"Mpeg2OpenGopsElementary", "mpeg2_open.m2v", MFX_CODEC_MPEG2, false, 10},
};

class KeyframeIndexTest : public ::testing::TestWithParam<IndexCase> {
protected:
    qivo::MediaRuntime runtime;
};

TEST_P(KeyframeIndexTest, EveryPointStartsAtThePictureOfItsNumber) {
    const IndexCase& c = GetParam();
    const std::string file = Media(c.file);
    qivo::KeyframeIndex index;
    std::string error;
    ASSERT_TRUE(qivo::KeyframeIndexer::Build(file, c.codec, c.transportStream, &index, &error)) << error;
    const std::vector<std::string> reference = qivo_test::FfmpegReference::FrameMd5(file, "yuv420p");
    EXPECT_EQ(index.pictures, static_cast<std::int64_t>(reference.size()));
    ASSERT_GE(index.points.size(), c.fewestPoints);
    EXPECT_EQ(index.points.front().picture, 0);
    std::int32_t previous = -1;
    for (const qivo::KeyframePoint& point : index.points) {
        SCOPED_TRACE("point at byte " + std::to_string(point.filePosition) + ", picture " + std::to_string(point.picture));
        EXPECT_TRUE(point.proven);
        EXPECT_GT(point.picture, previous);
        previous = point.picture;
        ASSERT_LT(static_cast<std::size_t>(point.picture), reference.size());
        if (c.transportStream) {
            EXPECT_EQ(point.filePosition % index.packetSize, 0u);
        }
        const qivo::StreamStart start{point.filePosition, index.pid, index.packetSize};
        EXPECT_EQ(FirstPictureFrom(file, c.codec, c.transportStream, start),
                  reference[static_cast<std::size_t>(point.picture)]);
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, KeyframeIndexTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<IndexCase>& info) { return std::string(info.param.name); });

// Video packets lost in the middle: the points before the loss are proven and right, the ones
// after it are not trusted on the syntax alone (the count no longer matches the stamps).
TEST(KeyframeIndexDamage, PointsAfterLostPacketsAreUnproven) {
    qivo::MediaRuntime runtime;
    const std::string file = Media("lost_packets.ts");
    qivo::KeyframeIndex index;
    std::string error;
    ASSERT_TRUE(qivo::KeyframeIndexer::Build(file, MFX_CODEC_AVC, true, &index, &error)) << error;
    ASSERT_GE(index.points.size(), 5u);
    EXPECT_TRUE(index.points.front().proven);
    EXPECT_FALSE(index.points.back().proven);
    const std::vector<std::string> reference = qivo_test::FfmpegReference::FrameMd5(file, "yuv420p");
    for (const qivo::KeyframePoint& point : index.points) {
        if (!point.proven) continue;
        const qivo::StreamStart start{point.filePosition, index.pid, index.packetSize};
        EXPECT_EQ(FirstPictureFrom(file, MFX_CODEC_AVC, true, start), reference[static_cast<std::size_t>(point.picture)])
            << "point at picture " << point.picture;
    }
}

}  // namespace
