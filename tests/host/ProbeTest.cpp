// qivohost probe: a descriptor read from the media imports it exactly as the hand-written
// descriptor of the same media does, for every kind of media a probe can recognise; bare media
// given to info and export goes through such a descriptor; other files are refused with what
// was looked for.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "HostMedia.h"
#include "HostRun.h"
#include "tests/support/TestFiles.h"

namespace {

using qivo_test::ReadFile;
using qivo_test::RunHost;
using qivo_test::RunResult;
using qivo_test::TempDir;
using qivo_test::WriteFile;

struct ProbeCase {
    const char* name;
    std::function<std::string()> media;
    std::function<std::string()> second;  // the stereo pair's second view, or none
    // The rest of the hand-written descriptor after its "filename" ({media} and {second} stand
    // for the files), as the other host tests write it.
    const char* handKeys;
    int streams;  // host streams: a stereo pair without a layout has two
    bool audio;
};

std::string Fill(std::string text, const std::string& mark, const std::string& value) {
    for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark)) text.replace(at, mark.size(), value);
    return text;
}

const ProbeCase kCases[] = {
    {"H264Elementary", [] { return qivo_test::DecodingMedia("h264.264"); }, nullptr, "codec=h264\nnum_frames=36\n", 1,
     false},
    {"H264FieldPictures", [] { return qivo_test::SampleMedia("HCAFF1_HHI.264"); }, nullptr,
     "codec=h264\nframe_rate=25\nnum_frames=10\n", 1, false},
    {"Mpeg2Elementary", [] { return qivo_test::DecodingMedia("mpeg2.m2v"); }, nullptr, "codec=mpeg2\nnum_frames=36\n",
     1, false},
    {"Vc1Elementary", [] { return qivo_test::SampleMedia("vc1_ap_720p_from_wmv.vc1"); }, nullptr,
     "codec=vc1\nnum_frames=29\n", 1, false},
    {"JpegImages", [] { return qivo_test::DecodingMedia("jpeg.mjpeg"); }, nullptr,
     "codec=jpeg\nnum_frames=12\nframe_rate=25\n", 1, false},
    {"H264Ts188", [] { return qivo_test::HostMedia("h264_188.ts"); }, nullptr, "codec=h264\ncontainer=TS\n", 1, false},
    {"Mpeg2M2ts", [] { return qivo_test::HostMedia("mpeg2_192.m2ts"); }, nullptr, "codec=mpeg2\ncontainer=TS\n", 1,
     false},
    {"TsWithLpcm", [] { return qivo_test::AudioMedia("tracks.m2ts"); }, nullptr,
     "codec=mpeg2\ncontainer=M2TS\n[Audio]\nfilename={media}\ncontainer=M2TS\n", 1, true},
    {"TsWithCompressedAudio", [] { return qivo_test::TimingMedia("two_tracks.ts"); }, nullptr,
     "codec=h264\ncontainer=TS\n[Audio]\nfilename={media}\ncontainer=TS\n", 1, true},
    {"AviWithPcm", [] { return qivo_test::AviMedia("pcm_s16le.avi"); }, nullptr,
     "codec=jpeg\ncontainer=AVI\nframe_rate=25\n[Audio]\nfilename={media}\ncontainer=AVI\n", 1, true},
    {"AviFieldPairs", [] { return qivo_test::AviMedia("fields_bottom_first.avi"); }, nullptr,
     "codec=jpeg\ncontainer=AVI\nframe_rate=25\n", 1, false},
    {"MvcOneStream", [] { return qivo_test::StereoMedia("combined.264"); }, nullptr,
     "codec=mvc\nframe_rate=25\nnum_frames=24\n", 2, false},
    {"MvcTwoStreams", [] { return qivo_test::StereoMedia("base.264"); },
     [] { return qivo_test::StereoMedia("dependent.264"); },
     "filename_dep={second}\ncodec=mvc\nframe_rate=25\nnum_frames=24\n", 2, false},
    {"MvcTwoTransportStreams", [] { return qivo_test::StereoMedia("base.ts"); },
     [] { return qivo_test::StereoMedia("dependent.ts"); },
     "filename_dep={second}\ncontainer=TS\ncodec=mvc\nframe_rate=25\n", 2, false},
};

class ProbeTest : public ::testing::TestWithParam<ProbeCase> {};

// Every stream's pictures and the clip's samples, as one text to compare.
std::string Export(const TempDir& dir, const std::string& descriptor, const ProbeCase& c, const std::string& tag) {
    std::string all;
    for (int stream = 0; stream < c.streams; ++stream) {
        const std::string pictures = dir.File(tag + std::to_string(stream) + ".y4m");
        std::string args = "export '" + descriptor + "' -o '" + pictures + "' --stream " + std::to_string(stream);
        if (c.audio && stream == 0) args += " --audio '" + dir.File(tag + ".wav") + "'";
        const RunResult run = RunHost(dir, dir.Path(), args);
        EXPECT_EQ(run.status, 0) << tag << ": " << run.err;
        all += ReadFile(pictures);
    }
    if (c.audio) all += ReadFile(dir.File(tag + ".wav"));
    return all;
}

TEST_P(ProbeTest, TheProbedDescriptorImportsAsTheHandWrittenOne) {
    const ProbeCase& c = GetParam();
    const std::string media = c.media();
    const std::string second = c.second ? c.second() : std::string();
    TempDir dir;
    const std::string hand = dir.File("hand.qivo");
    WriteFile(hand, Fill(Fill("[Video]\nfilename={media}\n" + std::string(c.handKeys), "{media}", media), "{second}",
                         second));

    const std::string probed = dir.File("probed.qivo");
    const RunResult probe =
        RunHost(dir, dir.Path(), "probe '" + media + "' " + (second.empty() ? "" : "'" + second + "' ") + "-o '" + probed + "'");
    ASSERT_EQ(probe.status, 0) << probe.err;
    const std::string text = ReadFile(probed);
    // Counted once by the probe, and stored with the size it was counted at.
    EXPECT_NE(text.find("\nnum_frames="), std::string::npos) << text;
    EXPECT_NE(text.find("\ncounted_size="), std::string::npos) << text;

    const std::string fromHand = Export(dir, hand, c, "hand");
    const std::string fromProbe = Export(dir, probed, c, "probed");
    ASSERT_FALSE(fromHand.empty());
    EXPECT_TRUE(fromProbe == fromHand) << "the probed descriptor imports otherwise:\n" << text;
}

INSTANTIATE_TEST_SUITE_P(Media, ProbeTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The names a written descriptor holds lead from its own folder, so that descriptor and media can
// move together; one printed names the media by its absolute path.
TEST(ProbeOutputTest, AWrittenDescriptorNamesTheMediaFromItsFolderAPrintedOneAbsolutely) {
    TempDir dir;
    const std::string media = dir.File("camera/clip.ts");
    ASSERT_EQ(std::system(("mkdir -p '" + dir.File("camera") + "' '" + dir.File("clips") + "' && cp '" +
                           qivo_test::HostMedia("h264_188.ts") + "' '" + media + "'")
                              .c_str()),
              0);
    const RunResult written = RunHost(dir, dir.File("camera"), "probe clip.ts -o ../clips/clip.qivo");
    ASSERT_EQ(written.status, 0) << written.err;
    EXPECT_NE(ReadFile(dir.File("clips/clip.qivo")).find("\nfilename=../camera/clip.ts\n"), std::string::npos);
    const RunResult printed = RunHost(dir, dir.File("camera"), "probe clip.ts");
    ASSERT_EQ(printed.status, 0) << printed.err;
    EXPECT_NE(printed.out.find("\nfilename=" + media + "\n"), std::string::npos) << printed.out;
    // The descriptor moved elsewhere with the run's working folder anywhere still opens.
    const RunResult info = RunHost(dir, "/", "info '" + dir.File("clips/clip.qivo") + "'");
    EXPECT_EQ(info.status, 0) << info.err;
}

TEST(ProbeOutputTest, ATransportStreamListsItsAudioTracksAndPlaysTheFirst) {
    TempDir dir;
    const RunResult run = RunHost(dir, dir.Path(), "probe '" + qivo_test::TimingMedia("two_tracks.ts") + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(";   0: AC-3, 48000 Hz, 6 channels, eng (PID 257)\n;   1: MP2, 48000 Hz, 2 channels, deu (PID 258)\n"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("/two_tracks.ts\ncontainer=TS\ntrack=0\n"), std::string::npos)
        << run.out;
}

TEST(ProbeOutputTest, AStreamWithoutARateGetsOneAssumedAndTheUserIsAsked) {
    TempDir dir;
    const RunResult run = RunHost(dir, dir.Path(), "probe '" + qivo_test::DecodingMedia("jpeg.mjpeg") + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("; The stream states no frame rate: 25 per second is assumed. Set the clip's own here.\n"
                           "frame_rate=25\n"),
              std::string::npos)
        << run.out;
}

// info and export on bare media say what they do, and give what the probed descriptor gives.
TEST(BareMediaTest, InfoAndExportProbeTheMediaFirstAndSaySo) {
    TempDir dir;
    const std::string media = qivo_test::HostMedia("h264_188.ts");
    const RunResult info = RunHost(dir, dir.Path(), "info '" + media + "'");
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.err.find("qivohost: " + media + " is not a clip descriptor: it is read as H.264 video in a "
                            "transport stream with 188-byte packets (program 1, PID 256) through a descriptor made "
                            "from it for this run only"),
              std::string::npos)
        << info.err;
    EXPECT_NE(info.out.find("36 frames"), std::string::npos) << info.out;

    WriteFile(dir.File("hand.qivo"), "[Video]\nfilename=" + media + "\ncodec=h264\ncontainer=TS\n");
    ASSERT_EQ(RunHost(dir, dir.Path(), "export '" + media + "' -o bare.y4m").status, 0);
    ASSERT_EQ(RunHost(dir, dir.Path(), "export hand.qivo -o hand.y4m").status, 0);
    EXPECT_TRUE(ReadFile(dir.File("bare.y4m")) == ReadFile(dir.File("hand.y4m")));
}

TEST(BareMediaTest, AFileOfNoKnownKindIsRefusedWithWhatWasLookedFor) {
    TempDir dir;
    WriteFile(dir.File("notes.txt"), "nothing to see here\n");
    for (const char* command : {"probe", "info"}) {
        const RunResult run = RunHost(dir, dir.Path(), std::string(command) + " notes.txt");
        EXPECT_EQ(run.status, 1) << command;
        EXPECT_EQ(run.err,
                  "qivohost: notes.txt: it is none of the media this importer reads: looked for a transport stream "
                  "(0x47 every 188 or 192 bytes), an AVI file (RIFF AVI), JPEG images (FF D8 FF) and an H.264, "
                  "MPEG-2 or VC-1 elementary stream (a sequence header after a start code) in its first 1 MiB; raw "
                  "YV12 frames and raw PCM sound carry no header: their descriptor is written by hand\n")
            << command;
    }
}

// A descriptor that is not there is said to be missing, by info and export alike, rather than
// read as one without keys.
TEST(BareMediaTest, AMissingDescriptorIsSaidToBeMissing) {
    TempDir dir;
    for (const char* command : {"info missing.qivo", "export missing.qivo -o out.y4m"}) {
        const RunResult run = RunHost(dir, dir.Path(), command);
        EXPECT_EQ(run.status, 1) << command;
        EXPECT_EQ(run.err, "qivohost: missing.qivo: cannot open it: No such file or directory\n") << command;
    }
}

}  // namespace
