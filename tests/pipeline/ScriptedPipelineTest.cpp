// The pipeline and the frame iterator against a scripted Media SDK runtime, for what a real
// decoder never does on demand: old API versions, a busy device, too few surfaces, a header
// beyond the first megabyte, pictures the writer refuses.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "ScriptStream.h"
#include "ScriptedRuntime.h"
#include "common/CEnvFile.h"
#include "pipeline/CDecodingIterator.h"
#include "source/FrameSource.h"
#include "tests/support/LogCapture.h"
#include "writers/CSmplYUVMemWriter.h"

namespace {

using qivo_script::ScriptHeader;
using qivo_script::ScriptStream;
using Bytes = std::vector<std::uint8_t>;

// H.264 input is read unit by unit: scripted records travel inside NAL units.
Bytes Nal(const Bytes& payload) {
    // Wraps a scripted record as one NAL unit: a four-byte start code and one header byte go
    // before the payload, so the H.264 reader finds a unit boundary in front of each record it is
    // given.
    Bytes unit = {0, 0, 0, 1, 0x01};
    unit.insert(unit.end(), payload.begin(), payload.end());
    return unit;
}

class TempFile {
public:
    // mkstemp replaces the XXXXXX in the array with a unique name and creates the file, so the
    // name must be a writable array and not a literal. The bytes go in through a second stream
    // opened on that path, and the descriptor is closed only after that stream has been flushed
    // and destroyed.
    explicit TempFile(const Bytes& bytes) {
        char name[] = "/tmp/qivo-scripted-XXXXXX";
        const int fd = ::mkstemp(name);
        path_ = name;
        std::ofstream(path_, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
        ::close(fd);
    }
    // Removing the file on destruction means each test that declares a TempFile leaves nothing in
    // /tmp, even when an ASSERT ends the test early.
    ~TempFile() { std::remove(path_.c_str()); }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

class ScriptedPipeline : public ::testing::Test {
protected:
    // Returns the fixture's settings by reference so a test can set one more field on the same
    // line, as in Settings(file).memoryType = ...; the output format is always YV12, which the
    // picture offsets used in Next depend on.
    qivo::SourceSettings& Settings(const TempFile& file, std::uint32_t codec = MFX_CODEC_MPEG2) {
        settings.codec = codec;
        settings.inputFiles = {file.Path()};
        settings.outputFourCC = MFX_FOURCC_YV12;
        return settings;
    }
    // The writer takes viewCount, record and writerFlags as they are at this moment, so a test
    // must set them before Initialize; MarkMvc is called only when the stereo flag is set.
    void MakeIterator() {
        writer = std::make_unique<qivo::CSmplYUVMemWriter>(Env(), settings.viewCount, record, settings.writerFlags);
        iterator = std::make_unique<qivo::CDecodingIterator>(Env(), *writer);
        if (settings.mvcFlags & qivo::kMvcStereo) iterator->MarkMvc();
    }
    // Builds a new writer and iterator on each call, then hands the settings over by pointer;
    // Initialize may change them, for example viewCount in
    // MvcViewCountIsOneMoreThanTheLargestViewId.
    mfxStatus Initialize() {
        MakeIterator();
        return iterator->Initialize(&settings);
    }
    // The next picture: its luma byte (the scripted frame index) and its first Cb byte (128 + view).
    std::pair<int, int> Next(mfxStatus expected = MFX_ERR_NONE) {
        // The status check runs even when a failure is expected, so a test that only calls
        // Next(MFX_ERR_MORE_DATA) still checks the decoder's answer.
        EXPECT_EQ(iterator->DecodeNextFrame(), expected);
        // No picture is read after an expected failure or when the writer marked nothing ready;
        // {-1, -1} then matches no scripted index.
        if (expected != MFX_ERR_NONE || !record.IsReady()) return {-1, -1};
        // Clearing the ready mark first means the next call can only see a picture written by its
        // own decode.
        record.ClearReady();
        // The chroma plane starts right after width * height luma bytes; for 320x240 that is
        // offset 76800.
        return {record.data[0], record.data[std::size_t{record.width} * record.height]};
    }
    // Each call returns a new lambda that points at the same env, so the writer and the iterator
    // both report into the CEnvFile whose ErrorText the tests compare.
    qivo::EnvironmentSource Env() {
        return [this]() -> qivo::CEnvironment* { return &env; };
    }

    qivo_script::ScriptedRuntime runtime;  // before anything else touches the SDK
    // Members are initialized in the order they are declared, so this reference needs runtime to
    // be declared above it.
    qivo_script::ScriptControl& control = runtime.Control();
    qivo::CEnvFile env;
    qivo::SourceSettings settings;
    qivo::FrameRecord record;
    // Members are destroyed in reverse order, so the iterator, which holds a reference to *writer,
    // goes first, and the writer goes before the record it fills.
    std::unique_ptr<qivo::CSmplYUVMemWriter> writer;
    std::unique_ptr<qivo::CDecodingIterator> iterator;
};

// One set-up case. arrange scripts the runtime and adjusts settings before Initialize, and status
// is what Initialize must return.
struct SetUpFailure {
    const char* name;
    std::function<void(qivo_script::ScriptControl&, qivo::SourceSettings&)> arrange;
    std::uint32_t codec;
    mfxStatus status;
    std::string errorText;  // everything collected, exactly
};

// Gives the scripted fixture a SetUpFailure parameter, so each row of kSetUpFailures runs on a
// fresh runtime and environment.
class SetUpFailures : public ScriptedPipeline, public ::testing::WithParamInterface<SetUpFailure> {};

// arrange runs after Settings so that what it sets in settings is not overwritten; the input is
// wrapped with Nal for every codec, since some rows use AVC, which reads the input unit by unit.
TEST_P(SetUpFailures, ReportOnceWhereTheyHappen) {
    const SetUpFailure& c = GetParam();
    const TempFile file(Nal(ScriptStream::Join({ScriptStream::Header(), ScriptStream::Frames(0, 4)})));
    Settings(file, c.codec);
    c.arrange(control, settings);
    EXPECT_EQ(Initialize(), c.status);
    EXPECT_EQ(env.ErrorText(), c.errorText);
}

// The API version rows work through apiMajor and apiMinor, which MFXQueryVersion reports.
// PartialAccelerationIsOnlyAWarning shows that a warning from decoder Init still writes a line but
// leaves the status at MFX_ERR_NONE.
const SetUpFailure kSetUpFailures[] = {
    {"MvcOnApi12", [](auto& c, auto& s) { c.apiMinor = 2; s.mvcFlags = qivo::kMvcStereo; s.viewCount = 2; },
     MFX_CODEC_AVC, MFX_ERR_UNSUPPORTED, "ERROR: MVC is not supported in the 1.2 API version.\n"},
    {"MvcOnApi20", [](auto& c, auto& s) { c.apiMajor = 2; c.apiMinor = 0; s.mvcFlags = qivo::kMvcStereo; },
     MFX_CODEC_AVC, MFX_ERR_UNSUPPORTED, "ERROR: MVC is not supported in the 2.0 API version.\n"},
    {"JpegOnApi12", [](auto& c, auto&) { c.apiMinor = 2; }, MFX_CODEC_JPEG, MFX_ERR_UNSUPPORTED,
     "ERROR: JPEG is not supported in the 1.2 API version.\n"},
    // The pool refuses without a line of its own; the set-up names the step.
    {"FewerSurfacesThanAsyncDepth", [](auto& c, auto& s) { c.suggestedSurfaces = 3; s.asyncDepth = 4; },
     MFX_CODEC_MPEG2, MFX_ERR_MEMORY_ALLOC,
     "ERROR: failed to allocate memory (-4),\tsrc\\pipeline_decode (818)\n\n"},
    {"QueryRefused", [](auto& c, auto&) { c.queryStatus = MFX_ERR_INVALID_VIDEO_PARAM; }, MFX_CODEC_MPEG2,
     MFX_ERR_INVALID_VIDEO_PARAM,
     "ERROR: invalid video parameters (-15),\tsrc\\pipeline_decode (297)\n\n"
     "ERROR: invalid video parameters (-15),\tsrc\\pipeline_decode (818)\n\n"},
    {"DecoderInitRefused", [](auto& c, auto&) { c.initStatus = MFX_ERR_UNSUPPORTED; }, MFX_CODEC_MPEG2,
     MFX_ERR_UNSUPPORTED, "ERROR: Cannot initiate Intel Media Decoder.\n"},
    {"PartialAccelerationIsOnlyAWarning", [](auto& c, auto&) { c.initStatus = MFX_WRN_PARTIAL_ACCELERATION; },
     MFX_CODEC_MPEG2, MFX_ERR_NONE, "ERROR: WARNING: partial acceleration\n\n"},
    {"HeaderParseFails", [](auto& c, auto&) { c.headerStatus = MFX_ERR_UNSUPPORTED; }, MFX_CODEC_MPEG2,
     MFX_ERR_UNSUPPORTED,
     "ERROR: undeveloped feature (-3),\tsrc\\pipeline_decode (191)\n\n"
     "ERROR: undeveloped feature (-3),\tsrc\\pipeline_decode (786)\n\n"},
    // A session on the second adapter asks for a device there, and there is only one.
    {"Direct3D9OnAnAdapterThatDoesNotExist",
     [](auto& c, auto& s) { c.reportedImpl = MFX_IMPL_HARDWARE2; s.memoryType = qivo::kMemoryD3D9; }, MFX_CODEC_MPEG2,
     MFX_ERR_NULL_PTR,
     "ERROR: D3D initialization failed.\n"
     "ERROR: null pointer (-2),\tsrc\\pipeline_decode (814)\n\n"},
    {"Direct3D11OnAnAdapterThatDoesNotExist",
     [](auto& c, auto& s) { c.reportedImpl = MFX_IMPL_HARDWARE3; s.memoryType = qivo::kMemoryD3D11; },
     MFX_CODEC_MPEG2, MFX_ERR_DEVICE_FAILED,
     "ERROR: D3D initialization failed.\n"
     "ERROR: device operation failure (-17),\tsrc\\pipeline_decode (814)\n\n"},
};

// The case name becomes the test name suffix; gtest needs these names to be unique and made only
// of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, SetUpFailures, ::testing::ValuesIn(kSetUpFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// Video memory: the device's handle goes to a session that is not software, the allocator is
// registered, and pictures come back through it.
struct VideoMemoryCase {
    const char* name;
    std::uint32_t memoryType;
    mfxIMPL reportedImpl;
    int handlesGiven;
    mfxHandleType handleType;
};

// Only the hardware rows expect the device handle, and the Direct3D 11 hardware row reports
// VIA_D3D11 as the runtime would for that device.
const VideoMemoryCase kVideoMemoryCases[] = {
    {"Direct3D9Software", qivo::kMemoryD3D9, MFX_IMPL_SOFTWARE, 0, static_cast<mfxHandleType>(0)},
    {"Direct3D9Hardware", qivo::kMemoryD3D9, MFX_IMPL_HARDWARE, 1, MFX_HANDLE_D3D9_DEVICE_MANAGER},
    {"Direct3D11Software", qivo::kMemoryD3D11, MFX_IMPL_SOFTWARE, 0, static_cast<mfxHandleType>(0)},
    {"Direct3D11Hardware", qivo::kMemoryD3D11, MFX_IMPL_HARDWARE | MFX_IMPL_VIA_D3D11, 1, MFX_HANDLE_D3D11_DEVICE},
};

class VideoMemory : public ScriptedPipeline, public ::testing::WithParamInterface<VideoMemoryCase> {};

// MPEG-2 input is passed without Nal. Besides the handle, the test checks that the allocator is
// registered once and that decoding was initialized for video memory output, then reads pictures 0
// to 2 by their luma byte.
TEST_P(VideoMemory, GivesTheDeviceToAHardwareSessionAndDeliversThroughTheAllocator) {
    const VideoMemoryCase& c = GetParam();
    const TempFile file(ScriptStream::Join({ScriptStream::Header(), ScriptStream::Frames(0, 3)}));
    Settings(file).memoryType = c.memoryType;
    control.reportedImpl = c.reportedImpl;
    ASSERT_EQ(Initialize(), MFX_ERR_NONE) << env.ErrorText();
    EXPECT_EQ(control.calls.setHandle, c.handlesGiven);
    EXPECT_EQ(control.handleType, c.handleType);
    EXPECT_EQ(control.calls.setFrameAllocator, 1);
    EXPECT_EQ(control.initParams.IOPattern, MFX_IOPATTERN_OUT_VIDEO_MEMORY);
    EXPECT_EQ(Next().first, 0);
    EXPECT_EQ(Next().first, 1);
    EXPECT_EQ(Next().first, 2);
}

INSTANTIATE_TEST_SUITE_P(Kinds, VideoMemory, ::testing::ValuesIn(kVideoMemoryCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The scripted runtime accepts only software or auto base types, so both attempts fail: first any
// hardware adapter, then the first adapter, and then one line is written for the whole failure.
TEST_F(ScriptedPipeline, HardwareWithSystemMemoryTriesEveryAdapterThenTheFirst) {
    const TempFile file(ScriptStream::Header());
    Settings(file).impl = MFX_IMPL_HARDWARE_ANY;
    EXPECT_LT(Initialize(), MFX_ERR_NONE);
    ASSERT_EQ(control.calls.init, 2);
    EXPECT_EQ(control.initImpls[0], MFX_IMPL_HARDWARE_ANY);
    EXPECT_EQ(control.initImpls[1], MFX_IMPL_HARDWARE);
    EXPECT_EQ(env.ErrorText(), "ERROR: Cannot initialize Intel Media SDK session.\n");
}

// With Direct3D 11 memory, VIA_D3D11 is added to the requested implementation and there is no
// second attempt.
TEST_F(ScriptedPipeline, HardwareWithVideoMemoryAsksOnceThroughItsDevice) {
    const TempFile file(ScriptStream::Header());
    Settings(file).impl = MFX_IMPL_HARDWARE_ANY;
    settings.memoryType = qivo::kMemoryD3D11;
    EXPECT_LT(Initialize(), MFX_ERR_NONE);
    ASSERT_EQ(control.calls.init, 1);
    EXPECT_EQ(control.initImpls[0], MFX_IMPL_HARDWARE_ANY | MFX_IMPL_VIA_D3D11);
}

// The header lies 3 MiB into the file, so the search buffer has to grow past 3 MiB; sizes that
// repeat are collapsed so that only each growth is counted: 1 MiB, then 2 MiB, then 4 MiB, the
// first that can hold it.
TEST_F(ScriptedPipeline, AHeaderBeyondTheFirstMegabyteGrowsTheBuffer) {
    const TempFile file(ScriptStream::Join(
        {ScriptStream::Junk(3 * 1048576), ScriptStream::Header(), ScriptStream::Frames(0, 2)}));
    Settings(file);
    control.keepUnreadOnMoreData = true;
    ASSERT_EQ(Initialize(), MFX_ERR_NONE) << env.ErrorText();
    std::vector<mfxU32> sizes;
    for (int i = 0; i < control.calls.decodeHeader; ++i)
        if (sizes.empty() || sizes.back() != control.headerCalls[i].maxLength)
            sizes.push_back(control.headerCalls[i].maxLength);
    EXPECT_EQ(sizes, (std::vector<mfxU32>{1048576, 2097152, 4194304}));
    EXPECT_EQ(Next().first, 0);
    EXPECT_EQ(Next().first, 1);
}

// 200000 bytes of junk and no header: exactly one header call may carry the end-of-stream flag
// before MFX_ERR_MORE_DATA is returned.
TEST_F(ScriptedPipeline, WithoutAHeaderTheEndOfInputIsTriedOnce) {
    const TempFile file(ScriptStream::Junk(200000));
    Settings(file);
    EXPECT_EQ(Initialize(), MFX_ERR_MORE_DATA);
    int withEndMark = 0;
    for (int i = 0; i < control.calls.decodeHeader; ++i) withEndMark += control.headerCalls[i].eos;
    EXPECT_EQ(withEndMark, 1);
    EXPECT_EQ(env.ErrorText(),
              "ERROR: expect more data at input (-10),\tsrc\\pipeline_decode (123)\n\n"
              "ERROR: expect more data at input (-10),\tsrc\\pipeline_decode (786)\n\n");
}

// View ids 0 and 2 give a count of 2 + 1 = 3, which replaces the 2 the test asked for.
TEST_F(ScriptedPipeline, MvcViewCountIsOneMoreThanTheLargestViewId) {
    ScriptHeader header;
    header.viewIds = {0, 2};
    const TempFile file(Nal(ScriptStream::Join({ScriptStream::Header(header), ScriptStream::Frames(0, 2)})));
    Settings(file, MFX_CODEC_AVC).mvcFlags = qivo::kMvcStereo;
    settings.viewCount = 2;
    ASSERT_EQ(Initialize(), MFX_ERR_NONE) << env.ErrorText();
    EXPECT_EQ(settings.viewCount, 3u);
}

// With two pictures held by the decoder, all six still arrive in order, and the two reads after
// the last one report MFX_ERR_MORE_DATA without writing an error line.
TEST_F(ScriptedPipeline, TheFirstPictureComesFromWhatTheHeaderSearchLeftAndTheStreamDrainsToTheEnd) {
    const TempFile file(ScriptStream::Join({ScriptStream::Header(), ScriptStream::Frames(0, 6)}));
    Settings(file);
    control.holdFrames = 2;
    ASSERT_EQ(Initialize(), MFX_ERR_NONE);
    for (int n = 0; n < 6; ++n) EXPECT_EQ(Next().first, n);
    Next(MFX_ERR_MORE_DATA);
    Next(MFX_ERR_MORE_DATA);
    EXPECT_EQ(env.ErrorText(), "");
}

// busyReturns is set after Initialize, so only the decode calls are answered busy; busyGiven
// counts the busy answers actually given.
TEST_F(ScriptedPipeline, ABusyDeviceIsAskedAgain) {
    const TempFile file(ScriptStream::Join({ScriptStream::Header(), ScriptStream::Frames(0, 3)}));
    Settings(file);
    ASSERT_EQ(Initialize(), MFX_ERR_NONE);
    control.busyReturns = 5;
    for (int n = 0; n < 3; ++n) EXPECT_EQ(Next().first, n);
    EXPECT_EQ(control.busyGiven, 5);
}

// One surface with async depth 1 passes set-up, unlike three surfaces with depth 4, but a decoder
// holding two pictures leaves none free; the caller gets MFX_ERR_MEMORY_ALLOC and nothing is
// logged.
TEST_F(ScriptedPipeline, NoFreeSurfaceIsReportedToTheCallerOnly) {
    const TempFile file(ScriptStream::Join({ScriptStream::Header(), ScriptStream::Frames(0, 6)}));
    Settings(file).asyncDepth = 1;
    control.suggestedSurfaces = 1;
    control.holdFrames = 2;
    ASSERT_EQ(Initialize(), MFX_ERR_NONE);
    Next(MFX_ERR_MEMORY_ALLOC);
    EXPECT_EQ(env.ErrorText(), "");
}

// A failure scripted after the first picture has been decoded; arrange takes only the runtime
// control, since the settings are already in use.
struct DecodeFailure {
    const char* name;
    std::function<void(qivo_script::ScriptControl&)> arrange;
    mfxStatus status;
    std::string errorText;
};

class DecodeFailures : public ScriptedPipeline, public ::testing::WithParamInterface<DecodeFailure> {};

// The first picture is decoded before the failure is scripted, so each case checks a decode that
// fails after set-up succeeded.
TEST_P(DecodeFailures, EndThePictureWithOneLine) {
    const TempFile file(ScriptStream::Join({ScriptStream::Header(), ScriptStream::Frames(0, 6)}));
    Settings(file);
    ASSERT_EQ(Initialize(), MFX_ERR_NONE);
    EXPECT_EQ(Next().first, 0);
    GetParam().arrange(control);
    Next(GetParam().status);
    EXPECT_EQ(env.ErrorText(), GetParam().errorText);
}

// In WriterRefusesTheSurface the decoder hands out YUY2 surfaces while the writer was set up for
// YV12.
const DecodeFailure kDecodeFailures[] = {
    {"WriterRefusesTheSurface", [](auto& c) { c.outputFourCC = MFX_FOURCC_YUY2; }, MFX_ERR_UNSUPPORTED,
     "ERROR: undeveloped feature (-3),\tsrc\\qivo_source (128)\n\n"},
    {"DecoderFails", [](auto& c) { c.failAfterFrames = 1; c.failStatus = MFX_ERR_DEVICE_FAILED; },
     MFX_ERR_DEVICE_FAILED, "ERROR: device operation failure (-17),\tsrc\\qivo_source (128)\n\n"},
    {"SynchronisationFails", [](auto& c) { c.syncStatus = MFX_ERR_ABORTED; }, MFX_ERR_ABORTED,
     "ERROR: operation aborted (-12),\tsrc\\qivo_source (128)\n\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, DecodeFailures, ::testing::ValuesIn(kDecodeFailures),
                         [](const auto& info) { return std::string(info.param.name); });

// MFX_ERR_INCOMPATIBLE_VIDEO_PARAM after one more frame counts as an end of stream: the two held
// pictures, 1 and 2, are still delivered, then MFX_ERR_MORE_DATA follows with no error line.
TEST_F(ScriptedPipeline, AStreamChangeDrainsWhatTheDecoderHoldsThenEnds) {
    const TempFile file(ScriptStream::Join({ScriptStream::Header(), ScriptStream::Frames(0, 8)}));
    Settings(file);
    control.holdFrames = 2;
    ASSERT_EQ(Initialize(), MFX_ERR_NONE);
    EXPECT_EQ(Next().first, 0);
    control.failAfterFrames = 1;
    control.failStatus = MFX_ERR_INCOMPATIBLE_VIDEO_PARAM;
    EXPECT_EQ(Next().first, 1);
    EXPECT_EQ(Next().first, 2);
    Next(MFX_ERR_MORE_DATA);
    EXPECT_EQ(env.ErrorText(), "");
}

// Each call to Next gives one view, left first, and the view is read from the first Cb byte: 128
// for view 0 and 129 for view 1.
TEST_F(ScriptedPipeline, FrameSequentialStereoDeliversEachViewAsAPicture) {
    ScriptHeader header;
    header.viewIds = {0, 1};
    const TempFile file(Nal(ScriptStream::Join({ScriptStream::Header(header), ScriptStream::Frames(0, 3)})));
    Settings(file, MFX_CODEC_AVC).mvcFlags = qivo::kMvcStereo;
    settings.viewCount = 2;
    ASSERT_EQ(Initialize(), MFX_ERR_NONE) << env.ErrorText();
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(Next(), std::make_pair(n, 128)) << "left view of picture " << n;
        EXPECT_EQ(Next(), std::make_pair(n, 129)) << "right view of picture " << n;
    }
}

// A composed row has 640 luma samples, so the chroma plane starts at 320 * 240 * 2, and half of a
// 320-byte chroma row is 160 bytes; with the views swapped, byte cb holds view 1 and byte cb + 160
// holds view 0.
TEST_F(ScriptedPipeline, AComposedStereoPictureIsOnePicture) {
    ScriptHeader header;
    header.viewIds = {0, 1};
    const TempFile file(Nal(ScriptStream::Join({ScriptStream::Header(header), ScriptStream::Frames(0, 3)})));
    Settings(file, MFX_CODEC_AVC).mvcFlags = qivo::kMvcStereo;
    settings.viewCount = 2;
    settings.writerFlags = qivo::kWriterSideBySide | qivo::kWriterSwapViews;
    ASSERT_EQ(Initialize(), MFX_ERR_NONE) << env.ErrorText();
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(iterator->DecodeNextFrame(), MFX_ERR_NONE);
        ASSERT_TRUE(record.IsReady());
        // Swapped: the right view fills the left half of every row.
        const std::size_t cb = std::size_t{320} * 240 * 2;
        EXPECT_EQ(record.data[cb], 129);
        EXPECT_EQ(record.data[cb + 160], 128);
        record.ClearReady();
    }
}

// The fixture's iterator is not used here; the FrameSource opens the file itself. It copies the
// fixture's default settings and then sets its own fields.
TEST_F(ScriptedPipeline, TheFrameSourceCountsBothViewsOfFrameSequentialStereo) {
    ScriptHeader header;
    header.viewIds = {0, 1};
    const TempFile file(Nal(ScriptStream::Join({ScriptStream::Header(header), ScriptStream::Frames(0, 4)})));
    qivo_test::LogCapture log;
    qivo::FrameSource source;
    source.settings = settings;
    source.settings.codec = MFX_CODEC_AVC;
    source.settings.inputFiles = {file.Path()};
    source.settings.outputFourCC = MFX_FOURCC_YV12;
    source.settings.mvcFlags = qivo::kMvcStereo;
    source.settings.viewCount = 2;
    source.settings.frameCount = 4;
    source.settings.cacheSize = 3;
    source.logFile = log.get();
    ASSERT_EQ(source.Open(), 0) << log.Text();
    // 4 coded frames with 2 views each give 8 pictures, and a cache size of 3 holds 3 × 2 = 6.
    EXPECT_EQ(source.totalFrames, 8);
    EXPECT_EQ(source.rateNumerator, 50u);
    EXPECT_EQ(source.CacheLength(), 6);
    // The reads go forward and then backward (7 before 6); picture n is frame n / 2 of view n % 2,
    // so picture 7 has luma 3 and Cb 129.
    for (int frame : {0, 1, 2, 3, 7, 6}) {
        const std::uint8_t* picture = source.GetFrame(frame);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture[0], frame / 2) << "frame " << frame;
        EXPECT_EQ(picture[320 * 240], 128 + frame % 2) << "frame " << frame;
    }
}

}  // namespace
