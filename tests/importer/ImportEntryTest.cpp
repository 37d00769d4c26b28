// The plug-in as the host sees it: loaded from the build's bin folder and driven through its
// entry point with the host emulation.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>
#include <thread>

#include <unistd.h>
#include <vector>

#include <mfxstructures.h>

#include "host/Host.h"
#include "host/PluginDriver.h"
#include "host/PluginLibrary.h"
#include "input/KeyframeIndexFile.h"
#include "platform/PipeClient.h"
#include "platform/PipeServer.h"
#include "tests/support/TestFiles.h"

namespace {

// Every test here loads the plug-in built into QIVO_BIN_DIR, the same library the host would load.
const std::string kPlugin = std::string(QIVO_BIN_DIR) + "/libQIVOImport.so";

class ImportEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        library_ = host::PluginLibrary::Load(kPlugin);
        // ASSERT_TRUE stops the test when the library cannot be loaded and prints the loader's
        // error.
        ASSERT_TRUE(library_.Loaded()) << library_.Error();
    }

    // After every clip is closed the host holds nothing of the plug-in's.
    void ExpectHostClean() {
        // Called once every clip is closed: the memory emulation must hold no live handles, no
        // locks left outstanding and no recorded faults, and the broker must hold no references,
        // so any leak or misuse by the plug-in fails the test that caused it.
        EXPECT_EQ(host_.Memory().LiveHandles(), 0u);
        EXPECT_EQ(host_.Memory().OutstandingLocks(), 0);
        EXPECT_EQ(host_.Memory().Faults(), 0);
        EXPECT_EQ(host_.Broker().Held(), 0);
    }

    host::Host host_;
    host::PluginLibrary library_;
    // Each call makes a new PluginDriver over host_ and the loaded entry point; tests that need
    // one driver for several calls keep the one they got.
    host::PluginDriver Driver() { return host::PluginDriver(host_, library_.Entry()); }
};

TEST_F(ImportEntryTest, SelectorTable) {
    // Requests that need no clip, each given records full of a pattern it must not touch.
    const struct {
        std::int32_t selector;
        std::int32_t result;
    } cases[] = {
        {1, 0},  {23, 0}, {24, 0}, {40, 0}, {41, 0}, {42, 0}, {43, 0},  {44, 0},
        {36, 101},
        {2, 3},  {3, 3},  {4, 3},  {5, 3},  {6, 3},  {7, 3},  {10, 3},  {11, 3},
        {15, 3}, {16, 3}, {17, 3}, {18, 3}, {19, 3}, {20, 3}, {21, 3},  {22, 3},
        {26, 3}, {28, 3}, {29, 3}, {30, 3}, {31, 3}, {32, 3}, {33, 3},  {34, 3},
        {35, 3}, {46, 3}, {48, 3}, {49, 3}, {50, 3}, {51, 3}, {54, 3},  {55, 3},
        {56, 3}, {57, 3}, {58, 3}, {59, 3}, {61, 3}, {62, 3}, {1000, 3}, {-1, 3},
        {INT32_MIN, 3},
    };
    auto driver = Driver();
    for (const auto& c : cases) {
        // Both parameters point at fresh 1024-byte buffers of 0x3C for every case, so a write by
        // one selector cannot hide behind another's.
        std::vector<unsigned char> one(1024, 0x3C), two(1024, 0x3C);
        const std::int32_t result = driver.Call(c.selector, reinterpret_cast<std::intptr_t>(one.data()),
                                                reinterpret_cast<std::intptr_t>(two.data()));
        EXPECT_EQ(result, c.result) << "selector " << c.selector;
        // Comparing whole buffers after the call proves the plug-in wrote nothing through either
        // parameter, whatever its result.
        EXPECT_EQ(one, std::vector<unsigned char>(1024, 0x3C)) << "selector " << c.selector;
        EXPECT_EQ(two, std::vector<unsigned char>(1024, 0x3C)) << "selector " << c.selector;
    }
    // Answering these selectors must leave no allocation or lock behind in the host.
    ExpectHostClean();
}

TEST_F(ImportEntryTest, IndexRequestsBeyondTheSingleEntry) {
    auto driver = Driver();
    host::PixelFormatRecord pixel{};
    std::memset(&pixel, 0x3C, sizeof pixel);
    // Index 1 goes as the first parameter of the pixel-format request; only one entry exists, so
    // the answer is 301 and the record keeps its 0x3C fill.
    EXPECT_EQ(driver.Call(host::kSelPixelFormat, 1, reinterpret_cast<std::intptr_t>(&pixel)), 301);
    EXPECT_EQ(pixel.pixelFormat, 0x3C3C3C3Cu);

    host::FrameSizeRecord size{};
    std::memset(&size, 0x3C, sizeof size);
    // The frame-size request reads its index from the record itself; index 1 is refused with 5 and
    // width and height keep the fill, read as 0x3C3C3C3C.
    size.index = 1;
    EXPECT_EQ(driver.Call(host::kSelFrameSize, reinterpret_cast<std::intptr_t>(&size), 0), 5);
    EXPECT_EQ(size.width, 0x3C3C3C3C);
    EXPECT_EQ(size.height, 0x3C3C3C3C);
}

TEST_F(ImportEntryTest, StartupAnswersByInterfaceVersion) {
    // Byte offsets of the 4-byte fields the plug-in must set to 0 in the startup record.
    const int capabilities[] = {8, 12, 36, 40, 44, 48, 52, 64, 68};
    for (std::int32_t version : {5, 6, 7}) {
        // The interface version the host claims is set before each Startup, so the record can be
        // checked for versions 5, 6 and 7 in turn.
        host_.Params()->interfaceVersion = version;
        host::ImportInfoRecord info{};
        ASSERT_EQ(Driver().Startup(info), 0);
        const auto* bytes = reinterpret_cast<const unsigned char*>(&info);
        for (std::size_t i = 0; i < sizeof info; ++i) {
            bool capability = false;
            // A byte counts as a capability byte when it lies in [at, at + 4) for any listed
            // offset; for example byte 10 falls in the field at 8, byte 12 starts the one at 12,
            // and byte 20 lies in none.
            for (int at : capabilities) capability |= i >= static_cast<std::size_t>(at) && i < static_cast<std::size_t>(at) + 4;
            // Capability bytes must be 0, bytes 72 to 75 are checked as a whole below, and every
            // other byte must still hold the driver's kHostFill, so the plug-in writes nothing
            // else.
            if (capability) {
                EXPECT_EQ(bytes[i], 0) << "version " << version << " byte " << i;
            } else if (i >= 72 && i < 76) {
                continue;
            } else {
                EXPECT_EQ(bytes[i], host::PluginDriver::kHostFill) << "version " << version << " byte " << i;
            }
        }
        // The field at 72 is written as 1 only from version 6 on; version 5 leaves the fill
        // pattern 0x5C5C5C5C.
        EXPECT_EQ(info.version6Feature72, version >= 6 ? 1 : 0x5C5C5C5C) << "version " << version;
    }
}

TEST_F(ImportEntryTest, OneFileFormat) {
    auto driver = Driver();
    host::FileFormatRecord format{};
    // Index 0 is the only file format the plug-in offers.
    ASSERT_EQ(driver.FileFormat(0, format), 0);
    EXPECT_EQ(format.fileType, 0x5149564Fu);  // 'QIVO', Q in the most significant byte
    EXPECT_EQ(format.flags8, 0);
    EXPECT_STREQ(format.formatName, "QIVO Import Descriptor");
    EXPECT_STREQ(format.shortName, "QIVO File");
    EXPECT_STREQ(format.extensions, "qivo");

    host::FileFormatRecord untouched;
    std::memset(&untouched, 0x3C, sizeof untouched);
    // A copy of the 0x3C pattern is sent, and the original is kept to compare against byte by byte
    // after the call.
    host::FileFormatRecord second = untouched;
    // Index 1 is past the single format, so the call is refused with 301 and the record must come
    // back unchanged.
    EXPECT_EQ(driver.Call(host::kSelFileFormat, 1, reinterpret_cast<std::intptr_t>(&second)), 301);
    EXPECT_EQ(std::memcmp(&second, &untouched, sizeof second), 0);
}

class ClipOpenTest : public ImportEntryTest {
protected:
    // Writes the descriptor text to clip.qivo in the test's directory and returns its path; each
    // call overwrites the same file.
    std::string Descriptor(const std::string& text) {
        const std::string path = dir_.File("clip.qivo");
        qivo_test::WriteFile(path, text);
        return path;
    }
    qivo_test::TempDir dir_;
};

TEST_F(ClipOpenTest, RawClipOpensCountsItsFramesAndCloses) {
    // Seven 64 x 48 pictures plus 100 stray bytes, which do not make an eighth picture.
    qivo_test::WriteRawClip(dir_.File("clip.yuv"), 64, 48, 7, 100);
    // The descriptor uses CRLF line endings; the lines the plug-in appends on counting use CRLF
    // too.
    const std::string text = "[Video]\r\nfilename=clip.yuv\r\nwidth=64\r\nheight=48\r\nframe_rate=25\r\n";
    const std::string path = Descriptor(text);

    auto driver = Driver();
    host::ClipState clip;
    // No num_frames is given, so this first open counts the pictures and writes the count back
    // into the descriptor.
    ASSERT_EQ(driver.Open(path, clip), 0);
    EXPECT_EQ(clip.fileType, 0x5149564Fu);
    EXPECT_NE(clip.file, host::kInvalidFileRef);
    EXPECT_NE(clip.privateData, nullptr);
    // While the clip is open the broker holds 4 references; ExpectHostClean requires them all
    // released by Close.
    EXPECT_EQ(host_.Broker().Held(), 4);
    EXPECT_EQ(host_.Memory().OutstandingLocks(), 0);
    // The count, and the size of the file it was counted in (7 frames of 4608 bytes and 100 more).
    EXPECT_EQ(qivo_test::ReadFile(path), text + "num_frames=7\r\ncounted_size=32356\r\n");

    // The record's private data can be locked and unlocked on its own.
    host::PrivateDataRecord lockRecord{clip.privateData};
    EXPECT_EQ(driver.Call(host::kSelLockPrivate, 0, reinterpret_cast<std::intptr_t>(&lockRecord)), 0);
    EXPECT_EQ(driver.Call(host::kSelUnlockPrivate, 0, reinterpret_cast<std::intptr_t>(&lockRecord)), 0);
    EXPECT_EQ(host_.Memory().OutstandingLocks(), 0);

    EXPECT_EQ(driver.Close(clip), 0);
    // Close resets the file reference to kInvalidFileRef.
    EXPECT_EQ(clip.file, host::kInvalidFileRef);
    ExpectHostClean();
}

TEST_F(ClipOpenTest, AGivenFrameCountIsNotRecounted) {
    qivo_test::WriteRawClip(dir_.File("clip.yuv"), 64, 48, 7);
    // num_frames=3 is fewer than the 7 pictures in the file; the given count is trusted and the
    // descriptor stays as written.
    const std::string text = "[Video]\nfilename=clip.yuv\nwidth=64\nheight=48\nframe_rate=25\nnum_frames=3\n";
    const std::string path = Descriptor(text);
    auto driver = Driver();
    host::ClipState clip;
    ASSERT_EQ(driver.Open(path, clip), 0);
    EXPECT_EQ(qivo_test::ReadFile(path), text);
    driver.Close(clip);
    ExpectHostClean();
}

TEST_F(ClipOpenTest, QuietThenOpenAgain) {
    qivo_test::WriteRawClip(dir_.File("clip.yuv"), 64, 48, 2);
    const std::string path = Descriptor("[Video]\nfilename=clip.yuv\nwidth=64\nheight=48\nframe_rate=25\nlog_file=clip.log\n");
    auto driver = Driver();
    host::ClipState clip;
    ASSERT_EQ(driver.Open(path, clip), 0);
    host::MemoryHandle record = clip.privateData;

    // Quiet releases the file, and clip.file becomes invalid, but the private record stays owned
    // by the host's memory.
    EXPECT_EQ(driver.Quiet(clip), 0);
    EXPECT_EQ(clip.file, host::kInvalidFileRef);
    EXPECT_TRUE(host_.Memory().Owns(record));

    // The descriptor is not read again: a changed one has no effect on the open clip.
    qivo_test::WriteFile(path, "[Video]\nfilename=elsewhere.yuv\n");
    ASSERT_EQ(driver.Open(path, clip), 0);
    EXPECT_EQ(clip.privateData, record);
    EXPECT_NE(clip.file, host::kInvalidFileRef);
    // After reopening, the broker again holds its 4 references, no more, so a quiet and reopen
    // does not add references.
    EXPECT_EQ(host_.Broker().Held(), 4);

    // Closing after a quiet quiets nothing twice and still tears the record down.
    EXPECT_EQ(driver.Quiet(clip), 0);
    // Quiet then Close must still release everything, as ExpectHostClean checks.
    EXPECT_EQ(driver.Close(clip), 0);
    ExpectHostClean();
}

// How many of this process's open files are the given file.
int OpenFilesOf(const std::string& path) {
    int count = 0;
    // Every entry of /proc/self/fd is a symbolic link to what that descriptor has open; this works
    // only on Linux.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        // read_symlink takes an error code so that a descriptor closed while listing, such as the
        // iterator's own, is skipped instead of throwing.
        const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), error);
        // canonical resolves the given path the same way the links are resolved, so relative paths
        // or symbolic links still match.
        if (!error && target == std::filesystem::canonical(path)) ++count;
    }
    return count;
}

TEST_F(ClipOpenTest, QuietAndReopenKeepOneAudioSource) {
    qivo_test::WriteRawClip(dir_.File("clip.yuv"), 64, 48, 2);
    std::string pcm;
    for (int i = 0; i < 4800; ++i) pcm += std::string("\x00\x40\x00\xC0", 4);  // L 0.5, R -0.5
    qivo_test::WriteFile(dir_.File("clip.pcm"), pcm);
    const std::string path = Descriptor("[Video]\nfilename=clip.yuv\nwidth=64\nheight=48\nframe_rate=25\nnum_frames=250\n"
                                        "[Audio]\nfilename=clip.pcm\nsample_rate=48000\nnum_channels=2\nbit_depth=16\n");
    auto driver = Driver();
    host::ClipState clip;
    ASSERT_EQ(driver.Open(path, clip), 0);
    // With audio declared, exactly one descriptor reads clip.pcm after the first open.
    EXPECT_EQ(OpenFilesOf(dir_.File("clip.pcm")), 1);
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(driver.Quiet(clip), 0);
        // A quiet releases the audio file as well as the video.
        EXPECT_EQ(OpenFilesOf(dir_.File("clip.pcm")), 0) << "round " << round;
        ASSERT_EQ(driver.Open(path, clip), 0);
        // One source reads the audio: the one the quiet left is gone, not kept beside the new one.
        EXPECT_EQ(OpenFilesOf(dir_.File("clip.pcm")), 1) << "round " << round;
    }
    std::vector<float> left(100, 9), right(100, 9);
    float* buffers[] = {left.data(), right.data()};
    // From 4750, 100 frames: 4750 to 4799 come from the file at indices 0 to 49, and from index 50
    // on comes silence.
    ASSERT_EQ(driver.ImportAudio(clip, 4750, 100, buffers), 0);
    EXPECT_EQ(left[0], 0.5f);
    EXPECT_EQ(right[49], -0.5f);
    EXPECT_EQ(left[50], 0.0f);  // after the file's last frame
    EXPECT_EQ(driver.Close(clip), 0);
    // Closing releases the last descriptor on the audio file.
    EXPECT_EQ(OpenFilesOf(dir_.File("clip.pcm")), 0);
    ExpectHostClean();
}

TEST_F(ClipOpenTest, RefusedOpensKeepTheRecordForTheClose) {
    qivo_test::WriteRawClip(dir_.File("clip.yuv"), 64, 48, 2);
    const struct {
        const char* text;
        // The cases cover a missing media file, a missing filename, a decoder that finds no
        // header, raw video missing its size or rate or with a rate that does not parse, raw audio
        // missing its format or with zero channels, and widths too large or odd.
        bool fileKept;  // the media file opened before the refusal
    } cases[] = {
        {"[Video]\nfilename=missing.yuv\nwidth=64\nheight=48\nframe_rate=25\n", false},
        {"[Video]\nwidth=64\nheight=48\nframe_rate=25\n", false},
        // Raw pictures are no H.264 stream: the decoder finds no sequence header.
        {"[Video]\nfilename=clip.yuv\ncodec=h264\nnum_frames=2\n", true},
        // Raw pictures without a size or a rate cannot be found in the file.
        {"[Video]\nfilename=clip.yuv\nframe_rate=25\n", true},
        {"[Video]\nfilename=clip.yuv\nwidth=64\nheight=48\n", true},
        {"[Video]\nfilename=clip.yuv\nwidth=64\nheight=48\nframe_rate=abc\n", true},
        // Raw audio without its format cannot be read.
        {"[Video]\nfilename=clip.yuv\nwidth=64\nheight=48\nframe_rate=25\n[Audio]\nfilename=a.pcm\n", true},
        {"[Video]\nfilename=clip.yuv\nwidth=64\nheight=48\nframe_rate=25\n[Audio]\nfilename=a.pcm\n"
         "sample_rate=48000\nnum_channels=0\nbit_depth=16\n", true},
        // Sizes no picture has.
        {"[Video]\nfilename=clip.yuv\nwidth=100000\nheight=48\nframe_rate=25\n", true},
        {"[Video]\nfilename=clip.yuv\nwidth=63\nheight=48\nframe_rate=25\n", true},
    };
    for (const auto& c : cases) {
        const std::string path = Descriptor(c.text);
        auto driver = Driver();
        host::ClipState clip;
        // Every case is refused with kResultCannotOpen, yet privateData is set, so Close must
        // still be called to free the record.
        EXPECT_EQ(driver.Open(path, clip), host::kResultCannotOpen) << c.text;
        EXPECT_NE(clip.privateData, nullptr) << c.text;
        // fileKept tells whether the media file had already been opened when the refusal came; it
        // stays open until Close.
        EXPECT_EQ(clip.file != host::kInvalidFileRef, c.fileKept) << c.text;
        // A refusal leaves no private data locked.
        EXPECT_EQ(host_.Memory().OutstandingLocks(), 0) << c.text;
        EXPECT_EQ(driver.Close(clip), 0);
        ExpectHostClean();
    }
}

TEST_F(ClipOpenTest, EveryRefusalIsExplainedInTheClipsLog) {
    qivo_test::WriteRawClip(dir_.File("clip.yuv"), 64, 48, 2);
    const struct {
        const char* video;  // the section's keys besides the log
        std::string line;   // the clip's log holds this line
    } cases[] = {
        {"filename=missing.yuv\nwidth=64\nheight=48\nframe_rate=25\n",
         "\nERROR: Cannot open video file " + dir_.File("missing.yuv") + ": No such file or directory.\n"},
        {"width=64\nheight=48\nframe_rate=25\n",
         "\nERROR: The descriptor " + dir_.File("clip.qivo") + " names no video file (\"filename\" in section \"Video\").\n"},
        {"filename=clip.yuv\nframe_rate=25\n",
         "\nERROR: An uncompressed clip needs an even \"width\" and \"height\" of at most 16384 in section \"Video\".\n"},
        {"filename=clip.yuv\nwidth=64\nheight=48\n",
         "\nERROR: An uncompressed clip needs a \"frame_rate\" in section \"Video\".\n"},
        {"filename=clip.yuv\nwidth=64\nheight=48\nframe_rate=25\n[Audio]\nfilename=a.pcm\n",
         "\nERROR: Raw audio needs \"sample_rate\", \"num_channels\" and \"bit_depth\" (1 to 32) in section \"Audio\".\n"},
        {"filename=clip.yuv\ncodec=h264\nnum_frames=2\n",
         "\nERROR: expect more data at input (-10),\tsrc\\pipeline_decode (123)\n"},
        {"filename=clip.yuv\ncodec=h264\nnum_frames=2\nseek=sometimes\n",
         "\nERROR: \"seek\" in section \"Video\" takes \"start\" or \"keyframe\".\n"},
    };
    for (const auto& c : cases) {
        // Each descriptor begins with log_file=clip.log, so every refusal is written to a log in
        // the test's directory.
        const std::string path = Descriptor(std::string("[Video]\nlog_file=clip.log\n") + c.video);
        auto driver = Driver();
        host::ClipState clip;
        // The log is read only after Close, when the plug-in has finished with the clip.
        EXPECT_EQ(driver.Open(path, clip), host::kResultCannotOpen) << c.video;
        EXPECT_EQ(driver.Close(clip), 0);
        const std::string log = qivo_test::ReadFile(dir_.File("clip.log"));
        // Each expected line starts with a newline, so it must begin a line of the log.
        EXPECT_NE(log.find(c.line), std::string::npos) << "missing: " << c.line << "\nin:\n" << log;
        ExpectHostClean();
    }
}

TEST_F(ClipOpenTest, AHostWithoutSuitesGetsNoFrameRate) {
    qivo_test::WriteRawClip(dir_.File("clip.yuv"), 64, 48, 2);
    const std::string path = Descriptor("[Video]\nfilename=clip.yuv\nwidth=64\nheight=48\nframe_rate=25\n");
    // The host stops offering its suites through the broker; without the time suite no frame rate
    // can be given, so even a valid raw clip is refused.
    host_.SetBrokerOffered(false);
    auto driver = Driver();
    host::ClipState clip;
    EXPECT_EQ(driver.Open(path, clip), host::kResultCannotOpen);
    EXPECT_EQ(driver.Close(clip), 0);
    ExpectHostClean();
}

TEST_F(ClipOpenTest, LogFileIsCreatedAtTheFirstOpen) {
    qivo_test::WriteRawClip(dir_.File("clip.yuv"), 64, 48, 2);
    // An old log is left in place before the open.
    qivo_test::WriteFile(dir_.File("clip.log"), "old contents");
    const std::string path = Descriptor("[Video]\nfilename=clip.yuv\nwidth=64\nheight=48\nframe_rate=25\nlog_file=clip.log\n");
    auto driver = Driver();
    host::ClipState clip;
    ASSERT_EQ(driver.Open(path, clip), 0);
    // A successful open starts the log afresh and writes nothing into it.
    EXPECT_EQ(qivo_test::ReadFile(dir_.File("clip.log")), "");
    driver.Close(clip);
    ExpectHostClean();
}

// Transport streams of 12 pictures, made with ffmpeg at test time.
TEST_F(ClipOpenTest, FirstOpenCountsATransportStreamOnceAndStoresTheCount) {
    // Without ffmpeg on the path the test is skipped rather than failed.
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg not installed";
    const struct {
        const char* codec;
        const char* encoder;
    } cases[] = {{"mpeg2", "mpeg2video"}, {"h264", "libx264"}};
    for (const auto& c : cases) {
        const std::string ts = dir_.File(std::string(c.codec) + ".ts");
        const std::string make = std::string("ffmpeg -v error -y -f lavfi -i testsrc=size=160x120:rate=25 ") +
                                 "-frames:v 12 -pix_fmt yuv420p -c:v " + c.encoder + " -f mpegts '" + ts + "'";
        // ffmpeg writes a 160 x 120 test pattern, 12 pictures at 25 per second, as an MPEG
        // transport stream.
        ASSERT_EQ(std::system(make.c_str()), 0) << make;

        const std::string text = std::string("[Video]\nfilename=") + c.codec + ".ts\ncodec=" + c.codec + "\ncontainer=TS\n";
        const std::string path = Descriptor(text);
        auto driver = Driver();
        host::ClipState clip;
        EXPECT_EQ(driver.Open(path, clip), host::kResultSuccess);
        driver.Close(clip);
        // The first open counts the 12 pictures and stores the count with the size of the file it
        // was counted in.
        EXPECT_EQ(qivo_test::ReadFile(path), text + "num_frames=12\ncounted_size=" + std::to_string(std::filesystem::file_size(ts)) + "\n")
            << c.codec;

        // A stored count is used as it stands: no second pass, without a size beside it or with
        // the file's own; a count stored at another size is made again.
        const std::string size = std::to_string(std::filesystem::file_size(ts));
        // One 188-byte transport stream packet less than the real size, so the stored size no
        // longer matches.
        const std::string other = std::to_string(std::filesystem::file_size(ts) - 188);
        // 99 is deliberately wrong: a descriptor left unchanged proves no second counting pass
        // ran.
        for (const std::string& kept : {text + "num_frames=99\n", text + "num_frames=99\ncounted_size=" + size + "\n"}) {
            qivo_test::WriteFile(path, kept);
            host::ClipState again;
            EXPECT_EQ(driver.Open(path, again), host::kResultSuccess);
            driver.Close(again);
            EXPECT_EQ(qivo_test::ReadFile(path), kept) << c.codec;
        }
        qivo_test::WriteFile(path, text + "num_frames=99\ncounted_size=" + other + "\n");
        host::ClipState stale;
        EXPECT_EQ(driver.Open(path, stale), host::kResultSuccess);
        driver.Close(stale);
        // The mismatching size makes the plug-in count again and store the true 12 with the
        // current size.
        EXPECT_EQ(qivo_test::ReadFile(path), text + "num_frames=12\ncounted_size=" + size + "\n") << c.codec;
        ExpectHostClean();
    }
}

// With restarts at keyframes the counting pass indexes the keyframes too, and keeps the index
// beside the descriptor, for the media as it is.
TEST_F(ClipOpenTest, WithKeyframeSeekTheCountingPassKeepsTheKeyframeIndex) {
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg not installed";
    const struct {
        const char* file;
        const char* codec;
        std::uint32_t codecId;
        bool transportStream;
        const char* output;
    } cases[] = {{"mpeg2.ts", "mpeg2", MFX_CODEC_MPEG2, true, "-c:v mpeg2video -g 6 -f mpegts"},
                 {"h264.264", "h264", MFX_CODEC_AVC, false, "-c:v libx264 -g 6 -f h264"}};
    for (const auto& c : cases) {
        const std::string media = dir_.File(c.file);
        const std::string make = std::string("ffmpeg -v error -y -f lavfi -i testsrc=size=160x120:rate=25 ") +
                                 "-frames:v 24 -pix_fmt yuv420p " + c.output + " '" + media + "'";
        ASSERT_EQ(std::system(make.c_str()), 0) << make;
        const std::string path = Descriptor(std::string("[Video]\nfilename=") + c.file + "\ncodec=" + c.codec + "\n" +
                                            (c.transportStream ? "container=TS\n" : "") + "seek=keyframe\n");
        auto driver = Driver();
        host::ClipState clip;
        EXPECT_EQ(driver.Open(path, clip), host::kResultSuccess);
        driver.Close(clip);
        EXPECT_NE(qivo_test::ReadFile(path).find("num_frames=24\n"), std::string::npos) << c.file;
        qivo::KeyframeIndexFile::Media described;
        // Describe records the media as it is now; the index file is accepted only if it was
        // written for that same media.
        ASSERT_TRUE(qivo::KeyframeIndexFile::Describe(media, c.codecId, c.transportStream, &described));
        qivo::KeyframeIndex index;
        std::string why;
        // The index is kept at the descriptor's path with ".idx" appended; why holds the reason
        // whenever the outcome is not kRead.
        EXPECT_EQ(qivo::KeyframeIndexFile::Read(path + ".idx", described, &index, &why),
                  qivo::KeyframeIndexFile::Outcome::kRead)
            << c.file << ": " << why;
        EXPECT_EQ(index.pictures, 24) << c.file;
        EXPECT_GE(index.points.size(), 4u) << c.file;
        ExpectHostClean();
    }
}

// Serves the same bytes to every client of a named pipe, one server instance after another as
// a Windows pipe server does, and counts the clients.
class PipeFeeder {
public:
    PipeFeeder(std::string name, std::string bytes) : name_(std::move(name)), bytes_(std::move(bytes)) {
        std::future<void> listening = listening_.get_future();
        // The serving thread creates the first pipe instance before it signals, so the constructor
        // returns only once a client can open the pipe.
        serving_ = std::thread([this] { Serve(); });
        listening.wait();  // a client opening now finds the pipe
    }
    ~PipeFeeder() {
        // stop_ is set before the wake-up client connects, so Serve returns on that connection
        // without counting it.
        stop_ = true;
        platform::FileHandle wake;  // a client for the instance that waits for one
        platform::PipeClient::TryOpen(name_, wake);
        // The serving thread is joined first, then every writer, so no thread outlives the bytes
        // and name it uses.
        serving_.join();
        for (std::thread& writer : writers_) writer.join();
    }
    int Clients() const { return clients_; }

private:
    void Serve() {
        while (!stop_) {
            platform::PipeServer server = platform::PipeServer::Create(name_, 0);
            // The signal is given once, on the first pass, before the check on server so that a
            // failed creation cannot leave the constructor waiting forever.
            if (clients_ == 0) listening_.set_value();
            if (!server) return;
            platform::FileHandle connection = server.Connect();
            // A stop or a failed connection ends serving; otherwise the client is counted and a
            // new instance is made for the next client.
            if (stop_ || !connection.Valid()) return;
            ++clients_;
            // A client that never reads holds its writer until it hangs up.
            writers_.emplace_back([this, connection = std::move(connection)]() mutable {
                connection.WriteAll(bytes_.data(), bytes_.size());
            });
        }
    }

    const std::string name_, bytes_;
    std::promise<void> listening_;
    std::atomic<bool> stop_{false};
    std::atomic<int> clients_{0};
    std::vector<std::thread> writers_;
    std::thread serving_;
};

// A pipe cannot be read twice, so it gets no counting pass; without a count the clip cannot open.
TEST_F(ClipOpenTest, ATransportStreamFromAPipeIsNotCountedAndWithoutACountDoesNotOpen) {
    if (std::system("command -v ffmpeg >/dev/null 2>&1") != 0) GTEST_SKIP() << "ffmpeg not installed";
    const std::string ts = dir_.File("clip.ts");
    const std::string make = "ffmpeg -v error -y -f lavfi -i testsrc=size=160x120:rate=25 -frames:v 12 "
                             "-pix_fmt yuv420p -c:v libx264 -f mpegts '" + ts + "'";
    ASSERT_EQ(std::system(make.c_str()), 0) << make;
    // The process id makes the pipe name unique for each test process.
    const std::string pipe = "\\\\.\\pipe\\qivo-clip-" + std::to_string(::getpid());
    const std::string text = "[Video]\nfilename=" + pipe + "\ncodec=h264\ncontainer=TS\nlog_file=clip.log\n";
    const std::string path = Descriptor(text);
    {
        // The feeder and driver live in this block, so the pipe is torn down and its writers
        // joined before the files are checked.
        PipeFeeder feeder(pipe, qivo_test::ReadFile(ts));
        auto driver = Driver();
        host::ClipState clip;
        EXPECT_EQ(driver.Open(path, clip), host::kResultCannotOpen);
        driver.Close(clip);
        // The host's own open of the file and the decoder's: no third reader counted pictures.
        EXPECT_EQ(feeder.Clients(), 2);
    }
    // No count was stored, so the descriptor is unchanged.
    EXPECT_EQ(qivo_test::ReadFile(path), text);
    const std::string log = qivo_test::ReadFile(dir_.File("clip.log"));
    // Without a count the clip reports that it is too small for one frame, and the open is
    // refused.
    EXPECT_NE(log.find("\nERROR: File too small for even one frame.\n"), std::string::npos) << log;
    ExpectHostClean();
}

}  // namespace
