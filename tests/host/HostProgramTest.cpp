// The host program's own pieces: its command line, the frames it asks for, the samples that
// belong to them, and the files it writes, byte for byte.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/TestFiles.h"
#include "host/ArgumentList.h"
#include "host/AudioTimeline.h"
#include "host/FrameList.h"
#include "host/HostError.h"
#include "sdk/HostSdk.h"
#include "host/OutputFile.h"
#include "host/Picture.h"
#include "host/WavWriter.h"
#include "host/Y4mWriter.h"

namespace {

using host::HostError;

// The message of the HostError that `run` throws, or "" when it throws none.
template <typename Run>
std::string Failure(Run run) {
    // Only HostError is caught, so any other exception type reaches the test framework and fails
    // the test loudly instead of passing for a refusal.
    try {
        run();
    } catch (const HostError& error) {
        return error.what();
    }
    // Tests compare the result with "" to demand that no error happens, and with a message to
    // demand that exact refusal.
    return "";
}

// Each entry gives a long name, an optional short alias, and whether the option takes a value. The
// tests look an option up by its long name even when it was given as "-o".
const host::OptionSpec kOptions[] = {
    {"--output", "-o", true},
    {"--json", nullptr, false},
    {"--stream", nullptr, true},
};

TEST(ArgumentListTest, OptionsAnywhereAmongPlainArguments) {
    // Options come before, between and after plain arguments. A value is given either as the next
    // argument ("-o" then "-") or inline ("--stream=1"). A lone "-" after "-o" is taken as a
    // value, not as an option.
    const std::vector<std::string> args = {"--json", "clip.qivo", "-o", "-", "--stream=1", "more"};
    const host::ArgumentList list(args, kOptions);
    EXPECT_EQ(list.Plain(), (std::vector<std::string>{"clip.qivo", "more"}));
    EXPECT_TRUE(list.Has("--json"));
    EXPECT_EQ(list.Value("--output"), "-");
    // Number's second argument is the largest value allowed, so 1 passes with a bound of 10.
    EXPECT_EQ(list.Number("--stream", 10), 1);
    // An option that was never given yields an empty result, not an empty string.
    EXPECT_FALSE(list.Value("--nothing"));
}

TEST(ArgumentListTest, BadCommandLinesAreNamed) {
    const struct {
        std::vector<std::string> args;
        const char* message;
    } cases[] = {
        {{"clip.qivo", "--bogus"}, "unknown option --bogus"},
        {{"-x"}, "unknown option -x"},
        {{"clip.qivo", "-o"}, "--output needs a value"},
        {{"--json=yes"}, "--json takes no value"},
        {{"-o", "a", "--output", "b"}, "--output given twice"},
    };
    // Each ArgumentList is built only for its checks, and each bad command line must throw a
    // HostError whose text names the offender. Giving "-o" and then "--output" counts as the same
    // option given twice.
    for (const auto& c : cases) {
        EXPECT_EQ(Failure([&] { host::ArgumentList(c.args, kOptions); }), c.message);
    }
}

TEST(ArgumentListTest, NumbersAreWholeAndBounded) {
    const struct {
        const char* text;
        bool valid;
        std::int64_t value;
    } cases[] = {
        {"0", true, 0}, {"2147483647", true, 2147483647}, {"2147483648", false, 0}, {"99999999999999999999", false, 0},
        {"-1", false, 0}, {"+1", false, 0}, {"1.5", false, 0}, {" 1", false, 0}, {"", false, 0}, {"x", false, 0},
    };
    for (const auto& c : cases) {
        // The seed -7 would show a stray write, but the value is only compared when the text is
        // valid. The bound 2147483647 itself is accepted and one more is refused. Signs, spaces,
        // decimal points, empty text and letters are refused. The 20-digit text must be refused
        // rather than wrapping around.
        std::int64_t value = -7;
        EXPECT_EQ(host::ArgumentList::ParseWholeNumber(c.text, 2147483647, value), c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
    const std::vector<std::string> args = {"--stream", "one"};
    // The message for text that is not a number gives the allowed range, from 0 to the bound
    // passed to Number.
    EXPECT_EQ(Failure([&] { host::ArgumentList(args, kOptions).Number("--stream", 5); }),
              "--stream: 'one' is not a number from 0 to 5");
}

TEST(FrameListTest, ListsKeepTheirOrderAndRunsTheirBounds) {
    // FromList keeps entries in the order given and keeps repeats, so "4,4" yields frame 4 twice.
    EXPECT_EQ(host::FrameList::FromList("20,3,21,2").Resolve(22), (std::vector<std::int32_t>{20, 3, 21, 2}));
    EXPECT_EQ(host::FrameList::FromList("4,4").Resolve(5), (std::vector<std::int32_t>{4, 4}));
    // A range counts down when its first bound is larger, so "9-8" gives 9 then 8, and "4-4" is a
    // single frame.
    EXPECT_EQ(host::FrameList::FromList("0-2,7,4-4,9-8").Resolve(10), (std::vector<std::int32_t>{0, 1, 2, 7, 4, 9, 8}));
    // FromRun takes a start and an optional count. Without a count the run goes to the clip's last
    // frame: start 0 in a 3-frame clip gives 0, 1, 2, and start 8 in a 9-frame clip gives only 8.
    EXPECT_EQ(host::FrameList::FromRun(0, std::nullopt).Resolve(3), (std::vector<std::int32_t>{0, 1, 2}));
    EXPECT_EQ(host::FrameList::FromRun(7, 2).Resolve(9), (std::vector<std::int32_t>{7, 8}));
    EXPECT_EQ(host::FrameList::FromRun(8, std::nullopt).Resolve(9), (std::vector<std::int32_t>{8}));
}

TEST(FrameListTest, RefusalsNameTheOffender) {
    const struct {
        std::function<void()> run;
        const char* message;
    } cases[] = {
        {[] { host::FrameList::FromList("3,x,4"); }, "--frames: 'x' is neither a frame number nor a range such as 200-210"},
        {[] { host::FrameList::FromList("3,,4"); }, "--frames: '' is neither a frame number nor a range such as 200-210"},
        {[] { host::FrameList::FromList("-1"); }, "--frames: '-1' is neither a frame number nor a range such as 200-210"},
        {[] { host::FrameList::FromList("3,"); }, "--frames: '' is neither a frame number nor a range such as 200-210"},
        {[] { host::FrameList::FromList("5-"); }, "--frames: '5-' is neither a frame number nor a range such as 200-210"},
        {[] { host::FrameList::FromList("1-2-3"); },
         "--frames: '1-2-3' is neither a frame number nor a range such as 200-210"},
        {[] { host::FrameList::FromList("0-99,150,30-40").Resolve(36); },
         "frame 99 is beyond the clip's end: the clip has 36 frames, 0 to 35"},
        {[] { host::FrameList::FromList("2,40-30").Resolve(36); },
         "frame 40 is beyond the clip's end: the clip has 36 frames, 0 to 35"},
        {[] { host::FrameList::FromRun(0, 0); }, "--count: 0 frames is nothing to export"},
        {[] { host::FrameList::FromList("5,36,2").Resolve(36); },
         "frame 36 is beyond the clip's end: the clip has 36 frames, 0 to 35"},
        {[] { host::FrameList::FromRun(30, 10).Resolve(36); },
         "frame 39 is beyond the clip's end: the clip has 36 frames, 0 to 35"},
        {[] { host::FrameList::FromRun(36, std::nullopt).Resolve(36); },
         "frame 36 is beyond the clip's end: the clip has 36 frames, 0 to 35"},
        {[] { host::FrameList::FromRun(0, std::nullopt).Resolve(0); },
         "frame 0 is beyond the clip's end: the clip has no frames"},
    };
    // Text errors come from FromList before any clip length is known. An empty entry, as in "3,,4"
    // or the trailing comma of "3,", is quoted as ''. Bound errors come only from Resolve. For an
    // out-of-range range, Resolve names its larger bound: 99 for "0-99" and 40 for "40-30", not
    // 36. The first offending entry is named, so 150 is never reported. A run of 10 from 30 names
    // its last frame, 30 + 10 - 1 = 39.
    for (const auto& c : cases) EXPECT_EQ(Failure(c.run), c.message);
}

TEST(AudioTimelineTest, FramesMeetWithoutDriftOverLongRuns) {
    // 48000 Hz at 30000/1001: 1601.6 samples per frame, never a whole number for long.
    const host::AudioTimeline timeline(48000, 30000, 1001);
    // FrameStart(n) is n × 48000 × 1001 / 30000 rounded down. Frame 1 is 1601.6, giving 1601.
    // Frame 5 is exactly 8008, and frame 300 is exactly 480480.
    EXPECT_EQ(timeline.FrameStart(0), 0);
    EXPECT_EQ(timeline.FrameStart(1), 1601);
    EXPECT_EQ(timeline.FrameStart(5), 8008);
    EXPECT_EQ(timeline.FrameStart(300), 480480);
    // Ten hours of frames: still exactly the rational position.
    EXPECT_EQ(timeline.FrameStart(1078920), 1727998272);
    // The largest frame number times the largest denominator needs more than 64 bits on the
    // way, though the result fits.
    const host::AudioTimeline extreme(48000, 2147483647, 2147483647);
    // 2147483647 × 48000 × 2147483647 / 2147483647 is 2147483647 × 48000 = 103079215056000. The
    // product before the division is near 2^77, far past 64 bits.
    EXPECT_EQ(extreme.FrameStart(2147483647), 103079215056000);

    // Spans joins frames into one span only while each frame is one more than the frame before it;
    // a repeat or a jump starts a new span. A span starts at FrameStart of its first frame and
    // ends at FrameStart of the frame after its last, so neighbouring spans neither drop nor
    // double a sample.
    const auto spans = timeline.Spans({0, 1, 2, 3, 4, 20, 3, 21, 22});
    ASSERT_EQ(spans.size(), 4u);
    EXPECT_EQ(spans[0].first, 0);
    EXPECT_EQ(spans[0].count, 8008);  // five frames, exactly 5 × 1601.6
    EXPECT_EQ(spans[1].first, 32032);
    EXPECT_EQ(spans[1].count, 1601);  // frame 20 alone: frame 3 after it starts a new run
    // For frame 3, FrameStart(3) is 4804 (4804.8 rounded down) and FrameStart(4) is 6406, giving
    // 1602 samples. That is one more than frame 20's 1601, because the rounding falls differently.
    EXPECT_EQ(spans[2].first, 4804);
    EXPECT_EQ(spans[2].count, 1602);
    EXPECT_EQ(spans[3].first, 33633);  // frames 21 and 22 together
    // FrameStart(23) is 36836, and 36836 - 33633 = 3203.
    EXPECT_EQ(spans[3].count, 3203);
}

// Output files are read back whole.
struct WrittenFile {
    // Members are built in declaration order, so dir exists before path asks it for a file name.
    qivo_test::TempDir dir;
    std::string path = dir.File("out");
};

TEST(Y4mWriterTest, HeaderSaysSizeRateFieldsAspectAndRange) {
    const struct {
        host::Y4mFormat format;
        const char* header;
    } cases[] = {
        {{320, 240, 25, 1, 0, 1, 1, false}, "YUV4MPEG2 W320 H240 F25:1 Ip A1:1 C420mpeg2 XYSCSS=420MPEG2\n"},
        {{720, 576, 30000, 1001, 1, 16, 15, false}, "YUV4MPEG2 W720 H576 F30000:1001 It A16:15 C420mpeg2 XYSCSS=420MPEG2\n"},
        {{720, 480, 24000, 1001, 2, 8, 9, false}, "YUV4MPEG2 W720 H480 F24000:1001 Ib A8:9 C420mpeg2 XYSCSS=420MPEG2\n"},
        {{64, 48, 25, 1, 0, 1, 1, true}, "YUV4MPEG2 W64 H48 F25:1 Ip A1:1 C420jpeg XYSCSS=420JPEG XCOLORRANGE=FULL\n"},
    };
    // The format fields are, in order: width, height, rate numerator and denominator, an interlace
    // code, the two aspect terms, and a full-range flag. Interlace codes 0, 1 and 2 become Ip, It
    // and Ib. The full-range flag switches the chroma tag to 420jpeg and adds XCOLORRANGE=FULL.
    for (const auto& c : cases) EXPECT_EQ(host::Y4mWriter::Header(c.format), c.header);
}

// A host frame buffer of 6 × 4 whose planes hold their plane number times 100 plus the
// row times 10 plus the column, and something else in every padding byte.
host::FrameBuffer NumberedFrame(std::int32_t width, std::int32_t height) {
    host::FrameBuffer frame(host::kPixelFormatYV12, width, height);
    for (int plane = 0; plane < 3; ++plane) {
        for (std::int32_t r = 0; r < frame.Rows(plane); ++r) {
            // Each row is reached through Pitch, which is wider than RowBytes. Only the first
            // RowBytes of a row are written, and the rest keep what the buffer already held.
            char* row = frame.Plane(plane) + static_cast<std::size_t>(r) * frame.Pitch(plane);
            // The char cast wraps the V plane's values of 200 and up, which is why the expected V
            // bytes are cast the same way.
            for (std::int32_t i = 0; i < frame.RowBytes(plane); ++i) row[i] = static_cast<char>(plane * 100 + r * 10 + i);
        }
    }
    return frame;
}

TEST(Y4mWriterTest, FramesArePlanesWithoutThePitch) {
    const host::FrameBuffer frame = NumberedFrame(6, 4);
    host::Picture picture;
    picture.CopyFrom(frame);
    // There are 6 × 4 luma bytes, then 3 × 2 bytes for each chroma plane: 24 + 6 + 6 = 36 bytes,
    // with rows packed back to back.
    const std::string expectedPlanes = {
        0, 1, 2, 3, 4, 5, 10, 11, 12, 13, 14, 15, 20, 21, 22, 23, 24, 25, 30, 31, 32, 33, 34, 35,  // Y
        100, 101, 102, 110, 111, 112,                                                          // U
        static_cast<char>(200), static_cast<char>(201), static_cast<char>(202),
        static_cast<char>(210), static_cast<char>(211), static_cast<char>(212),  // V
    };
    // Picture must hold exactly 36 bytes, so CopyFrom keeps only the row bytes and drops the pitch
    // padding.
    ASSERT_EQ(picture.Size(), expectedPlanes.size());

    WrittenFile file;
    {
        // The inner scope ends out before the file is read back. Finish comes first because an
        // unfinished OutputFile is removed, as the OutputFile test shows.
        host::OutputFile out(file.path);
        host::Y4mWriter writer(out, {6, 4, 25, 1, 0, 1, 1, false});
        writer.WriteFrame(picture);
        writer.WriteFrame(picture);
        out.Finish();
    }
    const std::string header = "YUV4MPEG2 W6 H4 F25:1 Ip A1:1 C420mpeg2 XYSCSS=420MPEG2\n";
    // One header opens the stream, and each frame is a "FRAME\n" line followed by its packed
    // planes.
    EXPECT_EQ(qivo_test::ReadFile(file.path), header + "FRAME\n" + expectedPlanes + "FRAME\n" + expectedPlanes);

    host::OutputFile out(file.dir.File("other"));
    host::Y4mWriter wrongSize(out, {8, 4, 25, 1, 0, 1, 1, false});
    // The writer checks the picture's size against its own 8x4 format and throws; this second file
    // is never finished.
    EXPECT_EQ(Failure([&] { wrongSize.WriteFrame(picture); }), "picture of 6x4 in a stream of 8x4");
}

TEST(WavWriterTest, FloatSamplesInterleavedAfterAFactChunk) {
    WrittenFile file;
    const float left[] = {0.5f, -1.0f, 0.25f};
    const float right[] = {0.0f, 1.0f, -0.5f};
    {
        host::OutputFile out(file.path);
        // The format gives sample rate, channel count and the total samples per channel, announced
        // before any sample is written.
        host::WavWriter writer(out, {48000, 2, 3});
        const float* first[] = {left, right};
        // Write takes one pointer per channel and a per-channel count. Writing 2 samples and then
        // 1 from offset 2 must give the same file as a single write of 3.
        writer.Write(first, 2);
        const float* rest[] = {left + 2, right + 2};
        writer.Write(rest, 1);
        writer.Finish();
        out.Finish();
    }
    const std::string expected = std::string("RIFF", 4) + std::string("\x4a\x00\x00\x00", 4) + "WAVE" + "fmt " +
                                 std::string("\x12\x00\x00\x00", 4) +  // fmt chunk of 18 bytes
                                 std::string("\x03\x00\x02\x00", 4) +  // IEEE float, 2 channels
                                 std::string("\x80\xbb\x00\x00", 4) +  // 48000 Hz
                                 std::string("\x00\xdc\x05\x00", 4) +  // 384000 bytes per second
                                 std::string("\x08\x00\x20\x00\x00\x00", 6) +  // 8 per frame, 32 bits, no extension
                                 "fact" + std::string("\x04\x00\x00\x00\x03\x00\x00\x00", 8) + "data" +
                                 std::string("\x18\x00\x00\x00", 4);
    const std::string bytes = qivo_test::ReadFile(file.path);
    // The data after the header is 3 samples × 2 channels × 4 bytes = 24 bytes.
    ASSERT_EQ(bytes.size(), expected.size() + 24);
    EXPECT_EQ(bytes.substr(0, expected.size()), expected);
    float samples[6];
    std::memcpy(samples, bytes.data() + expected.size(), sizeof samples);
    // Interleaving puts left then right for each sample instant.
    const float interleaved[] = {0.5f, 0.0f, -1.0f, 1.0f, 0.25f, -0.5f};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(samples[i], interleaved[i]) << i;
}

// More than two channels of a known layout: an extensible header with the channel mask, and the
// channels in the mask's order whatever order they came in.
TEST(WavWriterTest, ALayoutIsAnExtensibleHeaderWithItsChannelsInMaskOrder) {
    WrittenFile file;
    const float centre[] = {0.5f}, left[] = {0.25f}, right[] = {-0.25f};
    {
        host::OutputFile out(file.path);
        host::WavFormat format{48000, 3, 1};
        // Each entry is a delivered channel's place in mask order. Centre comes first but has
        // place 2, so it is written last.
        format.positions = {2, 0, 1};  // FC FL FR as delivered
        host::WavWriter writer(out, format);
        const float* channels[] = {centre, left, right};
        writer.Write(channels, 1);
        writer.Finish();
        out.Finish();
    }
    const std::string bytes = qivo_test::ReadFile(file.path);
    // The header is 80 bytes, followed by 3 channels of one 4-byte sample each.
    ASSERT_EQ(bytes.size(), 80u + 12);
    EXPECT_EQ(bytes.substr(16, 4), std::string("\x28\x00\x00\x00", 4));  // fmt chunk of 40 bytes
    EXPECT_EQ(bytes.substr(20, 2), std::string("\xfe\xff", 2));          // WAVE_FORMAT_EXTENSIBLE
    EXPECT_EQ(bytes.substr(36, 8), std::string("\x16\x00\x20\x00\x07\x00\x00\x00", 8));  // 22, 32 bits, FL|FR|FC
    EXPECT_EQ(bytes.substr(44, 4), std::string("\x03\x00\x00\x00", 4));  // IEEE float sub-format
    float samples[3];
    // Samples follow the header at byte 80 in mask order FL, FR, FC, that is left, right, centre,
    // whatever order Write received them in.
    std::memcpy(samples, bytes.data() + 80, sizeof samples);
    EXPECT_EQ(samples[0], 0.25f);
    EXPECT_EQ(samples[1], -0.25f);
    EXPECT_EQ(samples[2], 0.5f);
    host::OutputFile out(file.path);
    host::WavFormat twice{48000, 3, 1};
    twice.positions = {0, 0, 1};
    // A layout that puts two channels at place 0 must be refused at construction. Only the
    // presence of a message is checked.
    EXPECT_NE(Failure([&] { host::WavWriter(out, twice); }), "");
}

TEST(WavWriterTest, RefusesWhatWaveCannotHoldAndCountsWhatWasWritten) {
    WrittenFile file;
    host::OutputFile out(file.path);
    EXPECT_EQ(Failure([&] { host::WavWriter(out, {48000, 0, 10}); }), "audio of 0 channels at 48000 Hz cannot be written as WAVE");
    // 200000000 samples × 6 channels × 4 bytes is 4.8 billion bytes, more than a 32-bit RIFF size
    // can hold.
    EXPECT_EQ(Failure([&] { host::WavWriter(out, {48000, 6, 200000000}); }),
              "200000000 samples of 6 channels are more than a WAVE file holds");
    host::WavWriter writer(out, {48000, 1, 4});
    const float samples[5] = {};
    const float* channels[] = {samples};
    writer.Write(channels, 3);
    // The writer counts samples against the 4 announced. After 3 have been written, 2 more would
    // pass the total, so the whole write is refused.
    EXPECT_EQ(Failure([&] { writer.Write(channels, 2); }), "more audio than the 4 samples announced");
    // The refused write added nothing, so Finish still finds 3 of 4 and will not close a short
    // file.
    EXPECT_EQ(Failure([&] { writer.Finish(); }), "wrote 3 of 4 audio samples");
}

TEST(OutputFileTest, AFileNeverFinishedIsRemovedAgain) {
    qivo_test::TempDir dir;
    {
        host::OutputFile finished(dir.File("finished"));
        host::OutputFile failed(dir.File("failed"));
        finished.Write("a", 1);
        failed.Write("b", 1);
        finished.Finish();
    }
    EXPECT_EQ(qivo_test::ReadFile(dir.File("finished")), "a");
    // access returns -1 when the path no longer exists.
    EXPECT_EQ(::access(dir.File("failed").c_str(), F_OK), -1);
}

TEST(OutputFileTest, AnUnwritableFileIsSaidAtOnce) {
    // The constructor opens the file, so a bad path fails at construction with the system's error
    // text appended, not at the first write.
    EXPECT_EQ(Failure([] { host::OutputFile("/nonexistent-folder/out.y4m"); }),
              "cannot write /nonexistent-folder/out.y4m: No such file or directory");
}

}  // namespace
