// Audio through Debian's melt: a clip's raw PCM or transport-stream LPCM 5.1, exported to a
// float WAVE file, equals the source samples over the exported frames, exactly. The consumer is
// asked for float samples (mlt_audio_format=f32le); left to itself it asks for 16-bit ones and
// rounds every sample to 1/32768.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Melt.h"
#include "TestClips.h"
#include "tests/support/RawSamples.h"
#include "tests/support/TestFiles.h"
#include "TestMedia.h"

namespace {

using namespace qivo_mlt_test;

struct Wave {
    int channels = 0;
    int sampleRate = 0;
    std::vector<float> samples;
};

std::uint32_t Le32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
}

// The format and the samples of a WAVE file of 32-bit float samples, chunk by chunk.
Wave ReadWave(const std::string& bytes) {
    Wave wave;
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
        ADD_FAILURE() << "not a WAVE file";
        return wave;
    }
    for (std::size_t pos = 12; pos + 8 <= bytes.size();) {
        const std::string id = bytes.substr(pos, 4);
        const std::size_t size = Le32(bytes, pos + 4);
        if (id == "fmt ") {
            wave.channels = static_cast<std::uint8_t>(bytes[pos + 10]) | static_cast<std::uint8_t>(bytes[pos + 11]) << 8;
            wave.sampleRate = static_cast<int>(Le32(bytes, pos + 12));
            EXPECT_EQ(static_cast<std::uint8_t>(bytes[pos + 22]), 32) << "bits per sample";
        } else if (id == "data") {
            wave.samples.resize(std::min(size, bytes.size() - pos - 8) / 4);
            std::memcpy(wave.samples.data(), bytes.data() + pos + 8, wave.samples.size() * 4);
        }
        pos += 8 + size + (size & 1);
    }
    return wave;
}

using qivo_test::ReadRawSamples;
using qivo_test::SampleFormat;

struct AudioCase {
    const char* name;
    const char* file;
    const char* keys;  // [Audio] besides the file name
    const char* reference;
    SampleFormat format;
    std::vector<int> order;  // channels of the reference as the audio file stores them
    int channels;
    double scale;  // full scale of the integer samples
    int in, out;   // the cut; the whole clip when negative
};

// Video of 12 frames at 25 per second: 1920 samples a frame at 48 kHz, of which the audio
// files' 0.4 s fill the first ten frames; the rest must be silence.
constexpr int kFrames = 12;
constexpr std::size_t kSamplesPerFrame = 1920;

const AudioCase kCases[] = {
    {"Raw16BitStereo", "pcm16le.raw", "sample_rate=48000\nnum_channels=2\nbit_depth=16\n", "pcm16le.raw",
     SampleFormat::kS16Le, {}, 2, 32768, -1, -1},
    // Blu-ray LPCM stores 5.1 as L R C Ls Rs LFE; the producer hands MLT its 5.1(side) in MLT's
    // order, FL FR FC LFE SL SR, which is the order of the source the stream was made from.
    {"Lpcm51InTransportStream", "lpcm.m2ts", "container=TS\n", "lpcm_source.s24le", SampleFormat::kS24Le,
     {}, 6, 8388608, -1, -1},
    {"Lpcm51Cut", "lpcm.m2ts", "container=TS\n", "lpcm_source.s24le", SampleFormat::kS24Le, {}, 6,
     8388608, 3, 6},
};

class AudioTest : public ::testing::TestWithParam<AudioCase> {};

TEST_P(AudioTest, MeltExportsTheSourceSamples) {
    const AudioCase& c = GetParam();
    qivo_test::TempDir dir;
    qivo_test::WriteRawClip(dir.File("video.yuv"), 64, 48, kFrames);
    qivo_test::WriteFile(dir.File("clip.qivo"), "[Video]\nfilename=video.yuv\nwidth=64\nheight=48\nframe_rate=25\n"
                                                "[Audio]\nfilename=" + HostMedia(c.file) + "\n" + c.keys);
    qivo_test::WriteFile(dir.File("clip.profile"), kProfile64p25);
    const std::string cut = c.in < 0 ? "" : " in=" + std::to_string(c.in) + " out=" + std::to_string(c.out);

    const MeltRun run = Melt::Run(dir.Path(), "clip.qivo" + cut + " -profile clip.profile -consumer avformat:clip.wav "
                                              "acodec=pcm_f32le mlt_audio_format=f32le frequency=48000 channels=" +
                                                  std::to_string(c.channels));
    ASSERT_FALSE(run.crashed) << run.err;
    ASSERT_EQ(run.status, 0) << run.err;
    // The host says so when the plug-in leaves its memory or suites behind once the clips are closed.
    EXPECT_EQ(run.err.find("plug-in left"), std::string::npos) << run.err;
    const Wave wave = ReadWave(qivo_test::ReadFile(dir.File("clip.wav")));
    EXPECT_EQ(wave.channels, c.channels);
    EXPECT_EQ(wave.sampleRate, 48000);

    const std::vector<std::int32_t> source =
        ReadRawSamples(HostMedia(c.reference), c.format, c.channels, c.order);
    ASSERT_EQ(source.size(), 19200u * c.channels);
    const std::size_t perFrame = kSamplesPerFrame * static_cast<std::size_t>(c.channels);
    const std::size_t first = c.in < 0 ? 0 : static_cast<std::size_t>(c.in) * perFrame;
    const std::size_t end = c.in < 0 ? kFrames * perFrame : static_cast<std::size_t>(c.out + 1) * perFrame;
    ASSERT_EQ(wave.samples.size(), end - first);
    std::size_t mismatches = 0, firstMismatch = 0;
    for (std::size_t i = first; i < end; ++i) {
        const std::int32_t expected = i < source.size() ? source[i] : 0;
        if (static_cast<double>(wave.samples[i - first]) * c.scale != expected && mismatches++ == 0) firstMismatch = i;
    }
    EXPECT_EQ(mismatches, 0u) << "first at sample " << firstMismatch;
}

INSTANTIATE_TEST_SUITE_P(Sources, AudioTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
