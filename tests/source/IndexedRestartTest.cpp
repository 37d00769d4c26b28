// Restarts at the places the keyframe index gives, in clips of 3,000 pictures: the first request
// for any frame, at the end as at the start, starts a decoder within a GOP of it and serves
// ffmpeg's picture; the index is kept beside the clip, read at the next open, made again when the
// media has changed, and never trusted when its file is damaged.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "MonoClipSource.h"
#include "common/MediaRuntime.h"
#include "source/FrameSource.h"
#include "tests/support/FfmpegReference.h"
#include "tests/support/GeneratedMedia.h"
#include "tests/support/LogCapture.h"

namespace {

using qivo::FrameSource;
using qivo_test::LogCapture;

std::string Media(const std::string& name) {
    return qivo_test::GeneratedMedia(QIVO_SEEK_FIXTURE_SCRIPT, std::string(QIVO_BIN_DIR) + "/../media/seek", name);
}

struct LongClip {
    const char* name;
    const char* file;
    std::uint32_t codec;
    bool transportStream;
    std::int32_t gop;
};

const LongClip kClips[] = {
    {"H264OpenGopsOf50TransportStream", "long_h264.ts", MFX_CODEC_AVC, true, 50},
    {"Mpeg2OpenGopsOf12Elementary", "long_mpeg2.m2v", MFX_CODEC_MPEG2, false, 12},
};

struct Source {
    Source(const LongClip& c, const std::string& file, std::int32_t frames, const std::string& indexPath = "") {
        qivo_test::ConfigureMonoClip(source, file, c.codec, c.transportStream, frames, 1);
        source.settings.seek = qivo::SeekMode::kKeyframe;
        source.settings.keyframeIndexPath = indexPath;
        source.logFile = log.get();
    }
    std::string Picture(std::int32_t frame) { return qivo_test::ServedPicture(source, frame); }
    LogCapture log;
    FrameSource source;
};

// The frame the request for `frame` restarted decoding at, or -1 when it did not restart.
std::int32_t RestartFor(const std::string& log, std::int32_t frame) {
    const std::string request = "- GetFrame (" + std::to_string(frame) + ") - restart at frame ";
    const auto at = log.find(request);
    return at == std::string::npos ? -1 : std::stoi(log.substr(at + request.size()));
}

class IndexedRestartTest : public ::testing::TestWithParam<LongClip> {
protected:
    qivo::MediaRuntime runtime;
};

TEST_P(IndexedRestartTest, FirstRequestsAnywhereStartWithinAGopOfTheFrame) {
    const LongClip& c = GetParam();
    const std::string file = Media(c.file);
    const std::vector<std::string> reference = qivo_test::FfmpegReference::FrameMd5(file, "yuv420p");
    ASSERT_EQ(reference.size(), 3000u);
    const auto count = static_cast<std::int32_t>(reference.size());
    Source s(c, file, count);
    ASSERT_EQ(s.source.Open(), 0) << s.log.Text();
    for (const std::int32_t frame : {2990, 7, 1501, count - 1, 2200, 2199, 60}) {
        ASSERT_EQ(s.Picture(frame), reference[static_cast<std::size_t>(frame)]) << "frame " << frame << "\n" << s.log.Text();
        const std::int32_t restart = RestartFor(s.log.Text(), frame);
        EXPECT_GE(restart, 0) << "frame " << frame;
        // An open GOP's leading pictures lie before its intra picture.
        EXPECT_LE(frame - restart, c.gop + 4) << "frame " << frame;
    }
    EXPECT_EQ(s.log.Text().find("lost its place"), std::string::npos) << s.log.Text();
}

INSTANTIATE_TEST_SUITE_P(Clips, IndexedRestartTest, ::testing::ValuesIn(kClips),
                         [](const auto& info) { return std::string(info.param.name); });

// The clip's index file: made at the first need, read at the next open, made again when the
// media's time changes, and not used when a byte of it has changed.
TEST(KeptKeyframeIndex, IsReadAgainRemadeForChangedMediaAndNeverTrustedDamaged) {
    qivo::MediaRuntime runtime;
    const LongClip& c = kClips[1];
    const std::filesystem::path folder = std::filesystem::path(QIVO_BIN_DIR) / ".." / "media" / "seek_kept";
    std::filesystem::create_directories(folder);
    const std::filesystem::path media = folder / "clip.m2v";
    std::filesystem::copy_file(Media(c.file), media, std::filesystem::copy_options::overwrite_existing);
    const std::string index = (folder / "clip.qivo.idx").string();
    std::filesystem::remove(index);
    const std::vector<std::string> reference = qivo_test::FfmpegReference::FrameMd5(media.string(), "yuv420p");

    auto openAndRequest = [&]() {
        Source s(c, media.string(), 3000, index);
        EXPECT_EQ(s.source.Open(), 0);
        EXPECT_EQ(s.Picture(2500), reference[2500]);
        return s.log.Text();
    };
    std::string log = openAndRequest();
    EXPECT_NE(log.find("- Keyframe index made"), std::string::npos) << log;
    ASSERT_TRUE(std::filesystem::exists(index));

    log = openAndRequest();
    EXPECT_NE(log.find("- Keyframe index read from " + index), std::string::npos) << log;

    std::filesystem::last_write_time(media, std::filesystem::last_write_time(media) + std::chrono::hours(1));
    log = openAndRequest();
    EXPECT_NE(log.find("has changed since keyframe index"), std::string::npos) << log;
    EXPECT_NE(log.find("- Keyframe index made"), std::string::npos) << log;
    log = openAndRequest();
    EXPECT_NE(log.find("- Keyframe index read from"), std::string::npos) << log;

    {
        std::fstream damage(index, std::ios::in | std::ios::out | std::ios::binary);
        damage.seekp(60);
        damage.put('\x5A');
    }
    log = openAndRequest();
    EXPECT_NE(log.find("is not used (its checksum does not match its bytes): made again"), std::string::npos) << log;
    std::filesystem::resize_file(index, 20);
    log = openAndRequest();
    EXPECT_NE(log.find("is not used (it is not a keyframe index): made again"), std::string::npos) << log;
}

}  // namespace
