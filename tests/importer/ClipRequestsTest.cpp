// What the host asks of an opened clip: its information, description, data rate and
// preferences, its pixel format and size, its frames by time and its audio, answered by the
// plug-in loaded from the bin folder. Raw clips keep these tests free of any decoder.
// The host's records are packed: their fields are compared by value (unary +), never bound to
// a reference.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/Host.h"
#include "host/HostTime.h"
#include "host/PluginDriver.h"
#include "host/PluginLibrary.h"
#include "importer/RateFromTicks.h"
#include "tests/support/TestFiles.h"

namespace {

// The plug-in under test is the shared library built into QIVO_BIN_DIR; each fixture loads it
// again in its SetUp.
const std::string kPlugin = std::string(QIVO_BIN_DIR) + "/libQIVOImport.so";
// Every tick count below is expressed in host ticks, with kSecond of them in one second.
constexpr std::int64_t kSecond = host::kTicksPerSecond;

// Time suite callback for the host's tick rate: it always succeeds and reports kSecond ticks per
// second.
std::int32_t TicksSuitePerSecond(std::int64_t* ticks) {
    *ticks = kSecond;
    return host::kSuiteSuccess;
}
// Time suite callback that maps a frame-rate code to its ticks per frame through
// host::TicksPerFrame; a code unknown to that table returns 1, a failure, and leaves *ticks
// unwritten.
std::int32_t TicksSuitePerFrame(std::int32_t code, std::int64_t* ticks) {
    const auto value = host::TicksPerFrame(code);
    if (!value) return 1;
    *ticks = *value;
    return host::kSuiteSuccess;
}

TEST(RateFromTicks, NamesWholeStandardAndOtherRates) {
    // The suite is built from the two callbacks above, so RateFromTicks sees the host's own
    // ticks-per-frame table.
    const host::TimeSuite suite{&TicksSuitePerSecond, &TicksSuitePerFrame};
    // Each case pairs a frame duration in ticks with the rate RateFromTicks must report; the 1001
    // cases divide kSecond first and then multiply, so the remainder of the division is dropped
    // just as an integer tick count would drop it.
    const struct {
        std::int64_t ticksPerFrame;
        std::int32_t numerator, denominator;
    } cases[] = {
        {kSecond / 25, 25, 1},
        {kSecond / 30000 * 1001, 30000, 1001},
        {kSecond / 60000 * 1001, 60000, 1001},
        {kSecond / 24000 * 1001, 24000, 1001},
        {kSecond * 2 / 25, 25, 2},   // 12.5 pictures per second: reduced, not left alone
        {0, -7, -7},                 // no duration: the fields keep what they held
    };
    for (const auto& c : cases) {
        // Both outputs start at -7 so a case that must leave them alone can be told apart from one
        // that writes them.
        std::int32_t numerator = -7, denominator = -7;
        qivo::RateFromTicks(&suite, c.ticksPerFrame, numerator, denominator);
        EXPECT_EQ(numerator, c.numerator) << c.ticksPerFrame;
        EXPECT_EQ(denominator, c.denominator) << c.ticksPerFrame;
    }
    std::int32_t numerator = -7, denominator = -7;
    // With no time suite at all, RateFromTicks writes nothing and the numerator keeps its -7.
    qivo::RateFromTicks(nullptr, kSecond / 25, numerator, denominator);
    EXPECT_EQ(numerator, -7);
}

class ClipRequests : public ::testing::Test {
protected:
    void SetUp() override {
        library_ = host::PluginLibrary::Load(kPlugin);
        // ASSERT_TRUE ends the test here when the library fails to load, and prints the loader's
        // error.
        ASSERT_TRUE(library_.Loaded()) << library_.Error();
    }
    void TearDown() override {
        // A clip a test left open is closed here, keyed on a non-null privateData; afterwards the
        // host must hold no handles, no broker references and no memory faults, so every test also
        // checks that the plug-in gives back everything it took.
        if (clip_.privateData) Driver().Close(clip_);
        EXPECT_EQ(host_.Memory().LiveHandles(), 0u);
        EXPECT_EQ(host_.Broker().Held(), 0);
        EXPECT_EQ(host_.Memory().Faults(), 0);
    }
    // A new PluginDriver over host_ and the library's entry point is built on each call; what a
    // clip needs between calls lives in clip_.
    host::PluginDriver Driver() { return host::PluginDriver(host_, library_.Entry()); }

    // A raw clip of frames each filled with its number; the count is left to the plug-in
    // unless the descriptor text gives one.
    void OpenRaw(int width, int height, int frames, const std::string& extra = "") {
        // clip.yuv holds `frames` pictures, each filled with its number; the descriptor names it
        // and gives the size, and `extra` is appended as more lines of the Video section or as new
        // sections.
        qivo_test::WriteRawClip(dir_.File("clip.yuv"), width, height, frames);
        const std::string path = dir_.File("clip.qivo");
        qivo_test::WriteFile(path, "[Video]\nfilename=clip.yuv\nwidth=" + std::to_string(width) + "\nheight=" +
                                       std::to_string(height) + "\n" + extra);
        ASSERT_EQ(Driver().Open(path, clip_), 0);
    }
    std::intptr_t Private() { return reinterpret_cast<std::intptr_t>(clip_.privateData); }
    host::FileInfoRecord Info(std::int32_t stream = 0, std::int32_t* result = nullptr) {
        host::FileInfoRecord info;
        // Filling the record with 0x5C first makes any field the plug-in does not write show the
        // pattern, so an expected 0 proves a write.
        std::memset(&info, 0x5C, sizeof info);
        info.privateData = clip_.privateData;
        info.streamIndex = stream;
        // The record goes as the call's second parameter; the result code is handed back only when
        // the caller asks for it.
        const std::int32_t r = Driver().Call(host::kSelClipInfo, 0, reinterpret_cast<std::intptr_t>(&info));
        if (result) *result = r;
        return info;
    }
    std::uint32_t PixelFormat() {
        // The format starts at 0 and is read back after the call; a failing call is reported but
        // the helper still returns whatever the field holds.
        host::PixelFormatRecord format{clip_.privateData, 0};
        EXPECT_EQ(Driver().Call(host::kSelPixelFormat, 0, reinterpret_cast<std::intptr_t>(&format)), 0);
        return format.pixelFormat;
    }

    host::Host host_;
    host::PluginLibrary library_;
    qivo_test::TempDir dir_;
    host::ClipState clip_;
};

TEST_F(ClipRequests, InformationOfAClipAt30000Over1001) {
    // The file has two pictures but the descriptor claims 300 frames: the reported information
    // follows the claim, not the file.
    OpenRaw(64, 48, 2, "frame_rate=30000/1001\nnum_frames=300\nPAR=16:15\nfield_type=BFF\n");
    std::int32_t result = -1;
    const host::FileInfoRecord info = Info(0, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(+info.hasVideo, 1);
    EXPECT_EQ(+info.hasAudio, 0);
    EXPECT_EQ(+info.width, 64);
    EXPECT_EQ(+info.height, 48);
    EXPECT_EQ(+info.depth, 32);
    EXPECT_EQ(+info.subType, 0x52415720u);
    // BFF in the descriptor comes back as field type 2.
    EXPECT_EQ(+info.fieldType, 2);
    EXPECT_EQ(+info.parNum, 16);
    EXPECT_EQ(+info.parDen, 15);
    EXPECT_EQ(+info.rateNum, 30000);
    EXPECT_EQ(+info.rateDen, 1001);
    // The duration is the 300 frames times the rate denominator 1001, 300300, a count of
    // 1/30000-second units.
    EXPECT_EQ(+info.duration, 300300);
    EXPECT_EQ(+info.field50, 0);
    EXPECT_EQ(+info.field54, 1);
    EXPECT_EQ(+info.field194, 3);
    EXPECT_EQ(+info.byte214, 0);
    EXPECT_EQ(+info.byte737, 0);
}

TEST_F(ClipRequests, AudioLastsAsLongAsTheVideo) {
    std::string pcm;
    // 4800 stereo 16-bit frames, one tenth of a second at 48000 Hz.
    for (int i = 0; i < 4800; ++i) pcm += std::string("\x00\x40\x00\xC0", 4);  // L 0.5, R -0.5
    qivo_test::WriteFile(dir_.File("clip.pcm"), pcm);
    // 250 frames at 25 per second last 10 seconds of video.
    OpenRaw(64, 48, 2, "frame_rate=25\nnum_frames=250\n[Audio]\nfilename=clip.pcm\nsample_rate=48000\n"
                       "num_channels=2\nbit_depth=16\n");
    const host::FileInfoRecord info = Info();
    EXPECT_EQ(+info.hasAudio, 1);
    EXPECT_EQ(+info.channels, 2);
    EXPECT_EQ(+info.sampleRate, 48000.0f);
    EXPECT_EQ(+info.sampleType, 6);
    // The audio length follows the video, 10 s times 48000 = 480000 sample frames, though the PCM
    // file holds only 4800.
    EXPECT_EQ(+info.audioDuration, 480000);

    // A block at 4500, then one that continues after it and runs past the file's 4800 frames.
    std::vector<float> left(200, 9), right(200, 9);
    float* buffers[] = {left.data(), right.data()};
    // Reading 200 frames from 4500 into both channel buffers; the buffers start at 9, so any
    // sample the plug-in skips would show.
    host::AudioRequestRecord request{4500, 200, buffers, clip_.privateData};
    ASSERT_EQ(Driver().Call(host::kSelImportAudio, 0, reinterpret_cast<std::intptr_t>(&request)), 0);
    EXPECT_EQ(left[0], 0.5f);
    EXPECT_EQ(right[199], -0.5f);
    // A position of -1 continues where the previous block ended, at 4700, so this block covers
    // 4700 to 4899 and only its first 100 frames lie in the file.
    request.position = -1;
    ASSERT_EQ(Driver().Call(host::kSelImportAudio, 0, reinterpret_cast<std::intptr_t>(&request)), 0);
    EXPECT_EQ(left[0], 0.5f);     // frame 4700
    EXPECT_EQ(left[99], 0.5f);    // frame 4799, the last one
    EXPECT_EQ(left[100], 0.0f);   // silence after the end
    EXPECT_EQ(right[199], 0.0f);
}

TEST_F(ClipRequests, PixelFormatBySizeAndFieldOrder) {
    const struct {
        int width, height;
        const char* fieldType;
        std::uint32_t format;
    } cases[] = {
        {1920, 1080, "progressive", host::kPixelFormatYV17},
        {720, 576, "TFF", host::kPixelFormatYVI2},
        {1280, 720, "progressive", host::kPixelFormatYV17},
        {1024, 640, "progressive", host::kPixelFormatYV12},
        {1920, 1080, "BFF", host::kPixelFormatYVI7},
    };
    for (const auto& c : cases) {
        // Each case opens its own clip and, at the end of the iteration, closes it and clears
        // clip_ so TearDown does not close it a second time.
        OpenRaw(c.width, c.height, 1, std::string("frame_rate=25\nfield_type=") + c.fieldType + "\n");
        EXPECT_EQ(PixelFormat(), c.format) << c.width << "x" << c.height << " " << c.fieldType;
        host::FrameSizeRecord size{};
        size.privateData = clip_.privateData;
        // The frame size request takes its record in the first parameter, not the second.
        ASSERT_EQ(Driver().Call(host::kSelFrameSize, reinterpret_cast<std::intptr_t>(&size), 0), 0);
        EXPECT_EQ(+size.width, c.width);
        EXPECT_EQ(+size.height, c.height);
        Driver().Close(clip_);
        clip_ = {};
    }
}

TEST_F(ClipRequests, DescriptionDataRateAndPreferences) {
    // One picture in the file, but num_frames=100 and cache=1, both of which the description
    // repeats.
    OpenRaw(1920, 1080, 1, "frame_rate=25\nnum_frames=100\ncache=1\n");
    char text[256];
    std::memset(text, 0x5C, sizeof text);
    host::DescriptionRecord description{};
    description.privateData = clip_.privateData;
    description.bufferSize = sizeof text;
    description.buffer = text;
    ASSERT_EQ(Driver().Call(host::kSelDescription, 0, reinterpret_cast<std::intptr_t>(&description)), 0);
    EXPECT_STREQ(text, "Field Type: Progressive\nCodec: Uncompressed YV12\nNumber of Frames: 100\nCache: 1\n");
    // A small buffer gets what fits, terminated.
    description.bufferSize = 12;
    std::memset(text, 0x5C, sizeof text);
    ASSERT_EQ(Driver().Call(host::kSelDescription, 0, reinterpret_cast<std::intptr_t>(&description)), 0);
    EXPECT_STREQ(text, "Field Type:");
    EXPECT_EQ(text[12], 0x5C);

    host::DataRateRecord rate{};
    rate.privateData = clip_.privateData;
    // With no buffer the call only reports the size it needs: 800 bytes, 8 per entry for the 100
    // frames.
    ASSERT_EQ(Driver().Call(host::kSelDataRate, 0, reinterpret_cast<std::intptr_t>(&rate)), 0);
    EXPECT_EQ(+rate.bufferSize, 800);
    std::vector<std::uint32_t> table(200, 7);
    rate.buffer = reinterpret_cast<char*>(table.data());
    rate.bufferSize = 160;  // room for 20 of the 100 entries only
    rate.field28 = 5;
    // 160 bytes are 40 uint32 values, two per entry, so exactly table[0] to table[39] are written
    // and table[40] keeps its 7; field28, set to 5, comes back 0.
    ASSERT_EQ(Driver().Call(host::kSelDataRate, 0, reinterpret_cast<std::intptr_t>(&rate)), 0);
    EXPECT_EQ(+rate.field28, 0);
    EXPECT_EQ(table[0], 2147483649u);
    // 3110400 is the size of one 1920 x 1080 YV12 picture: 2073600 luma bytes plus two 960 x 540
    // chroma planes.
    EXPECT_EQ(table[1], 3110400u);
    EXPECT_EQ(table[39], 3110400u);
    EXPECT_EQ(table[40], 7u);

    host::PreferencesRecord preferences{};
    // With no buffer the first call reports the length of the preferences blob.
    ASSERT_EQ(Driver().Call(host::kSelPreferences, 0, reinterpret_cast<std::intptr_t>(&preferences)), 0);
    EXPECT_EQ(+preferences.bufferLength, 2744);
    std::vector<char> blob(2744, 0x5C);
    preferences.buffer = blob.data();
    host::FileAccessRecord access{};
    const std::u16string path = u"/clips/a.qivo";
    std::copy(path.begin(), path.end(), access.path);
    // The second call carries a file access record holding the descriptor path in UTF-16, which
    // the plug-in stores at the start of the blob.
    ASSERT_EQ(Driver().Call(host::kSelPreferences, reinterpret_cast<std::intptr_t>(&access),
                            reinterpret_cast<std::intptr_t>(&preferences)),
              0);
    // The blob was filled with 0x5C, so the string can only end at a terminator the plug-in wrote.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(blob.data())), path);
}

class FrameRequests : public ClipRequests {
protected:
    // Asks for the picture at `time` in a frame format of the given size (0 x 0: the clip's).
    std::int32_t Request(std::int64_t time, host::FrameFormat& format, host::PPixHandle& frame) {
        host::SourceVideoRecord request{};
        request.privateData = clip_.privateData;
        request.time = time;
        request.formats = &format;
        request.frame = &frame;
        // The clip's file reference goes as the first parameter, the request record as the second.
        return Driver().Call(host::kSelDeliverFrame, clip_.file, reinterpret_cast<std::intptr_t>(&request));
    }
};

TEST_F(FrameRequests, AFrameByTimeLandsInTheHostsPitchedPlanes) {
    OpenRaw(64, 48, 120, "frame_rate=30000/1001\n");
    host::FrameFormat format{0, 0, PixelFormat()};
    host::PPixHandle frame = nullptr;
    // Ticks per frame at 30000/1001, truncated the same way as in the rate cases.
    const std::int64_t perFrame = kSecond / 30000 * 1001;
    // Half a frame into frame 100 still selects frame 100, whose bytes all hold 100; the 0 x 0
    // format comes back as the clip's 64 x 48.
    ASSERT_EQ(Request(100 * perFrame + perFrame / 2, format, frame), 0);
    EXPECT_EQ(+format.width, 64);
    EXPECT_EQ(+format.height, 48);
    const host::FrameBuffer* buffer = host_.Frame(frame);
    ASSERT_NE(buffer, nullptr);
    // Checking the first and last byte of each row of all three planes, each at its own pitch,
    // shows the picture was copied row by row into the host's layout.
    for (int plane = 0; plane < 3; ++plane)
        for (int row = 0; row < buffer->Rows(plane); ++row) {
            const char* bytes = buffer->Plane(plane) + row * buffer->Pitch(plane);
            EXPECT_EQ(bytes[0], 100) << "plane " << plane << " row " << row;
            EXPECT_EQ(bytes[buffer->RowBytes(plane) - 1], 100) << "plane " << plane << " row " << row;
        }
    host_.DisposeFrame(frame);
}

TEST_F(FrameRequests, BeyondTheEndTheHostGetsBlackNotItsOwnBytes) {
    OpenRaw(64, 48, 3, "frame_rate=25\n");
    host::FrameFormat format{0, 0, PixelFormat()};
    host::PPixHandle frame = nullptr;
    // The pictures are 0 to 2, so time 3 × kSecond/25 asks for frame 3, one past the end.
    ASSERT_EQ(Request(kSecond / 25 * 3, format, frame), 0);
    const host::FrameBuffer* buffer = host_.Frame(frame);
    ASSERT_NE(buffer, nullptr);
    // Luma 16 and chroma 128 are video-range black; Plane(2)[Pitch(2)] is the first byte of that
    // plane's second row.
    EXPECT_EQ(buffer->Plane(0)[0], 16);
    EXPECT_EQ(buffer->Plane(2)[buffer->Pitch(2)], static_cast<char>(128));
    host_.DisposeFrame(frame);
}

TEST_F(FrameRequests, ASizeOrFormatOtherThanTheClipsIsRefusedWithoutABuffer) {
    OpenRaw(64, 48, 3, "frame_rate=25\n");
    const struct {
        host::FrameFormat format;
        std::int32_t result;
    } cases[] = {
        {{32, 24, host::kPixelFormatYV12}, host::kResultBadFrameSizeIndex},
        {{64, 0, host::kPixelFormatYV12}, host::kResultBadFrameSizeIndex},
        {{64, 48, 0x41524742u}, host::kResultBadFormatIndex},
    };
    // Each case is copied rather than bound by const reference, because Request takes the format
    // as a writable reference.
    for (auto c : cases) {
        host::PPixHandle frame = nullptr;
        EXPECT_EQ(Request(0, c.format, frame), c.result);
        EXPECT_EQ(frame, nullptr);
    }
    // No refused request leaves a frame allocated in the host.
    EXPECT_EQ(host_.LiveFrames(), 0u);
}

}  // namespace
