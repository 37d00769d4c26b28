// The PCM audio of small AVI files made byte by byte: any window equals the same window of the
// audio chunks' bytes laid end to end, and the formats no reader here takes are refused with
// their reason.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "audio/CAviAudioSource.h"
#include "tests/support/AviBytes.h"
#include "tests/support/TestFiles.h"

namespace {

using namespace qivo_test::avi;
using qivo::CAviAudioSource;
using qivo_test::TempDir;

// The video stream list comes before the audio one in every file, so audio is stream 01: its
// chunks are "01wb", and the "00dc" video chunks between them must be skipped.
const std::string kVideo = StreamList("vids", std::string(40, '\0'));

TEST(CAviAudioSource, AnyWindowIsTheChunksBytesLaidEndToEnd) {
    // 16-bit stereo: sample frames of 4 bytes, cut across chunks of every size, odd ones too.
    std::string stream;
    for (int i = 0; i < 2000; ++i) stream += Le16(static_cast<std::uint16_t>(i * 37 + 11));
    std::string movie;
    // Most of these sizes are not multiples of 4, so sample frames and even single samples
    // straddle chunk boundaries. The last chunk is shortened to whatever bytes remain.
    const std::size_t sizes[] = {6, 7, 1, 100, 33, 2, 251};
    for (std::size_t at = 0, i = 0; at < stream.size(); ++i) {
        const std::size_t size = std::min(sizes[i % 7], stream.size() - at);
        movie += Chunk("00dc", "picture") + Chunk("01wb", stream.substr(at, size));
        at += size;
    }
    TempDir dir;
    qivo_test::WriteFile(dir.File("clip.avi"), File(kVideo + StreamList("auds", PcmFormat(2, 44100, 16)), movie));
    CAviAudioSource source;
    source.Open(dir.File("clip.avi"), 48000, 6, 24, true);
    ASSERT_EQ(source.Start(), 0) << source.Refusal();
    EXPECT_EQ(source.SampleRate(), 44100u);
    EXPECT_EQ(source.ChannelCount(), 2u);
    EXPECT_EQ(source.BitDepth(), 16u);
    const std::int64_t frames = static_cast<std::int64_t>(stream.size() / 4);
    // {999, 1} reads only the last frame. {990, 100} runs past the end and yields 10 frames, from
    // min(100, 1000 - 990).
    for (const auto& [first, count] : std::vector<std::pair<std::int64_t, std::uint32_t>>{
             {0, 1000}, {999, 1}, {3, 17}, {400, 600}, {990, 100}, {1, 2}, {0, 1}}) {
        ASSERT_EQ(source.Read(first, count), 0);
        ASSERT_EQ(source.Count(), std::min<std::int64_t>(count, frames - first));
        for (std::int64_t f = 0; f < source.Count(); ++f) {
            for (std::uint32_t c = 0; c < 2; ++c) {
                const std::int64_t index = (first + f) * 2 + c;
                // The int16 cast wraps as the 16-bit write did. For index 1000, 37011 becomes
                // -28525, and the expected sample is -28525 / 32768.
                const auto value = static_cast<std::int16_t>(index * 37 + 11);
                ASSERT_EQ(source.Sample(c, f), value / 32768.0f) << "frame " << first + f;
            }
        }
    }
    // A read starting exactly at the end returns 1, not 0 or -1.
    EXPECT_EQ(source.Read(frames, 10), 1);
}

struct Refused {
    const char* name;
    std::string file;
    const char* reason;  // after the file's name
};

// In ExtensibleFloat, tag 0xFFFE is followed by cbSize 22, valid bits 32, mask 3 and a sub-format
// beginning with 3. The refusal reports that sub-format tag rather than 0xFFFE.
const Refused kRefused[] = {
    {"MpegAudio", File(kVideo + StreamList("auds", PcmFormat(2, 48000, 0, 0x55)), ""),
     " is not PCM (format tag 0x0055); only PCM audio is read from AVI files."},
    {"TwelveBits", File(kVideo + StreamList("auds", PcmFormat(2, 48000, 12)), ""),
     " has 12-bit samples; 8, 16, 24 and 32 bits are read."},
    {"NoChannels", File(kVideo + StreamList("auds", PcmFormat(0, 48000, 16)), ""), " states 0 channels at 48000 Hz."},
    // The extensible format's sub-format names floating point.
    {"ExtensibleFloat",
     File(kVideo + StreamList("auds", PcmFormat(2, 48000, 32, 0xFFFE) + Le16(22) + Le16(32) + Le32(3) + Le16(3) +
                                          std::string(14, '\x01')),
          ""),
     " is not PCM (format tag 0x0003); only PCM audio is read from AVI files."},
    {"NoAudioStream", File(kVideo, ""), ""},
};

class CAviAudioRefused : public ::testing::TestWithParam<Refused> {};

TEST_P(CAviAudioRefused, StartFailsWithTheReason) {
    TempDir dir;
    const std::string path = dir.File("clip.avi");
    qivo_test::WriteFile(path, GetParam().file);
    CAviAudioSource source;
    source.Open(path, 0, 0, 0, false);
    EXPECT_EQ(source.Start(), -1);
    const std::string reason = GetParam().reason;
    EXPECT_EQ(source.Refusal(), reason.empty() ? "The AVI file " + path + " has no audio stream."
                                               : "The audio stream of the AVI file " + path + reason);
}

// Each case is named by its name field, for example
// Formats/CAviAudioRefused.StartFailsWithTheReason/MpegAudio.
INSTANTIATE_TEST_SUITE_P(Formats, CAviAudioRefused, ::testing::ValuesIn(kRefused),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CAviAudioSource, ExtensiblePcmGivesItsLoudspeakers) {
    TempDir dir;
    const std::string path = dir.File("clip.avi");
    // Six channels of 24 bits make 18-byte frames, and sub-format 1 marks PCM. The mask 0x3F is
    // what ChannelMask must return.
    const std::string format =
        PcmFormat(6, 48000, 24, 0xFFFE) + Le16(22) + Le16(24) + Le32(0x3F) + Le16(1) + std::string(14, '\x01');
    qivo_test::WriteFile(path, File(kVideo + StreamList("auds", format), Chunk("01wb", std::string(18, '\x7F'))));
    CAviAudioSource source;
    source.Open(path, 0, 0, 0, false);
    ASSERT_EQ(source.Start(), 0) << source.Refusal();
    EXPECT_EQ(source.ChannelCount(), 6u);
    EXPECT_EQ(source.BitDepth(), 24u);
    EXPECT_EQ(source.ChannelMask(), 0x3Fu);
    ASSERT_EQ(source.Read(0, 5), 0);
    EXPECT_EQ(source.Count(), 1);
}

TEST(CAviAudioSource, AFileThatIsNotThereIsNoRefusal) {
    CAviAudioSource source;
    source.Open("/nonexistent/clip.avi", 0, 0, 0, false);
    // A file that cannot be opened fails Start but leaves Refusal empty, unlike a format that is
    // refused.
    EXPECT_EQ(source.Start(), -1);
    EXPECT_TRUE(source.Refusal().empty());
}

}  // namespace
