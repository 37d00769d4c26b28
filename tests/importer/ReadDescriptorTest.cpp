/*
 * Checks how the importer turns a descriptor into a clip record and its frame source settings, and
 * what it says about mistakes. A descriptor is a text of [Section] headers, key=value lines and
 * ';' comments. Each case writes its text into a temporary folder and reads it through the Clip
 * helper, which builds the record as the host handle holds it and keeps the reader's status and
 * notes. The frame rate rule, file name resolution and nearest key names are also tested as free
 * functions. A last test checks that writing the frame count back changes only those values in the
 * file.
 */
#include <gtest/gtest.h>

#include <mfxstructures.h>

#include <memory>
#include <string>
#include <vector>

#include "host/Host.h"
#include "host/HostTime.h"
#include "importer/ClipRecord.h"
#include "importer/NearestName.h"
#include "importer/ReadDescriptor.h"
#include "platform/Utf.h"
#include "tests/support/TestFiles.h"

using qivo::ClipRecord;
using qivo::ReadDescriptor;
using qivo_test::TempDir;
using qivo_test::WriteFile;

namespace {

// Ticks of the host's time base per second; the Clip helper's time suite reports it, so expected
// frame durations are written as kT divided by the rate.
constexpr std::int64_t kT = host::kTicksPerSecond;

// A zero-filled record as the clip open makes it, with the host's time suite and a fresh frame
// source, read from a descriptor with the given text.
class Clip {
public:
    // Writes the text first, so each Clip in a test rewrites the same descriptor path with its own
    // case.
    Clip(const std::string& descriptorPath, const std::string& text) {
        WriteFile(descriptorPath, text);
        Read(descriptorPath);
    }
    // Reads whatever is at the path; a missing file still gives a record, with empty settings and
    // a cache of 1.
    explicit Clip(const std::string& descriptorPath) { Read(descriptorPath); }

    ClipRecord& operator*() { return *record_; }
    ClipRecord* operator->() { return record_; }
    // The settings live in the frame source that Read creates, so this is valid only after
    // construction.
    qivo::SourceSettings& Settings() { return record_->frameSource->settings; }
    // Host path fields are fixed arrays of kPathCapacity UTF-16 units; the reference-to-array
    // parameter accepts only such a field, and the text comes back as a std::string for comparing
    // with dir_.File().
    std::string Path(const char16_t (&field)[qivo::kPathCapacity]) const {
        return platform::FromHostText(field, qivo::kPathCapacity);
    }
    // -1 until ReadDescriptor has run, then its return value: 0 for a read that only warns, and
    // kNameTooLong when a resolved name does not fit.
    int Status() const { return status_; }
    const qivo::DescriptorNotes& Notes() const { return notes_; }
    // The record was built with placement new in storage_, so only its destructor runs here; that
    // also releases the frame source it holds.
    ~Clip() { std::destroy_at(record_); }

private:
    void Read(const std::string& descriptorPath) {
        // Value-initialised in a zero-filled buffer of the host's handle size, so every field the
        // reader does not set stays zero and path fields read back empty.
        record_ = new (storage_) ClipRecord();
        timeSuite_ = {&TicksPerSecond, nullptr};
        // The record points at the suite stored in this Clip, as it does at storage_, so a Clip
        // must stay in place while the record is used.
        record_->timeSuite = &timeSuite_;
        // The reader fills the frame source's settings in place, so the frame source must exist
        // before ReadDescriptor runs.
        record_->frameSource = std::make_unique<qivo::FrameSource>();
        // The path goes in as host text; relative names in the descriptor are resolved against its
        // folder.
        platform::ToHostText(descriptorPath, record_->descriptorPath, qivo::kPathCapacity);
        // Notes collect warnings and the raw texts of stated values beside the record.
        status_ = ReadDescriptor(*record_, &notes_);
    }
    // Answers the host's ticks-per-second query with kT and success.
    static std::int32_t TicksPerSecond(std::int64_t* ticks) {
        *ticks = kT;
        return host::kSuiteSuccess;
    }

    // Handle-sized and aligned for ClipRecord, zero-filled before the placement new in Read.
    alignas(ClipRecord) unsigned char storage_[ClipRecord::kHandleSize] = {};
    ClipRecord* record_ = nullptr;
    int status_ = -1;
    host::TimeSuite timeSuite_{};
    qivo::DescriptorNotes notes_;
};

// Each test gets its own temporary folder, which holds the descriptor and the media names resolved
// against it.
class ReadDescriptorTest : public ::testing::Test {
protected:
    std::string Descriptor() const { return dir_.File("clip.qivo"); }
    TempDir dir_;
};

// With only filename and codec given, everything else comes out as the reader's defaults: async
// depth 4, YV12 output, one view, cache 1, reload on, progressive 1:1 pixels, and sizes, frame
// count and ticksPerFrame of 0.
TEST_F(ReadDescriptorTest, FilenameAndCodecAloneGiveTheDefaults) {
    Clip clip(Descriptor(), "[Video]\nfilename=clip.264\ncodec=h264\n");
    const qivo::SourceSettings& s = clip.Settings();
    EXPECT_EQ(s.impl, static_cast<mfxIMPL>(MFX_IMPL_AUTO_ANY));
    EXPECT_EQ(s.memoryType, qivo::kMemorySystem);
    EXPECT_EQ(s.asyncDepth, 4);
    EXPECT_EQ(s.codec, static_cast<std::uint32_t>(MFX_CODEC_AVC));
    EXPECT_EQ(s.mvcFlags, 0);
    EXPECT_EQ(s.outputFourCC, static_cast<std::uint32_t>(MFX_FOURCC_YV12));
    EXPECT_TRUE(s.outputEnabled);
    EXPECT_EQ(s.viewCount, 1u);
    EXPECT_FALSE(s.isTransportStream);
    EXPECT_EQ(s.writerFlags, 0);
    EXPECT_EQ(s.layout, qivo::kLayoutNone);
    ASSERT_EQ(s.inputFiles.size(), 1u);
    // The bare name is resolved against the descriptor's folder, and the same text lands in the
    // settings and in the record's host path field.
    EXPECT_EQ(s.inputFiles[0], dir_.File("clip.264"));
    EXPECT_EQ(clip.Path(clip->videoPath), dir_.File("clip.264"));
    EXPECT_EQ(s.cacheSize, 1);
    EXPECT_EQ(s.frameCount, 0);
    EXPECT_TRUE(s.reload);
    EXPECT_EQ(clip->fieldType, qivo::kProgressive);
    EXPECT_EQ(clip->parNum, 1);
    EXPECT_EQ(clip->parDen, 1);
    EXPECT_EQ(clip->frameCount, 0);
    EXPECT_EQ(clip->width, 0);
    EXPECT_EQ(clip->height, 0);
    EXPECT_EQ(clip->ticksPerFrame, 0);
    EXPECT_EQ(clip.Path(clip->logPath), "");
    EXPECT_EQ(clip.Path(clip->audioPath), "");
    EXPECT_EQ(clip.Path(clip->dependentPath), "");
    EXPECT_EQ(clip->audioContainer, qivo::kAudioRawPcm);
    EXPECT_FALSE(clip->bigEndian);
}

// No file gives no input file and codec 0, but the cache still holds its minimum of 1.
TEST_F(ReadDescriptorTest, AMissingDescriptorReadsAsEmpty) {
    Clip clip(dir_.File("absent.qivo"));
    EXPECT_TRUE(clip.Settings().inputFiles.empty());
    EXPECT_EQ(clip.Settings().codec, 0u);
    EXPECT_EQ(clip.Settings().cacheSize, 1);
    EXPECT_EQ(clip.Path(clip->videoPath), "");
}

// Section names, keys and word values match in any case ([video], PLATFORM, MPEG2, bff, BIG), and
// a read with no mistakes gives no warnings.
TEST_F(ReadDescriptorTest, EveryKeyReachesItsField) {
    Clip clip(Descriptor(),
              "[video]\nPLATFORM=SW\nmemory=d3d11\nasync=7\nfilename=a.ts\nlog_file=a.log\n"
              "codec=MPEG2\nwidth=720\nheight=576\nframe_rate=25\nfield_type=bff\nPAR=16:15\n"
              "container=m2ts\ncache=5\nnum_frames=250\nreload=0\n"
              "[AUDIO]\nfilename=a.pcm\ncontainer=ts\nsample_rate=48000\nnum_channels=6\n"
              "bit_depth=24\nendian=BIG\n");
    const qivo::SourceSettings& s = clip.Settings();
    EXPECT_EQ(s.impl, static_cast<mfxIMPL>(MFX_IMPL_SOFTWARE));
    EXPECT_EQ(s.memoryType, qivo::kMemoryD3D11);
    EXPECT_EQ(s.asyncDepth, 7);
    EXPECT_EQ(s.codec, static_cast<std::uint32_t>(MFX_CODEC_MPEG2));
    EXPECT_EQ(clip->width, 720);
    EXPECT_EQ(clip->height, 576);
    EXPECT_EQ(clip->ticksPerFrame, kT / 25);
    EXPECT_EQ(clip->fieldType, qivo::kBottomFieldFirst);
    EXPECT_EQ(clip->parNum, 16);
    EXPECT_EQ(clip->parDen, 15);
    // container=m2ts marks the video as a transport stream, and the audio container=ts picks the
    // transport stream reader for audio.
    EXPECT_TRUE(s.isTransportStream);
    EXPECT_EQ(s.cacheSize, 5);
    EXPECT_EQ(s.frameCount, 250);
    // num_frames is set both in the frame source settings and in the record.
    EXPECT_EQ(clip->frameCount, 250);
    EXPECT_FALSE(s.reload);
    EXPECT_EQ(clip.Path(clip->logPath), dir_.File("a.log"));
    EXPECT_EQ(clip.Path(clip->audioPath), dir_.File("a.pcm"));
    EXPECT_EQ(clip->audioContainer, qivo::kAudioTransportStream);
    EXPECT_EQ(clip->sampleRate, 48000);
    EXPECT_EQ(clip->channelCount, 6);
    EXPECT_EQ(clip->bitDepth, 24);
    EXPECT_TRUE(clip->bigEndian);
    EXPECT_EQ(clip.Notes().warnings, std::vector<std::string>{});
}

// Every key here is recognised, so none warns; a [Notes] section may hold any key. countedSize
// keeps 123456789012, more than 32 bits can carry.
TEST_F(ReadDescriptorTest, TheKeysNotReadAboveAreKnownToo) {
    Clip clip(Descriptor(),
              "[Video]\nfilename=a.264\nfilename_dep=b.264\ncodec=mvc\nlayout=r\nswapLR=true\nseek=keyframe\n"
              "num_frames=250\ncounted_size=123456789012\nmemory=system\nfield_type=progressive\n"
              "[Audio]\ntrack=1\ncontainer=AVI\nendian=little\n[Notes]\nanything=at all\n");
    EXPECT_EQ(clip.Notes().warnings, std::vector<std::string>{});
    EXPECT_EQ(clip.Notes().countedSize, 123456789012);
}

// What the reader says of a descriptor mistake, one line each, and that the clip is read as
// it was before: every value here is also what the reader used before it said anything.
struct MistakeCase {
    const char* lines;  // of section "Video", unless the lines name a section
    // Expected lines in order; empty when the text reads without a mistake.
    std::vector<std::string> warnings;
};

// Worked examples: 'cache=8 frames' keeps the leading 8 and warns, while '1,500' stops at the
// comma and gives 1. A ';' starts a comment only at the start of a line, so 'h264 ; camera A' is
// an unknown codec. Of repeated keys in any case, the first is used. 'codec=raw' and empty values
// pass without a warning. A key known in the other section is said to belong there, and AVI is
// accepted with jpeg only.
const MistakeCase kMistakes[] = {
    {"feild_type=BFF\n", {"\"feild_type\" is no key of section \"Video\" — did you mean field_type?"}},
    {"framerate=25\n", {"\"framerate\" is no key of section \"Video\" — did you mean frame_rate?"}},
    {"Cach=8\n", {"\"Cach\" is no key of section \"Video\" — did you mean cache?"}},
    {"colour=red\n", {"\"colour\" is no key of section \"Video\"; it is not read."}},
    {"sample_rate=48000\n", {"\"sample_rate\" is no key of section \"Video\" — it belongs to section \"Audio\"."}},
    {"[Audio]\nnumchannels=2\nlayout=sbs\n",
     {"\"numchannels\" is no key of section \"Audio\" — did you mean num_channels?",
      "\"layout\" is no key of section \"Audio\" — it belongs to section \"Video\"."}},
    {"codec=h264\nCODEC=mpeg2\ncodec=vc1\n", {"\"CODEC\" is given again in section \"Video\"; the first one is used."}},
    {"codec=avc\n",
     {"codec \"avc\" is none of mpeg2, h264, mvc, vc1, jpeg (did you mean h264?): the clip is read as raw YV12 frames."}},
    {"codec=H.264\n",
     {"codec \"H.264\" is none of mpeg2, h264, mvc, vc1, jpeg (did you mean h264?): the clip is read as raw YV12 "
      "frames."}},
    {"codec=MPEG-2\n",
     {"codec \"MPEG-2\" is none of mpeg2, h264, mvc, vc1, jpeg (did you mean mpeg2?): the clip is read as raw YV12 "
      "frames."}},
    {"codec=h264 ; camera A\n",
     {"codec \"h264 ; camera A\" is none of mpeg2, h264, mvc, vc1, jpeg (did you mean h264? a comment takes a line of "
      "its own): the clip is read as raw YV12 frames."}},
    {"codec=hevc\n", {"codec \"hevc\" is none of mpeg2, h264, mvc, vc1, jpeg: the clip is read as raw YV12 frames."}},
    {"codec=raw\n", {}},
    {"codec=\n", {}},
    {"cache=eight\n", {"cache \"eight\" is not a whole number: 1 is used."}},
    {"cache=8 frames\n", {"cache \"8 frames\" is not a whole number: 8 is used."}},
    {"num_frames=1,500\n", {"num_frames \"1,500\" is not a whole number: 1 is used."}},
    {"width=720px\nheight=576\n", {"width \"720px\" is not a whole number: 720 is used."}},
    {"async=x\n", {"async \"x\" is not a whole number: 0 is used."}},
    {"frame_rate=25fps\n", {"frame_rate \"25fps\" is not a number: 25 is used."}},
    {"frame_rate=PAL\n", {"frame_rate \"PAL\" is not a number: no frame rate is used."}},
    {"frame_rate=30000/1001 ; NTSC\n",
     {"frame_rate \"30000/1001 ; NTSC\" is not a number (a comment takes a line of its own): 30000/1001 is used."}},
    {"frame_rate=29.97\n", {}},
    {"PAR=4/3\n", {"PAR \"4/3\" is not two whole numbers num:den of at least 1: 1:1 is used."}},
    {"PAR=16:11 PAL\n", {"PAR \"16:11 PAL\" is not two whole numbers num:den of at least 1: 16:11 is used."}},
    {"PAR=0:1\n", {"PAR \"0:1\" is not two whole numbers num:den of at least 1: 1:1 is used."}},
    {"reload=yes\n", {"reload \"yes\" is neither true, false nor a number: false is used."}},
    {"reload=false\nswapLR=TRUE\n", {}},
    {"field_type=interlaced\n",
     {"field_type \"interlaced\" is none of TFF, BFF, progressive: progressive is used."}},
    {"field_type=progresive\n",
     {"field_type \"progresive\" is none of TFF, BFF, progressive (did you mean progressive?): progressive is used."}},
    {"memory=video\n", {"memory \"video\" is none of system, d3d9, d3d11: system is used."}},
    {"platform=gpu\n", {"platform \"gpu\" is none of sw, hw: the default is used."}},
    {"codec=mvc\nlayout=diagonal\n",
     {"layout \"diagonal\" is none of sbs, tab, l, r: the views become two streams."}},
    {"codec=mpeg2\ncontainer=PS\n",
     {"container \"PS\" is none of TS, MTS, M2TS, AVI: the file is read as an elementary stream."}},
    {"codec=h264\ncontainer=AVI\n", {"container \"AVI\" is read with codec jpeg only: the file is read as an elementary "
                                      "stream."}},
    {"codec=jpeg\ncontainer=avi\n", {}},
    {"[Audio]\ncontainer=WAV\nbit_depth=16bit\nendian=BE\n",
     {"container \"WAV\" is none of TS, MTS, M2TS, AVI: the audio is read as raw PCM.",
      "bit_depth \"16bit\" is not a whole number: 16 is used.", "endian \"BE\" is none of big, little: little is used."}},
    // Comments, other sections, and empty values are no mistakes.
    {"; feild_type=BFF\nlog_file=\n[Notes]\nfeild_type=BFF\n", {}},
};

// Each case is read as its own descriptor at the same path; a mistake never turns into a failing
// status.
TEST_F(ReadDescriptorTest, EachMistakeGetsItsLine) {
    for (const MistakeCase& c : kMistakes) {
        const std::string lines = c.lines;
        // Lines that open with a section header are written as they are; the others go under
        // [Video].
        Clip clip(Descriptor(), lines.front() == '[' ? lines : "[Video]\n" + lines);
        EXPECT_EQ(clip.Notes().warnings, c.warnings) << c.lines;
        EXPECT_EQ(clip.Status(), 0) << c.lines;
    }
}

// The width, height, frame rate, field type and PAR texts are kept in the notes exactly as
// written, 'bff' in lower case included; absent keys leave empty texts and countedSize -1.
TEST_F(ReadDescriptorTest, TheStatedTextsAreKeptForTheStreamsOwn) {
    Clip given(Descriptor(), "[Video]\nwidth=720\nheight=576\nframe_rate=25\nfield_type=bff\nPAR=16:15\n");
    EXPECT_EQ(given.Notes().width, "720");
    EXPECT_EQ(given.Notes().height, "576");
    EXPECT_EQ(given.Notes().frameRate, "25");
    EXPECT_EQ(given.Notes().fieldType, "bff");
    EXPECT_EQ(given.Notes().par, "16:15");
    EXPECT_EQ(given.Notes().countedSize, -1);
    Clip none(Descriptor(), "[Video]\ncodec=h264\n");
    EXPECT_EQ(none.Notes().frameRate, "");
    EXPECT_EQ(none.Notes().par, "");
}

// One key with its word value, and the integer the matching setting must then hold.
struct WordCase {
    const char* key;
    const char* value;
    int expected;
};

TEST_F(ReadDescriptorTest, WordsSelectTheirSettings) {
    // Unknown words fall back: platform to MFX_IMPL_AUTO_ANY, memory to system (0), codec to 0,
    // field_type to progressive (0), container to elementary (false). reload takes true or false
    // in any case or a number, nonzero being true, so 'yes' gives false and '2' gives true.
    const WordCase cases[] = {
        {"platform", "hw", MFX_IMPL_HARDWARE_ANY},
        {"platform", "gpu", MFX_IMPL_AUTO_ANY},
        {"memory", "d3d", 1},
        {"memory", "D3D9", 1},
        {"memory", "video", 0},
        {"codec", "vc1", MFX_CODEC_VC1},
        {"codec", "JPEG", MFX_CODEC_JPEG},
        {"codec", "hevc", 0},
        {"field_type", "tff", 1},
        {"field_type", "interlaced", 0},
        {"container", "MTS", 1},
        {"container", "ps", 0},
        {"reload", "yes", 0},
        {"reload", "TRUE", 1},
        {"reload", "2", 1},
    };
    for (const WordCase& c : cases) {
        Clip clip(Descriptor(), std::string("[Video]\n") + c.key + "=" + c.value + "\n");
        const qivo::SourceSettings& s = clip.Settings();
        const std::string key = c.key;
        // Picks the setting each key fills and widens it to long, so one table covers fields of
        // different types.
        const long actual = key == "platform"     ? static_cast<long>(s.impl)
                            : key == "memory"     ? static_cast<long>(s.memoryType)
                            : key == "codec"      ? static_cast<long>(s.codec)
                            : key == "field_type" ? static_cast<long>(clip->fieldType)
                            : key == "container"  ? static_cast<long>(s.isTransportStream)
                                                  : static_cast<long>(s.reload);
        EXPECT_EQ(actual, c.expected) << c.key << "=" << c.value;
    }
}

// A rate is num or num/den, leading spaces allowed. A zero or unreadable denominator counts as 1,
// so '25/0' and '25/x' give kT/25, and '50/2' is 25 fps. Rates that give no finite positive
// duration, such as negative, nan, inf or '1e-300', give 0, as do empty and unreadable texts.
TEST(TicksPerFrameTest, FrameRateRule) {
    const struct {
        const char* text;
        std::int64_t ticks;
    } cases[] = {
        {"30000/1001", kT * 1001 / 30000},
        {"25", kT / 25},
        {"25/0", kT / 25},
        {"0/1", 0},
        {"abc", 0},
        {"0", 0},
        {"", 0},
        {"24000/1001", 10594584000},
        {"50/2", kT / 25},
        {" 25/1", kT / 25},
        {"25/x", kT / 25},
        // No frame duration for these rather than an undefined or negative one.
        {"-25", 0},
        {"nan", 0},
        {"inf", 0},
        {"1e-300", 0},
    };
    // The literal 10594584000 equals kT * 1001 / 24000 only with kT = 254016000000, so this table
    // also fixes the host's tick rate.
    for (const auto& c : cases) EXPECT_EQ(qivo::TicksPerFrameFor(c.text, kT), c.ticks) << c.text;
}

// Through the reader: 30000/1001 fps gives kT * 1001 / 30000, that is 254016000000 / 30000 =
// 8467200, times 1001 = 8475667200.
TEST_F(ReadDescriptorTest, FrameRateComesFromTheHostsTimeBase) {
    Clip clip(Descriptor(), "[Video]\nframe_rate=30000/1001\n");
    EXPECT_EQ(clip->ticksPerFrame, 8475667200);
}

// PAR needs num:den with both parts whole numbers of at least 1 that fit; '16', '4:0', '-4:3',
// '0:1' and an 11-digit numerator all fall back to 1:1, while 40:33 is kept as given.
TEST_F(ReadDescriptorTest, ParRule) {
    const struct {
        const char* text;
        int num, den;
    } cases[] = {
        {"16:11", 16, 11}, {"0:1", 1, 1}, {"16", 1, 1},         {"x", 1, 1},
        {"4:0", 1, 1},     {"-4:3", 1, 1}, {"99999999999:1", 1, 1}, {"40:33", 40, 33},
    };
    for (const auto& c : cases) {
        Clip clip(Descriptor(), std::string("[Video]\nPAR=") + c.text + "\n");
        EXPECT_EQ(clip->parNum, c.num) << c.text;
        EXPECT_EQ(clip->parDen, c.den) << c.text;
    }
}

// Zero, negative and unreadable cache sizes all become 1.
TEST_F(ReadDescriptorTest, CacheIsAtLeastOne) {
    const struct {
        const char* text;
        int cache;
    } cases[] = {{"0", 1}, {"1", 1}, {"8", 8}, {"-5", 1}, {"x", 1}};
    for (const auto& c : cases) {
        Clip clip(Descriptor(), std::string("[Video]\ncache=") + c.text + "\n");
        EXPECT_EQ(clip.Settings().cacheSize, c.cache) << c.text;
    }
}

TEST_F(ReadDescriptorTest, StereoLayoutAndSwap) {
    // Layout values are sbs 1, tab 2, l or left 4, r or right 8. Writer flags are 1 for sbs and 2
    // for left and right, and a true swapLR adds 8, so left with swapLR=1 gives 2 + 8 = 10; tab
    // with swap also gives 10. Swap with no layout or an unknown one sets nothing, and 'yes' is
    // not true. With h264 both keys are ignored and one view is read.
    const struct {
        const char* lines;
        int layout;
        int writerFlags;
        unsigned views;
    } cases[] = {
        {"codec=mvc\nlayout=left\n", 4, 2, 2},
        {"codec=mvc\nlayout=left\nswapLR=1\n", 4, 10, 2},
        {"codec=mvc\nswapLR=true\n", 0, 0, 2},
        {"codec=mvc\nlayout=SBS\n", 1, 1, 2},
        {"codec=mvc\nlayout=tab\nswapLR=TRUE\n", 2, 10, 2},
        {"codec=mvc\nlayout=l\nswapLR=0\n", 4, 2, 2},
        {"codec=mvc\nlayout=r\n", 8, 2, 2},
        {"codec=mvc\nlayout=Right\nswapLR=yes\n", 8, 2, 2},
        {"codec=mvc\nlayout=diagonal\nswapLR=1\n", 0, 0, 2},
        // Layout and swap belong to stereo clips only.
        {"codec=h264\nlayout=sbs\nswapLR=1\n", 0, 0, 1},
    };
    for (const auto& c : cases) {
        Clip clip(Descriptor(), std::string("[Video]\n") + c.lines);
        const qivo::SourceSettings& s = clip.Settings();
        EXPECT_EQ(s.layout, c.layout) << c.lines;
        EXPECT_EQ(s.writerFlags, c.writerFlags) << c.lines;
        EXPECT_EQ(s.viewCount, c.views) << c.lines;
        // Two views always come with kMvcStereo; single-view clips keep mvcFlags 0.
        EXPECT_EQ(s.mvcFlags, c.views == 2 ? qivo::kMvcStereo : 0) << c.lines;
        // mvc is read with the AVC codec id, so every case expects MFX_CODEC_AVC.
        EXPECT_EQ(s.codec, static_cast<std::uint32_t>(MFX_CODEC_AVC)) << c.lines;
    }
}

// filename_dep is read only for mvc: with h264 it is dropped and one input remains, and with mvc
// it becomes the second input and the record's dependentPath.
TEST_F(ReadDescriptorTest, DependentViewOnlyForStereoClips) {
    {
        Clip clip(Descriptor(), "[Video]\ncodec=h264\nfilename=base.264\nfilename_dep=dep.264\n");
        ASSERT_EQ(clip.Settings().inputFiles.size(), 1u);
        EXPECT_EQ(clip.Settings().inputFiles[0], dir_.File("base.264"));
    }
    {
        Clip clip(Descriptor(), "[Video]\ncodec=mvc\nfilename=base.264\nfilename_dep=dep.264\n");
        ASSERT_EQ(clip.Settings().inputFiles.size(), 2u);
        EXPECT_EQ(clip.Settings().inputFiles[0], dir_.File("base.264"));
        EXPECT_EQ(clip.Settings().inputFiles[1], dir_.File("dep.264"));
        EXPECT_EQ(clip.Path(clip->dependentPath), dir_.File("dep.264"));
    }
}

// The same descriptor as UTF-8 with LF, as UTF-8 with CRLF, and as UTF-16LE with a byte-order mark
// must give equal settings, including a file name with non-ASCII bytes.
TEST_F(ReadDescriptorTest, CrlfAndUtf16DescriptorsReadAlike) {
    const std::string lf = "[Video]\nfilename=Bild\xC3\xA4.264\ncodec=mvc\nlayout=tab\nframe_rate=25\ncache=8\n";
    std::string crlf;
    // Each LF becomes CRLF, so the UTF-16 text carries CRLF too.
    for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const std::u16string wide = platform::Utf8ToUtf16(crlf);

    for (const std::string& bytes : {lf, crlf, qivo_test::Utf16LeWithBom(wide)}) {
        Clip clip(Descriptor(), bytes);
        ASSERT_EQ(clip.Settings().inputFiles.size(), 1u);
        EXPECT_EQ(clip.Settings().inputFiles[0], dir_.File("Bild\xC3\xA4.264"));
        EXPECT_EQ(clip.Settings().layout, qivo::kLayoutTopBottom);
        EXPECT_EQ(clip.Settings().cacheSize, 8);
        EXPECT_EQ(clip->ticksPerFrame, kT / 25);
    }
}

// Relative names join the descriptor's folder, cut after its last '/' or backslash, which keeps
// its own separators, while backslashes in the name become '/'. '.' and '..' are kept as written.
// Names starting with '/', a backslash or a drive letter pass unchanged, an empty name stays
// empty, and a descriptor without a folder gives the bare name.
TEST(ResolveFileNameTest, RelativeNamesLieInTheDescriptorsFolder) {
    const struct {
        const char* descriptor;
        const char* value;
        const char* resolved;
    } cases[] = {
        {"/media/clips/a.qivo", "clip.264", "/media/clips/clip.264"},
        // Relative names with folders, either separator, up and down.
        {"/media/clips/a.qivo", "sub\\clip.264", "/media/clips/sub/clip.264"},
        {"/media/clips/a.qivo", "sub/clip.264", "/media/clips/sub/clip.264"},
        {"/media/clips/a.qivo", "../clip.mts", "/media/clips/../clip.mts"},
        {"/media/clips/a.qivo", "..\\other\\clip.mts", "/media/clips/../other/clip.mts"},
        {"/media/clips/a.qivo", "./clip.264", "/media/clips/./clip.264"},
        // Absolute names and pipes as written.
        {"/media/clips/a.qivo", "/srv/clip.264", "/srv/clip.264"},
        {"/media/clips/a.qivo", "D:\\media\\clip.264", "D:\\media\\clip.264"},
        {"/media/clips/a.qivo", "d:/media/clip.264", "d:/media/clip.264"},
        {"/media/clips/a.qivo", "\\media\\clip.264", "\\media\\clip.264"},
        {"/media/clips/a.qivo", "\\\\.\\pipe\\clip", "\\\\.\\pipe\\clip"},
        {"/media/clips/a.qivo", "\\\\./pipe/clip", "\\\\./pipe/clip"},
        {"/media/clips/a.qivo", "\\\\server\\share\\clip.264", "\\\\server\\share\\clip.264"},
        {"/media/clips/a.qivo", "", ""},
        // A descriptor named relative to the working folder gives names relative to it too.
        {"a.qivo", "clip.264", "clip.264"},
        {"sub/a.qivo", "../clip.mts", "sub/../clip.mts"},
        {"C:\\clips\\a.qivo", "clip.264", "C:\\clips\\clip.264"},
        {"C:\\clips/sub\\a.qivo", "clip.264", "C:\\clips/sub\\clip.264"},
        {"C:\\clips\\sub/a.qivo", "clip.264", "C:\\clips\\sub/clip.264"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qivo::ResolveFileName(c.descriptor, c.value), c.resolved) << c.descriptor << " + " << c.value;
    }
}

// Every name key, in either section and with either separator, resolves the same way; the two
// video names fill inputFiles as base, then dependent.
TEST_F(ReadDescriptorTest, EveryNamedFileFollowsTheDescriptor) {
    Clip clip(Descriptor(), "[Video]\nfilename=..\\media\\base.264\nfilename_dep=../media/dep.264\ncodec=mvc\n"
                            "log_file=logs/clip.log\n[Audio]\nfilename=sound\\clip.pcm\n");
    const std::string folder = dir_.Path() + "/";
    EXPECT_EQ(clip.Path(clip->videoPath), folder + "../media/base.264");
    EXPECT_EQ(clip.Path(clip->dependentPath), folder + "../media/dep.264");
    EXPECT_EQ(clip.Path(clip->logPath), folder + "logs/clip.log");
    EXPECT_EQ(clip.Path(clip->audioPath), folder + "sound/clip.pcm");
    EXPECT_EQ(clip.Settings().inputFiles,
              (std::vector<std::string>{folder + "../media/base.264", folder + "../media/dep.264"}));
}

// The folder is cut to 230 characters and the descriptor path is 237. The 44-character video name
// gives 230 + 1 + 44 = 275, too long, so the read returns kNameTooLong and leaves videoPath and
// inputFiles empty, yet the short log name is still resolved.
TEST_F(ReadDescriptorTest, ANameThatDoesNotFitIsRefusedNotCut) {
    // A folder long enough that the bare name no longer fits 259 characters beside it.
    std::string folder = dir_.Path();
    while (folder.size() < 230) folder = folder + "/" + std::string(40, 'd');
    folder.resize(230);
    // mkdir -p creates the whole chain of nested folders in one call.
    std::system(("mkdir -p '" + folder + "'").c_str());
    const std::string descriptor = folder + "/c.qivo";
    // The descriptor's own path must still fit, so only the joined video name overflows.
    ASSERT_LT(descriptor.size(), 260u);

    Clip clip(descriptor, "[Video]\nfilename=" + std::string(40, 'v') + ".264\nlog_file=short.log\n");
    EXPECT_EQ(clip.Status(), qivo::kNameTooLong);
    EXPECT_EQ(clip.Path(clip->videoPath), "");
    EXPECT_TRUE(clip.Settings().inputFiles.empty());
    EXPECT_EQ(clip.Path(clip->logPath), folder + "/short.log");

    // The same name in a short folder is used.
    Clip shortClip(Descriptor(), "[Video]\nfilename=" + std::string(40, 'v') + ".264\n");
    EXPECT_EQ(shortClip.Status(), 0);
    EXPECT_EQ(shortClip.Path(shortClip->videoPath), dir_.File(std::string(40, 'v') + ".264"));
}

// WriteFrameCount rewrites the num_frames value in place, keeping CRLF, the comment, the blank
// line and the other section byte for byte; 'num_frames=0' is the 12 characters replaced.
TEST_F(ReadDescriptorTest, FrameCountIsWrittenBackAndNothingElseChanges) {
    const std::string text = "; clip\r\n[Video]\r\nfilename=x.yuv\r\nnum_frames=0\r\n\r\n[Audio]\r\nsample_rate=48000\r\n";
    Clip clip(Descriptor(), text);
    ASSERT_TRUE(qivo::WriteFrameCount(*clip, 1234));
    std::string expected = text;
    expected.replace(expected.find("num_frames=0"), 12, "num_frames=1234");
    EXPECT_EQ(qivo_test::ReadFile(Descriptor()), expected);

    // Read back, the count comes from the file; with no counted_size line, countedSize stays -1.
    Clip again(Descriptor());
    EXPECT_EQ(again->frameCount, 1234);
    EXPECT_EQ(again.Notes().countedSize, -1);

    // With the media file's size beside it, after it; again only those two values change.
    ASSERT_TRUE(qivo::WriteFrameCount(*clip, 99, 5000000000));
    expected.replace(expected.find("num_frames=1234"), 15, "num_frames=99\r\ncounted_size=5000000000");
    EXPECT_EQ(qivo_test::ReadFile(Descriptor()), expected);
    ASSERT_TRUE(qivo::WriteFrameCount(*clip, 100, 6000));
    expected.replace(expected.find("num_frames=99"), 13, "num_frames=100");
    expected.replace(expected.find("counted_size=5000000000"), 23, "counted_size=6000");
    EXPECT_EQ(qivo_test::ReadFile(Descriptor()), expected);
    // counted_size is a known key, so the rewritten file reads with no warnings.
    Clip counted(Descriptor());
    EXPECT_EQ(counted->frameCount, 100);
    EXPECT_EQ(counted.Notes().countedSize, 6000);
    EXPECT_EQ(counted.Notes().warnings, std::vector<std::string>{});
}

// NearestName matches in any case and offers a key for a swapped or missing character or a missing
// underscore. It gives an empty result for the empty text and for names too far or too short, such
// as 'PA', 'file' or 'channels', even though 'channels' lies inside 'num_channels'.
TEST(NearestNameTest, TypingErrorsFindTheirKey) {
    const std::string_view keys[] = {"filename", "field_type", "frame_rate", "cache", "PAR", "num_channels", "track"};
    const struct {
        const char* typed;
        const char* meant;
    } cases[] = {
        {"feild_type", "field_type"}, {"framerate", "frame_rate"}, {"fieldtype", "field_type"},
        {"FILENAME", "filename"},     {"filenam", "filename"},     {"cahce", "cache"},
        {"cach", "cache"},            {"par", "PAR"},              {"trak", "track"},
        {"numchannels", "num_channels"},
        // Too far from every key, or too short to tell.
        {"channels", ""},             {"fps", ""},                 {"colour", ""},
        {"", ""},                     {"file", ""},                {"frame_rates_of_the_clip", ""},
        {"PA", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(qivo::NearestName(c.typed, keys), c.meant) << c.typed;
}

}  // namespace
