/*
 * Tests CAudioSource reading raw PCM files written to a temporary directory, and one case of
 * CLPCMSource. The files hold 16-bit stereo frames whose left value is the frame index and whose
 * right value is its negation, so each expected sample follows from its position. The checks cover
 * window bounds, the start offset, end of file, sample conversion across bit depths and byte
 * orders, refused requests, absent files, path length and forward-only reading from a named pipe.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "audio/CAudioSource.h"
#include "audio/CLPCMSource.h"
#include "platform/PipeServer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

class TempDir {
public:
    // mkdtemp replaces the X's in place; if it fails, path_ stays empty.
    TempDir() {
        char name[] = "/tmp/qivo_audio_XXXXXX";
        if (const char* made = ::mkdtemp(name)) path_ = made;
    }
    ~TempDir() {
        // The error_code overload keeps removal failures from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    // The stream is a temporary, so it is closed at the end of the statement, before the path is
    // returned.
    std::string Write(const std::string& name, const Bytes& bytes) const {
        const std::string file = path_ + "/" + name;
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return file;
    }

private:
    std::string path_;
};

// 16-bit little-endian stereo: frame i holds i on the left and -i on the right.
Bytes Stereo16(int frames) {
    Bytes bytes;
    for (int i = 0; i < frames; ++i) {
        for (int value : {i, -i}) {
            // Casting through int16 then uint16 stores two's complement; for example -1 becomes
            // the bytes FF FF.
            const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>(value));
            bytes.push_back(static_cast<std::uint8_t>(v & 0xFF));
            bytes.push_back(static_cast<std::uint8_t>(v >> 8));
        }
    }
    return bytes;
}

struct StartedSource {
    // Opens at 48000 Hz and starts; EXPECT rather than ASSERT because a constructor cannot return
    // from the test.
    explicit StartedSource(const std::string& path, std::uint32_t channels = 2, std::uint32_t bits = 16,
                           bool bigEndian = false) {
        EXPECT_EQ(source.Open(path, 48000, channels, bits, bigEndian), 0);
        EXPECT_EQ(source.Start(), 0);
    }
    qivo::CAudioSource source;
};

}  // namespace

TEST(CAudioSource, ReadsTheWindowAtItsSampleFrameAndNothingOutsideIt) {
    TempDir dir;
    StartedSource s(dir.Write("stereo.pcm", Stereo16(2000)));
    qivo::CAudioSource& source = s.source;

    ASSERT_EQ(source.Read(1000, 10), 0);  // from byte 1000 x 4
    EXPECT_EQ(source.Position(), 1000);
    EXPECT_EQ(source.Count(), 10);
    for (int i = 0; i < 10; ++i) {
        // Samples are divided by 32768, so the left sample of frame 1000 is 1000/32768.
        EXPECT_EQ(source.Sample(0, i), (1000 + i) / 32768.0f) << i;
        EXPECT_EQ(source.Sample(1, i), -(1000 + i) / 32768.0f) << i;
    }
    // Indexes past the window, before it, or on a channel the stereo source lacks all read 0.
    EXPECT_EQ(source.Sample(0, 10), 0.0f);
    EXPECT_EQ(source.Sample(0, -1), 0.0f);
    EXPECT_EQ(source.Sample(2, 0), 0.0f);

    // Stop empties the window, and later reads are refused with -1.
    EXPECT_EQ(source.Stop(), 0);
    EXPECT_EQ(source.Count(), 0);
    EXPECT_EQ(source.Read(0, 10), -1);
    EXPECT_EQ(source.Sample(0, 0), 0.0f);
}

TEST(CAudioSource, StartOffsetShiftsTheTimelineWithSilenceBeforeTheStream) {
    TempDir dir;
    const std::string path = dir.Write("stereo.pcm", Stereo16(2000));
    struct Case {
        std::int64_t offset, first;
        std::uint32_t count;
        int result;
        std::int64_t silent, samples;  // the window: silent frames, then stream frames
    } cases[] = {
        {0, 10, 5, 0, 0, 5},
        {-5, 0, 10, 0, 5, 5},          // straddles the stream's start
        {-5, 3, 10, 0, 2, 8},
        {-5, 5, 10, 0, 0, 10},         // the stream's first frame, exactly
        {-20, 0, 10, 0, 10, 0},        // before the stream: silence
        {-20, 19, 3, 0, 1, 2},
        {7, 0, 10, 0, 0, 10},          // the stream's first frames skipped
        {7, 1990, 10, 0, 0, 3},        // its end comes sooner
        {7, 1993, 10, 1, 0, 0},
        {-3, 1999, 10, 0, 0, 4},
        {-1, -2, 3, 0, 3, 0},          // a negative position, shifted: silence as well
        {0, -1, 3, -1, 0, 0},          // unshifted, refused as ever
        {-5, std::numeric_limits<std::int64_t>::max(), 3, -1, 0, 0},  // beyond any byte
        {5, std::numeric_limits<std::int64_t>::max(), 3, -1, 0, 0},   // beyond any position
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << ", " << c.first << " + " << c.count);
        StartedSource s(path);
        s.source.SetStartOffset(c.offset);
        const int result = s.source.Read(c.first, c.count);
        // A read that succeeds but fills no frames returns 1, so a zero result in the table with
        // an empty window means 1.
        EXPECT_EQ(result, c.result == 0 && c.silent + c.samples == 0 ? 1 : c.result);
        EXPECT_EQ(s.source.Position(), c.first);
        ASSERT_EQ(s.source.Count(), c.silent + c.samples);
        for (std::int64_t i = 0; i < s.source.Count(); ++i) {
            // Window index i maps to stream frame first + offset + i; with offset -5 and first 3,
            // i = 2 is frame 0, the first after two silent frames.
            const std::int64_t frame = i < c.silent ? 0 : c.first + c.offset + i;
            EXPECT_EQ(s.source.Sample(0, i), frame / 32768.0f) << i;
            EXPECT_EQ(s.source.Sample(1, i), -frame / 32768.0f) << i;
        }
        EXPECT_EQ(s.source.Sample(0, s.source.Count()), 0.0f);
    }
}

TEST(CAudioSource, EndOfFileGivesAShorterWindowAndDropsAPartialSampleFrame) {
    TempDir dir;
    Bytes bytes = Stereo16(2000);
    // Three trailing bytes, less than one 4-byte sample frame.
    bytes.insert(bytes.end(), {0x11, 0x22, 0x33});
    StartedSource s(dir.Write("stereo.pcm", bytes));
    qivo::CAudioSource& source = s.source;

    // Only frames 1995 to 1999 exist, so the window holds 5.
    ASSERT_EQ(source.Read(1995, 10), 0);
    EXPECT_EQ(source.Count(), 5);
    EXPECT_EQ(source.Sample(0, 4), 1999 / 32768.0f);
    for (int i = 5; i < 10; ++i) EXPECT_EQ(source.Sample(0, i), 0.0f);

    // At the end of the stream the read returns 1, keeps the position and holds no frames.
    EXPECT_EQ(source.Read(2000, 10), 1);
    EXPECT_EQ(source.Position(), 2000);
    EXPECT_EQ(source.Count(), 0);
}

TEST(CAudioSource, SampleConversion) {
    // One mono sample per case: bit depths up to 16 take two bytes, up to 24 three, and up to 32
    // four; 8-bit values are centred on 0x80.
    struct Case {
        std::uint32_t bits;
        bool bigEndian;
        Bytes stored;
        double expected;
    } cases[] = {
        {8, false, {0x00}, -1.0},
        {8, false, {0x80}, 0.0},
        {8, true, {0xFF}, 0.9921875},
        {16, false, {0x00, 0x80}, -1.0},
        {16, false, {0xFF, 0x7F}, 32767.0 / 32768},
        {16, true, {0x00, 0x01}, 1.0 / 32768},
        {16, true, {0xFF, 0xFE}, -2.0 / 32768},
        {12, false, {0x00, 0xC0}, -0.5},  // up to 16 bits: two bytes
        {24, false, {0x00, 0x00, 0x80}, -1.0},
        {24, false, {0x01, 0x00, 0x00}, 1.0 / 8388608},
        {24, true, {0x80, 0x00, 0x00}, -1.0},
        {24, true, {0x7F, 0xFF, 0xFF}, 8388607.0 / 8388608},
        {24, true, {0xFF, 0xFF, 0xFF}, -1.0 / 8388608},
        {20, true, {0x40, 0x00, 0x00}, 0.5},  // up to 24 bits: three bytes
        {32, false, {0x00, 0x00, 0x00, 0x80}, -1.0},
        {32, false, {0x01, 0x00, 0x00, 0x00}, 1.0 / 2147483648.0},
        {32, true, {0x00, 0x00, 0x00, 0x01}, 1.0 / 2147483648.0},
        {32, true, {0xC0, 0x00, 0x00, 0x00}, -0.5},
        {40, false, {0x00, 0x00, 0x00, 0x00, 0x40}, 0.0},  // beyond 32 bits: no conversion
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits " << (c.bigEndian ? "BE" : "LE") << ", first byte "
                                        << int(c.stored[0]));
        // Each case overwrites one.pcm with a single sample and opens a fresh source.
        StartedSource s(dir.Write("one.pcm", c.stored), 1, c.bits, c.bigEndian);
        ASSERT_EQ(s.source.Read(0, 1), 0);
        EXPECT_EQ(s.source.Sample(0, 0), static_cast<float>(c.expected));
    }
}

TEST(CAudioSource, FormatWithoutBytesPerSampleFrameIsSilent) {
    TempDir dir;
    const std::string path = dir.Write("stereo.pcm", Stereo16(100));
    // Zero channels or zero bits make a frame of no bytes: the read returns 1, records the
    // position and holds nothing.
    for (auto [channels, bits] : {std::pair<std::uint32_t, std::uint32_t>{0, 16}, {2, 0}}) {
        SCOPED_TRACE(testing::Message() << channels << " channels, " << bits << " bits");
        StartedSource s(path, channels, bits);
        EXPECT_EQ(s.source.Read(5, 10), 1);
        EXPECT_EQ(s.source.Position(), 5);
        EXPECT_EQ(s.source.Count(), 0);
        EXPECT_EQ(s.source.Sample(0, 0), 0.0f);
    }
}

TEST(CAudioSource, AbsurdRequestsAreRefusedBeforeAnythingIsAllocated) {
    TempDir dir;
    const std::string path = dir.Write("stereo.pcm", Stereo16(100));
    struct Case {
        std::uint32_t channels, bits;
        std::int64_t first;
        std::uint32_t count;
    } cases[] = {
        {8, 32, 0, 0xFFFFFFFF},                                    // 128 GiB
        {2, 16, 0, 0x40000000},                                    // 4 GiB, 0 in 32 bits
        {2, 0xFFFFFFFF, 0, 1},                                     // bit depth that wraps when rounded up
        {2, 16, std::numeric_limits<std::int64_t>::max() / 2, 1},  // byte offset beyond 64 bits
        {2, 16, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.channels << " x " << c.bits << " bits, " << c.first << " + " << c.count);
        StartedSource s(path, c.channels, c.bits);
        // A first good read fills the window, so the refused read must be seen to clear it; depths
        // above 32 bits skip this step.
        if (c.bits <= 32) {
            ASSERT_EQ(s.source.Read(0, 10), 0);
        }
        // Refused, yet the position is still recorded.
        EXPECT_EQ(s.source.Read(c.first, c.count), -1);
        EXPECT_EQ(s.source.Position(), c.first);
        EXPECT_EQ(s.source.Count(), 0);  // no stale samples for the refused block
        EXPECT_EQ(s.source.Sample(0, 0), 0.0f);
    }
}

TEST(CAudioSource, MissingFileGivesSilence) {
    struct Case {
        const char* name;
        std::unique_ptr<qivo::CAudioSource> source;
        int read;
    };
    // Filled after declaration; the base-class pointer holds either kind of source.
    Case cases[2];
    cases[0] = {"raw", std::make_unique<qivo::CAudioSource>(), -1};
    cases[1] = {"LPCM", std::make_unique<qivo::CLPCMSource>(), 1};
    TempDir dir;
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Open accepts a path that does not exist; only Start fails. The raw source then refuses
        // reads with -1, while the LPCM source returns 1.
        EXPECT_EQ(c.source->Open(dir.Path() + "/absent", 48000, 2, 16, false), 0);
        EXPECT_EQ(c.source->Start(), -1);
        EXPECT_EQ(c.source->Read(0, 10), c.read);
        EXPECT_EQ(c.source->Count(), 0);
        EXPECT_EQ(c.source->Sample(0, 0), 0.0f);
    }
}

TEST(CAudioSource, PathLongerThanTheHostCanNameIsNotCutToAnother) {
    TempDir dir;
    // Two folder levels keep every name within the file system's limit.
    std::string folder = dir.Path() + "/" + std::string(120, 'd');
    std::filesystem::create_directories(folder);
    // The name is sized so that folder, separator and name total exactly 259 characters.
    const std::string longest = folder + "/" + std::string(259 - folder.size() - 1, 'f');
    ASSERT_EQ(longest.size(), 259u);
    std::ofstream(longest) << "data";

    qivo::CAudioSource source;
    EXPECT_EQ(source.Open(longest, 48000, 1, 8, false), 0);
    EXPECT_EQ(source.Start(), 0);
    // One character more is refused rather than cut to another path; Path() is left empty and
    // Start fails.
    EXPECT_EQ(source.Open(longest + "x", 48000, 1, 8, false), -1);
    EXPECT_EQ(source.Path(), "");
    EXPECT_EQ(source.Start(), -1);
}

TEST(CAudioSource, NamedPipeIsReadForward) {
    // The process id in the pipe name keeps concurrent test processes apart.
    const std::string name = "\\\\.\\pipe\\qivo-audio-" + std::to_string(::getpid());
    platform::PipeServer server = platform::PipeServer::Create(name, 0);
    ASSERT_TRUE(server.Valid());
    qivo::CAudioSource source;
    ASSERT_EQ(source.Open(name, 48000, 2, 16, false), 0);
    ASSERT_EQ(source.Start(), 0);
    {
        // The connection writes 100 frames and goes out of scope before any read.
        platform::FileHandle connection = server.Connect();
        const Bytes bytes = Stereo16(100);
        ASSERT_TRUE(connection.WriteAll(bytes.data(), bytes.size()));
    }

    ASSERT_EQ(source.Read(0, 10), 0);
    EXPECT_EQ(source.Sample(0, 9), 9 / 32768.0f);
    ASSERT_EQ(source.Read(20, 10), 0);  // frames 10 to 19 are passed over
    EXPECT_EQ(source.Sample(0, 0), 20 / 32768.0f);
    EXPECT_EQ(source.Read(5, 5), -1);  // gone by
    EXPECT_EQ(source.Count(), 0);
    // Only frames 90 to 99 remain, so the window holds 10, and the right sample of frame 99 is
    // -99/32768.
    ASSERT_EQ(source.Read(90, 20), 0);
    EXPECT_EQ(source.Count(), 10);
    EXPECT_EQ(source.Sample(1, 9), -99 / 32768.0f);
}
