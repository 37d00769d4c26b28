// The host's requests as a plug-in receives them, against a stand-in entry point: which
// selector, which parameter carries what, the fields the host hands over and the pattern in
// every byte it does not; and a whole clip session in the order the host asks.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/TestFiles.h"
#include "host/ClipSession.h"
#include "host/HostError.h"
#include "host/HostTime.h"
#include "host/PluginDriver.h"

namespace {

using Entry = std::function<std::int32_t(std::int32_t, host::StandardParams*, std::intptr_t, std::intptr_t)>;

// The entry point is a plain function; it answers with whatever the running test put here.
Entry g_entry;

// Entry points are plain function pointers and cannot capture, so this forwards each call to
// whatever g_entry currently holds. If g_entry is empty, std::function throws
// std::bad_function_call.
std::int32_t StandInEntry(std::int32_t selector, host::StandardParams* stdParms, std::intptr_t param1,
                          std::intptr_t param2) {
    return g_entry(selector, stdParms, param1, param2);
}

// Turns a pointer-sized parameter back into the record it addresses. The caller must know which
// parameter carries the record for that selector, and that it is not zero.
template <typename Record>
Record& As(std::intptr_t param) {
    return *reinterpret_cast<Record*>(param);
}

// Bytes of a record outside the given [offset, offset + size) fields that do not hold the
// host's fill pattern.
template <typename Record>
std::vector<std::size_t> UnfilledBytes(const Record& record, std::vector<std::pair<std::size_t, std::size_t>> fields) {
    // Collects the offsets of offending bytes in ascending order. An empty vector means every byte
    // outside the listed fields still carries kHostFill.
    std::vector<std::size_t> bytes;
    const auto* data = reinterpret_cast<const std::uint8_t*>(&record);
    for (std::size_t i = 0; i < sizeof record; ++i) {
        bool inField = false;
        // Each range is half-open. For example, {42, 8} exempts bytes 42 to 49, so byte 50 must
        // hold the fill again.
        for (const auto& [offset, size] : fields) inField |= i >= offset && i < offset + size;
        if (!inField && data[i] != host::PluginDriver::kHostFill) bytes.push_back(i);
    }
    return bytes;
}

// A field of a packed record by value: a reference to it may be misaligned.
template <typename T>
T Field(T value) {
    // EXPECT_EQ binds its arguments by const reference. Passing a packed member through this copy
    // keeps the reference off the member itself.
    return value;
}

// Asks the basic suite for a suite by name and version and ignores its result code. The pointer
// starts as nullptr, so an acquisition that writes nothing yields null.
const void* Suite(host::StandardParams* stdParms, const char* name, std::int32_t version) {
    const void* suite = nullptr;
    stdParms->functions->utility->getBasicSuite()->AcquireSuite(name, version, &suite);
    return suite;
}

// Each test gets a fresh host and a driver wired to StandInEntry. clip_ carries 7 as its file,
// which the DeliverFrame test expects in param1, and clipData_ as its private data.
class PluginDriverTest : public ::testing::Test {
protected:
    // Clears the entry so that a lambda capturing this fixture's members cannot be called after
    // they are gone.
    ~PluginDriverTest() override { g_entry = nullptr; }

    host::Host host_;
    host::PluginDriver driver_{host_, &StandInEntry};
    // After a whole ClipSession test, this handle is the one the host still holds live.
    host::MemoryHandle clipData_ = host_.Memory().New(16);
    host::ClipState clip_{7, clipData_, 0};
    std::int32_t calls_ = 0;
};

TEST_F(PluginDriverTest, ClipInfoHandsOverStreamAndPrivateDataAndTakesBackANewHandle) {
    // The handle the plug-in makes; the driver must carry it back into the ClipState it was given.
    host::MemoryHandle made = host_.Memory().New(2744);
    g_entry = [&](std::int32_t selector, host::StandardParams*, std::intptr_t param1, std::intptr_t param2) -> std::int32_t {
        ++calls_;
        EXPECT_EQ(selector, host::kSelClipInfo);
        EXPECT_EQ(param1, 0);
        auto& info = As<host::FileInfoRecord>(param2);
        // A default ClipState carries no private data, so the plug-in sees null and is expected to
        // make its own.
        EXPECT_EQ(Field(info.privateData), nullptr);
        EXPECT_EQ(Field(info.streamIndex), 1);
        EXPECT_EQ(UnfilledBytes(info, {{42, 8}, {215, 4}}), std::vector<std::size_t>{});
        info.privateData = made;
        info.width = 320;
        return host::kResultSuccess;
    };
    // The driver keeps the plug-in's new handle in this state, not in clip_.
    host::ClipState fresh;
    host::FileInfoRecord info;
    EXPECT_EQ(driver_.ClipInfo(fresh, 1, info), host::kResultSuccess);
    EXPECT_EQ(calls_, 1);
    EXPECT_EQ(fresh.privateData, made);
    EXPECT_EQ(Field(info.width), 320);
    // The plug-in never wrote height, so it still holds the fill pattern. This shows the driver
    // returns the record as the plug-in left it.
    EXPECT_EQ(static_cast<std::uint32_t>(Field(info.height)), host::PluginDriver::kHostFill32);
}

TEST_F(PluginDriverTest, DescriptionIsReadNoFurtherThanTheHostsBuffer) {
    const struct {
        std::string written;  // what the plug-in puts into the buffer, terminator included
        std::string read;
    } cases[] = {
        {std::string("Field Type: TFF\nCodec: MPEG-2\n") + '\0', "Field Type: TFF\nCodec: MPEG-2\n"},
        {std::string(256, 'x'), std::string(256, 'x')},  // no terminator: the buffer's end ends it
    };
    // Each case installs a new entry that reads c by reference. That is sound only because the
    // call happens within the same iteration.
    for (const auto& c : cases) {
        g_entry = [&](std::int32_t selector, host::StandardParams*, std::intptr_t param1, std::intptr_t param2) -> std::int32_t {
            EXPECT_EQ(selector, host::kSelDescription);
            EXPECT_EQ(param1, 0);
            auto& record = As<host::DescriptionRecord>(param2);
            EXPECT_EQ(Field(record.privateData), clipData_);
            EXPECT_EQ(Field(record.bufferSize), 256);
            EXPECT_EQ(UnfilledBytes(record, {{0, 8}, {16, 12}}), std::vector<std::size_t>{});
            // The buffer's last byte is filled before the call, so the whole 256 bytes are handed
            // over, not just a prefix.
            EXPECT_EQ(static_cast<std::uint8_t>(record.buffer[255]), host::PluginDriver::kHostFill);
            // The second case copies 256 bytes with no terminator. The driver must stop at the
            // buffer's end, giving exactly 256 'x' characters.
            std::memcpy(record.buffer, c.written.data(), c.written.size());
            return host::kResultSuccess;
        };
        std::string text;
        EXPECT_EQ(driver_.Description(clip_, text), host::kResultSuccess);
        EXPECT_EQ(text, c.read);
    }
}

TEST_F(PluginDriverTest, PixelFormatAndFrameSizeCarryTheirIndexWhereTheHostPutsIt) {
    // The two selectors place their record differently: the pixel format's index comes in param1
    // with its record in param2, while the frame size's record comes in param1, with param2 zero
    // and the index inside the record.
    g_entry = [&](std::int32_t selector, host::StandardParams*, std::intptr_t param1, std::intptr_t param2) -> std::int32_t {
        if (selector == host::kSelPixelFormat) {
            EXPECT_EQ(param1, 3);
            auto& record = As<host::PixelFormatRecord>(param2);
            EXPECT_EQ(Field(record.privateData), clipData_);
            EXPECT_EQ(UnfilledBytes(record, {{0, 8}}), std::vector<std::size_t>{});
            record.pixelFormat = host::kPixelFormatYVI2;
            return host::kResultSuccess;
        }
        EXPECT_EQ(selector, host::kSelFrameSize);
        EXPECT_EQ(param2, 0);
        auto& record = As<host::FrameSizeRecord>(param1);
        EXPECT_EQ(Field(record.privateData), clipData_);
        EXPECT_EQ(Field(record.index), 0);
        EXPECT_EQ(UnfilledBytes(record, {{0, 8}, {20, 4}}), std::vector<std::size_t>{});
        record.width = 720;
        // A failure result is passed back unchanged, but whatever the plug-in wrote before failing
        // still reaches the caller: width becomes 720 and height keeps the fill.
        return host::kResultBadFrameSizeIndex;
    };
    std::uint32_t format = 0;
    EXPECT_EQ(driver_.PixelFormat(clip_, 3, format), host::kResultSuccess);
    EXPECT_EQ(format, host::kPixelFormatYVI2);
    std::int32_t width = 0, height = 0;
    EXPECT_EQ(driver_.FrameSize(clip_, 0, width, height), host::kResultBadFrameSizeIndex);
    EXPECT_EQ(width, 720);
    EXPECT_EQ(static_cast<std::uint32_t>(height), host::PluginDriver::kHostFill32);
}

TEST_F(PluginDriverTest, StreamLabelsAreTheHostStringsThePlugInMade) {
    g_entry = [&](std::int32_t selector, host::StandardParams* stdParms, std::intptr_t param1, std::intptr_t param2) -> std::int32_t {
        EXPECT_EQ(selector, host::kSelStreamLabel);
        EXPECT_EQ(param2, 0);
        auto& record = As<host::StreamLabelRecord>(param1);
        EXPECT_EQ(Field(record.privateData), clipData_);
        EXPECT_EQ(UnfilledBytes(record, {{0, 8}, {16, 4}}), std::vector<std::size_t>{});
        // Returning success without making a string leaves the label empty, which the driver
        // reports as std::nullopt.
        if (record.streamIndex != 1) return host::kResultSuccess;  // no label
        const auto* strings = static_cast<const host::StringSuite*>(
            Suite(stdParms, host::kStringSuiteName, host::kStringSuiteVersion));
        return strings->AllocateFromUTF8(reinterpret_cast<const std::uint8_t*>("ADBE.Stereoscopic.Right"), &record.label);
    };
    // Reused across both calls, so the second call must clear the label set by the first.
    std::optional<std::string> label;
    EXPECT_EQ(driver_.StreamLabel(clip_, 1, label), host::kResultSuccess);
    EXPECT_EQ(label, "ADBE.Stereoscopic.Right");
    EXPECT_EQ(driver_.StreamLabel(clip_, 2, label), host::kResultSuccess);
    EXPECT_EQ(label, std::nullopt);
}

TEST_F(PluginDriverTest, FrameRequestsGiveTheFileTheTimeAndAPlaceForTheBuffer) {
    // The plug-in writes the frame size into this caller-owned format through record.formats. That
    // is why the test reads back a height of 48 afterwards.
    host::FrameFormat format{0, 0, host::kPixelFormatYV12};
    g_entry = [&](std::int32_t selector, host::StandardParams* stdParms, std::intptr_t param1, std::intptr_t param2) -> std::int32_t {
        EXPECT_EQ(selector, host::kSelDeliverFrame);
        EXPECT_EQ(param1, 7);  // the clip's file, as the host keeps it
        auto& record = As<host::SourceVideoRecord>(param2);
        EXPECT_EQ(Field(record.privateData), clipData_);
        EXPECT_EQ(Field(record.streamIndex), 1);
        EXPECT_EQ(Field(record.time), 8475667200LL * 100);
        EXPECT_EQ(Field(record.formats), &format);
        EXPECT_EQ(UnfilledBytes(record, {{0, 8}, {8, 4}, {12, 8}, {20, 8}, {36, 8}}), std::vector<std::size_t>{});
        // The frame slot starts null; the plug-in fills it through the creator suite, and the
        // handle reaches frame.
        EXPECT_EQ(*record.frame, nullptr);
        record.formats->width = 64;
        record.formats->height = 48;
        const auto* creator = static_cast<const host::PPixCreatorSuite*>(
            Suite(stdParms, host::kPPixCreatorSuiteName, host::kPPixCreatorSuiteVersion));
        const host::BoundsRect bounds{0, 0, 64, 48};
        return creator->CreatePPix(record.frame, host::kAccessReadWrite, record.formats->pixelFormat, &bounds);
    };
    host::PPixHandle frame = nullptr;
    EXPECT_EQ(driver_.DeliverFrame(clip_, 1, 8475667200LL * 100, format, frame), host::kResultSuccess);
    // Resolves the handle through the host, so a delivered frame must be one the host itself
    // created.
    ASSERT_NE(host_.Frame(frame), nullptr);
    EXPECT_EQ(host_.Frame(frame)->Width(), 64);
    EXPECT_EQ(format.height, 48);
}

TEST_F(PluginDriverTest, AudioRequestsCarryPositionSizeBuffersAndTheClip) {
    // The buffers travel as the caller's pointer array, so the plug-in's write to buffers[1][3]
    // lands in right[3].
    float left[4] = {}, right[4] = {};
    float* buffers[] = {left, right};
    g_entry = [&](std::int32_t selector, host::StandardParams*, std::intptr_t param1, std::intptr_t param2) -> std::int32_t {
        EXPECT_EQ(selector, host::kSelImportAudio);
        EXPECT_EQ(param1, 0);
        auto& record = As<host::AudioRequestRecord>(param2);
        // A negative position is passed through as given, not clamped.
        EXPECT_EQ(Field(record.position), -1);
        EXPECT_EQ(Field(record.size), 4u);
        EXPECT_EQ(Field(record.buffers), buffers);
        EXPECT_EQ(Field(record.privateData), clipData_);
        // Pins the packed layout at 28 bytes, the size the plug-in reads the record at.
        EXPECT_EQ(sizeof record, 28u);
        record.buffers[1][3] = 0.5f;
        return host::kResultSuccess;
    };
    EXPECT_EQ(driver_.ImportAudio(clip_, -1, 4, buffers), host::kResultSuccess);
    EXPECT_EQ(right[3], 0.5f);
}

// A two-stream clip as a plug-in would serve it: 30000/1001, 64 × 48, frames filled with the
// number the request's time names, audio samples numbered by their position.
class StereoStandIn {
public:
    // Holds a reference to the fixture's selector list, so that list must outlive this object.
    explicit StereoStandIn(std::vector<std::int32_t>& selectors) : selectors_(selectors) {}

    std::int32_t operator()(std::int32_t selector, host::StandardParams* stdParms, std::intptr_t param1,
                            std::intptr_t param2) {
        // Recorded before the switch, so unsupported selectors also appear in the order the host
        // asked.
        selectors_.push_back(selector);
        host::MemoryFuncs& memory = *stdParms->functions->memory;
        switch (selector) {
            case host::kSelOpen: {
                auto& open = As<host::OpenRecord>(param2);
                // The file stays in the host's keeping even when the open fails later on.
                open.privateData = memory.newHandle(16);
                // Writes 9 both through the FileRef that param1 addresses and into the record. The
                // handle is made before openResult is returned, so a refused open still leaves one
                // for Close to dispose.
                open.fileRef = As<host::FileRef>(param1) = 9;
                return openResult;
            }
            case host::kSelClipInfo: {
                auto& info = As<host::FileInfoRecord>(param2);
                info.hasVideo = 1;
                // Only stream 0 has audio. Its kResultAnotherStream answer makes the session ask
                // ClipInfo again for stream 1, which is why that selector appears twice.
                info.hasAudio = info.streamIndex == 0;
                info.width = 64;
                info.height = 48;
                info.rateNum = 30000;
                info.rateDen = 1001;
                // With 1001 as the rate's denominator, this is the duration that Frames() reports
                // as 300.
                info.duration = 300 * 1001;
                info.fieldType = 0;
                info.channels = 2;
                info.sampleRate = 48000;
                info.audioDuration = 480480;
                return info.streamIndex == 0 ? host::kResultAnotherStream : host::kResultSuccess;
            }
            case host::kSelPixelFormat: As<host::PixelFormatRecord>(param2).pixelFormat = host::kPixelFormatYV12; return 0;
            case host::kSelFrameSize: {
                auto& size = As<host::FrameSizeRecord>(param1);
                size.width = 64;
                size.height = 48;
                return 0;
            }
            case host::kSelDescription: std::strcpy(As<host::DescriptionRecord>(param2).buffer, "two views"); return 0;
            case host::kSelStreamLabel: {
                auto& record = As<host::StreamLabelRecord>(param1);
                const auto* strings = static_cast<const host::StringSuite*>(
                    Suite(stdParms, host::kStringSuiteName, host::kStringSuiteVersion));
                const char* text = record.streamIndex == 0 ? "left" : "right";
                return strings->AllocateFromUTF8(reinterpret_cast<const std::uint8_t*>(text), &record.label);
            }
            case host::kSelDeliverFrame: {
                auto& record = As<host::SourceVideoRecord>(param2);
                times.push_back(Field(record.time));
                const auto* creator = static_cast<const host::PPixCreatorSuite*>(
                    Suite(stdParms, host::kPPixCreatorSuiteName, host::kPPixCreatorSuiteVersion));
                const auto* planar = static_cast<const host::PPix2Suite*>(
                    Suite(stdParms, host::kPPix2SuiteName, host::kPPix2SuiteVersion));
                // The bounds come from the formats record, so the picture takes whatever size the
                // host put there.
                const host::BoundsRect bounds{0, 0, record.formats->width, record.formats->height};
                creator->CreatePPix(record.frame, host::kAccessReadWrite, record.formats->pixelFormat, &bounds);
                char* planes[3];
                std::uint32_t pitches[3];
                planar->GetYUV420PlanarBuffers(*record.frame, host::kAccessReadWrite, &planes[0], &pitches[0],
                                               &planes[1], &pitches[1], &planes[2], &pitches[2]);
                // The session asks for frame n at n × 8475667200, so this recovers n and adds 10
                // per stream. Stream 1, frame 5 gives 15. Frame 299 of stream 0 wraps through char
                // to 43, the same byte as static_cast<std::uint8_t>(299).
                const char value = static_cast<char>(record.time / 8475667200LL + 10 * record.streamIndex);
                // The picture is created but its planes keep whatever they held. The session must
                // treat this as a failure.
                if (leaveUnwritten) return 0;
                // Writes 48 luma rows and two chroma planes of 24 rows at each plane's pitch. This
                // covers 64 × 48 + 2 × 32 × 24 bytes, and the last of them is checked by the first
                // session test.
                for (int p = 0; p < 3; ++p) std::memset(planes[p], value, pitches[p] * (p == 0 ? 48 : 24));
                return 0;
            }
            case host::kSelQuiet: As<host::FileRef>(param1) = host::kInvalidFileRef; return 0;
            case host::kSelClose:
                // Close receives the private handle in param2 and disposes it. This returns the
                // host's live handle count to the test's own one.
                memory.disposeHandle(reinterpret_cast<host::MemoryHandle>(param2));
                return 0;
            default: return host::kResultUnsupported;
        }
    }

    std::int32_t openResult = host::kResultSuccess;
    bool leaveUnwritten = false;
    std::vector<std::int64_t> times;

private:
    std::vector<std::int32_t>& selectors_;
};

class ClipSessionTest : public PluginDriverTest {
protected:
    // std::ref makes g_entry call standIn_ itself rather than a copy, so the tests see the times
    // it records and the settings they change.
    ClipSessionTest() { g_entry = std::ref(standIn_); }

    std::vector<std::int32_t> selectors_;
    // Declared after selectors_, so the reference binds to an already-constructed vector.
    StereoStandIn standIn_{selectors_};
};

TEST_F(ClipSessionTest, AsksInTheHostsOrderAndRequestsFramesAtTheirTimes) {
    host::Picture picture;
    {
        host::ClipSession session(host_, driver_, nullptr);
        session.Open("/clips/pair.qivo");
        const host::ClipFacts& facts = session.Facts();
        ASSERT_EQ(facts.streams.size(), 2u);
        EXPECT_EQ(facts.streams[0].result, host::kResultAnotherStream);
        EXPECT_EQ(facts.streams[1].result, host::kResultSuccess);
        EXPECT_EQ(facts.streams[0].Frames(), 300);
        EXPECT_EQ(facts.streams[0].label, "left");
        EXPECT_EQ(facts.streams[1].label, "right");
        EXPECT_TRUE(facts.streams[0].hasAudio);
        EXPECT_FALSE(facts.streams[1].hasAudio);
        EXPECT_EQ(facts.description, "two views");

        session.ReadFrame(1, 5, picture);
        EXPECT_EQ(picture.Bytes()[0], 15);
        session.ReadFrame(0, 299, picture);
        // The index of the last byte of the third plane: 3072 + 1536 − 1 = 4607.
        EXPECT_EQ(picture.Bytes()[64 * 48 + 2 * 32 * 24 - 1], static_cast<std::uint8_t>(299));
        // Each frame the plug-in created has been released once its picture was copied out.
        EXPECT_EQ(host_.LiveFrames(), 0u);  // each buffer went back to the host
    }
    EXPECT_EQ(standIn_.times, (std::vector<std::int64_t>{5 * 8475667200LL, 299 * 8475667200LL}));
    const std::vector<std::int32_t> order = {host::kSelOpen,        host::kSelClipInfo,     host::kSelClipInfo,
                                             host::kSelPixelFormat, host::kSelFrameSize,    host::kSelDescription,
                                             host::kSelStreamLabel, host::kSelStreamLabel,  host::kSelDeliverFrame,
                                             host::kSelDeliverFrame, host::kSelQuiet,       host::kSelClose};
    EXPECT_EQ(selectors_, order);
    EXPECT_EQ(host_.Memory().LiveHandles(), 1u);  // the test's own
}

TEST_F(ClipSessionTest, APictureNeverWrittenIsAFailureNotAPicture) {
    standIn_.leaveUnwritten = true;
    host::ClipSession session(host_, driver_, nullptr);
    session.Open("/clips/pair.qivo");
    host::Picture picture;
    try {
        session.ReadFrame(0, 3, picture);
        ADD_FAILURE() << "no failure";
    } catch (const host::HostError& error) {
        // The message names the frame and stream that were asked for, not the file.
        EXPECT_STREQ(error.what(), "frame 3 of stream 0: the plug-in delivered no picture");
    }
}

TEST_F(ClipSessionTest, ARefusedOpenIsClosedAndExplainedByTheClipsLog) {
    qivo_test::TempDir dir;
    // The descriptor names a log file, which the session reads when the plug-in refuses the open.
    qivo_test::WriteFile(dir.File("clip.qivo"), "[Video]\nfilename=clip.264\nlog_file=clip.log\n");
    qivo_test::WriteFile(dir.File("clip.log"),
                         "Media SDK impl\tSOFTWARE\nERROR: File reader initialization failed.\nsomething else\n"
                         "ERROR: undefined behavior (-16),\tsrc\\pipeline_decode (12)\n");
    standIn_.openResult = host::kResultCannotOpen;
    host::ClipSession session(host_, driver_, nullptr);
    try {
        session.Open(dir.File("clip.qivo"));
        ADD_FAILURE() << "no failure";
    } catch (const host::HostError& error) {
        // Only the log's lines beginning with "ERROR:" are quoted, joined by " | ", after the
        // result and its wording.
        EXPECT_EQ(std::string(error.what()),
                  "cannot open " + dir.File("clip.qivo") + ": 2, the clip cannot be opened; log " + dir.File("clip.log") +
                      ": ERROR: File reader initialization failed. | ERROR: undefined behavior (-16),\tsrc\\pipeline_decode (12)");
    }
    // Closed once, without a quiet: the clip never opened, though its file did.
    EXPECT_EQ(selectors_, (std::vector<std::int32_t>{host::kSelOpen, host::kSelClose}));
    // The open's handle was disposed by the single Close, leaving only clipData_.
    EXPECT_EQ(host_.Memory().LiveHandles(), 1u);
}

}  // namespace
