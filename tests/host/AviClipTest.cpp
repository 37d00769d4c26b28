// Motion JPEG AVI files through qivohost: whatever the file's layout, every picture exported is
// ffmpeg's decode of the same file, the sound's bytes never reach the decoder, and the frame
// count is the video chunks'. The PCM sound of the file, exported as WAVE, holds ffmpeg's
// samples, whatever order the frames are asked for in.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "HostRun.h"
#include "platform/PipeClient.h"
#include "platform/PipeServer.h"
#include "tests/support/FfmpegReference.h"
#include "tests/support/GeneratedMedia.h"
#include "tests/support/TestFiles.h"

namespace {

using qivo_test::FfmpegReference;
using qivo_test::ReadFile;
using qivo_test::RunHost;
using qivo_test::RunResult;
using qivo_test::TempDir;
using qivo_test::WriteFile;

std::string Media(const std::string& name) {
    return qivo_test::GeneratedMedia(QIVO_AVI_FIXTURE_SCRIPT, std::string(QIVO_BIN_DIR) + "/../media/avi", name);
}

// Per-picture MD5 of the planes of qivohost's YUV4MPEG2 export: ffmpeg reads it back unchanged.
std::vector<std::string> ExportedMd5s(const std::string& y4m) { return FfmpegReference::FrameMd5(y4m, "yuvj420p"); }

std::vector<float> WaveSamples(const std::string& bytes) {
    const auto data = bytes.find("data");
    if (data == std::string::npos) return {};
    std::vector<float> samples((bytes.size() - data - 8) / 4);
    std::memcpy(samples.data(), bytes.data() + data + 8, samples.size() * 4);
    return samples;
}

std::string Descriptor(const TempDir& dir, const std::string& file, const std::string& audio) {
    const std::string path = dir.File("clip.qivo");
    WriteFile(path, "[Video]\nfilename=" + file + "\ncodec=jpeg\nframe_rate=25\nlog_file=clip.log\n" + audio);
    return path;
}

// ---------------------------------------------------------------------------------------------
// Pictures

enum class Reference {
    kFile,          // ffmpeg's decode of the file
    kFileStreamed,  // the same, the file read as a stream: its index misleads ffmpeg otherwise
    kFieldsTop,     // ffmpeg's decode of the fields that went into the file, woven top first:
                    // ffmpeg's AVI decode takes no notice of the AVI1 field order
};

struct AviCase {
    const char* name;
    const char* file;
    Reference reference;
    int chunks;    // the frames the open counts
    int pictures;  // the pictures ffmpeg decodes, which the first frames must equal
};

const AviCase kCases[] = {
    // The sound is full of JPEG markers: read as one byte stream, this file gives 4 right pictures.
    {"MarkersInTheSound", "plain.avi", Reference::kFile, 41, 41},
    {"RecordLists", "records.avi", Reference::kFile, 41, 41},
    {"JunkChunks", "junk.avi", Reference::kFile, 41, 41},
    {"OddChunksPadded", "odd.avi", Reference::kFile, 41, 41},
    {"NoIndex", "no_index.avi", Reference::kFile, 41, 41},
    {"WrongIndex", "wrong_index.avi", Reference::kFileStreamed, 41, 41},
    {"OpenDmlExtension", "opendml.avi", Reference::kFile, 41, 41},
    // Framed by markers alone, these chunks give 1 right picture of 41: each chunk is a picture.
    {"LeftoverBytesAfterPictures", "leftover_bytes.avi", Reference::kFile, 41, 41},
    {"PictureCutInsideItsHeader", "cut_picture.avi", Reference::kFile, 41, 40},
    {"FileCutInsideTheLastPicture", "cut_end.avi", Reference::kFile, 40, 40},
    {"Avi1FieldPairsBottomFirst", "fields_bottom_first.avi", Reference::kFile, 41, 41},
    {"Avi1FieldPairsTopFirst", "fields_top_first.avi", Reference::kFieldsTop, 41, 41},
};

class AviPictures : public ::testing::TestWithParam<AviCase> {};

TEST_P(AviPictures, EveryPictureIsFfmpegsAndTheCountIsTheChunks) {
    const AviCase& c = GetParam();
    TempDir dir;
    const std::string file = Media(c.file);
    const std::string clip = Descriptor(dir, file, "");
    const RunResult run = RunHost(dir, dir.Path(), "export clip.qivo -o clip.y4m");
    ASSERT_EQ(run.status, 0) << run.err << ReadFile(dir.File("clip.log"));
    EXPECT_NE(ReadFile(clip).find("num_frames=" + std::to_string(c.chunks)), std::string::npos) << ReadFile(clip);

    std::vector<std::string> reference;
    switch (c.reference) {
        case Reference::kFile: reference = FfmpegReference::VideoFrameMd5(file, "yuvj420p"); break;
        case Reference::kFileStreamed: reference = FfmpegReference::VideoFrameMd5(file, "yuvj420p", "-seekable 0"); break;
        case Reference::kFieldsTop:
            reference = FfmpegReference::FrameMd5(Media("fields_top_first.mjpeg"), "yuvj420p", "weave=first_field=top");
            break;
    }
    ASSERT_EQ(static_cast<int>(reference.size()), c.pictures);
    const std::vector<std::string> exported = ExportedMd5s(dir.File("clip.y4m"));
    ASSERT_EQ(static_cast<int>(exported.size()), c.chunks);
    for (int i = 0; i < c.pictures; ++i) EXPECT_EQ(exported[i], reference[i]) << "frame " << i;
}

INSTANTIATE_TEST_SUITE_P(Layouts, AviPictures, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Restarting a decoder a little before a wanted picture passes over the stream of video chunks,
// not the file's bytes: frames asked for in any order are the same pictures.
TEST(AviPictures, FramesInAnyOrderWithKeyframeSeeking) {
    TempDir dir;
    const std::string file = Media("plain.avi");
    const std::string clip = Descriptor(dir, file, "");
    WriteFile(clip, ReadFile(clip) + "seek=keyframe\ncache=2\n");
    const RunResult run = RunHost(dir, dir.Path(), "export clip.qivo -o clip.y4m --frames 30,3,17,40,4,0,39");
    ASSERT_EQ(run.status, 0) << run.err << ReadFile(dir.File("clip.log"));
    const std::vector<std::string> reference = FfmpegReference::VideoFrameMd5(file, "yuvj420p");
    ASSERT_EQ(reference.size(), 41u);
    std::vector<std::string> expected;
    for (int frame : {30, 3, 17, 40, 4, 0, 39}) expected.push_back(reference[static_cast<std::size_t>(frame)]);
    EXPECT_EQ(ExportedMd5s(dir.File("clip.y4m")), expected);
}

// Serves a file through a named pipe to every client that comes (the host's look at the file and
// each start of the decoder's reader are clients of their own) until it is destroyed.
class PipeServing {
public:
    PipeServing(std::string name, std::string bytes) : name_(std::move(name)), bytes_(std::move(bytes)) {
        std::future<void> listening = listening_.get_future();
        serving_ = std::thread([this] { Serve(); });
        listening.wait();
    }
    ~PipeServing() {
        stop_ = true;
        platform::FileHandle wake;  // a client for the instance that waits for one
        platform::PipeClient::TryOpen(name_, wake);
        serving_.join();
        for (std::thread& writer : writers_) writer.join();
    }
    PipeServing(const PipeServing&) = delete;
    PipeServing& operator=(const PipeServing&) = delete;

private:
    void Serve() {
        for (bool first = true; !stop_; first = false) {
            platform::PipeServer server = platform::PipeServer::Create(name_, 0);
            if (first) listening_.set_value();
            if (!server) return;
            platform::FileHandle connection = server.Connect();
            if (stop_ || !connection.Valid()) return;
            writers_.emplace_back([this, connection = std::move(connection)]() mutable {
                connection.WriteAll(bytes_.data(), bytes_.size());
            });
        }
    }

    const std::string name_, bytes_;
    std::promise<void> listening_;
    std::atomic<bool> stop_{false};
    std::vector<std::thread> writers_;
    std::thread serving_;
};

// "container" AVI names the file's kind where it cannot be looked at first: a named pipe.
TEST(AviPictures, ThroughANamedPipeWithContainerAvi) {
    TempDir dir;
    const std::string file = Media("plain.avi");
    const std::string pipe = "\\\\.\\pipe\\qivo-avi-" + std::to_string(::getpid());
    const std::string clip = Descriptor(dir, pipe, "");
    WriteFile(clip, ReadFile(clip) + "num_frames=41\ncontainer=AVI\n");
    PipeServing serving(pipe, ReadFile(file));
    const RunResult run = RunHost(dir, dir.Path(), "export clip.qivo -o clip.y4m");
    ASSERT_EQ(run.status, 0) << run.err << ReadFile(dir.File("clip.log"));
    EXPECT_EQ(ExportedMd5s(dir.File("clip.y4m")), FfmpegReference::VideoFrameMd5(file, "yuvj420p"));
}

// ---------------------------------------------------------------------------------------------
// Sound

struct SoundCase {
    const char* name;
    const char* file;
};

const SoundCase kSounds[] = {
    {"Unsigned8", "pcm_u8.avi"},   {"Signed16", "pcm_s16le.avi"},           {"Signed24", "pcm_s24le.avi"},
    {"Signed32", "pcm_s32le.avi"}, {"Signed16FullOfMarkers", "plain.avi"},
};

class AviSound : public ::testing::TestWithParam<SoundCase> {};

TEST_P(AviSound, ExportHoldsFfmpegsSamplesInAnyOrder) {
    TempDir dir;
    const std::string file = Media(GetParam().file);
    Descriptor(dir, file, "[Audio]\nfilename=" + file + "\ncontainer=AVI\n");
    RunResult run = RunHost(dir, dir.Path(), "export clip.qivo -o /dev/null --audio all.wav");
    ASSERT_EQ(run.status, 0) << run.err << ReadFile(dir.File("clip.log"));
    const std::vector<float> all = WaveSamples(ReadFile(dir.File("all.wav")));
    const std::vector<float> reference = FfmpegReference::AudioF32(file, "0:a");
    // 41 frames of 1920 stereo sample frames; ffmpeg's writer ended the sound a little before
    // the pictures, and the frames after it are silent.
    constexpr std::size_t kPerFrame = 1920 * 2;
    ASSERT_EQ(all.size(), 41 * kPerFrame);
    ASSERT_GT(reference.size(), 35 * kPerFrame);
    ASSERT_LE(reference.size(), all.size());
    EXPECT_TRUE(std::equal(reference.begin(), reference.end(), all.begin()));
    EXPECT_TRUE(std::all_of(all.begin() + static_cast<std::ptrdiff_t>(reference.size()), all.end(),
                            [](float sample) { return sample == 0.0f; }));

    run = RunHost(dir, dir.Path(), "export clip.qivo -o /dev/null --audio some.wav --frames 30,3,17,40,4,0,39");
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::size_t> frames = {30, 3, 17, 40, 4, 0, 39};
    const std::vector<float> some = WaveSamples(ReadFile(dir.File("some.wav")));
    ASSERT_EQ(some.size(), frames.size() * kPerFrame);
    std::size_t mismatches = 0;
    for (std::size_t i = 0; i < some.size(); ++i) mismatches += some[i] != all[frames[i / kPerFrame] * kPerFrame + i % kPerFrame];
    EXPECT_EQ(mismatches, 0u);
}

INSTANTIATE_TEST_SUITE_P(Formats, AviSound, ::testing::ValuesIn(kSounds),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AviSound, SoundThatIsNotPcmIsRefusedWithItsReason) {
    TempDir dir;
    const std::string file = Media("mp2_audio.avi");
    Descriptor(dir, file, "[Audio]\nfilename=" + file + "\ncontainer=AVI\n");
    const RunResult run = RunHost(dir, dir.Path(), "export clip.qivo -o /dev/null --audio clip.wav");
    EXPECT_EQ(run.status, 1);
    const std::string reason = "The audio stream of the AVI file " + file +
                               " is not PCM (format tag 0x0050); only PCM audio is read from AVI files.";
    EXPECT_NE(ReadFile(dir.File("clip.log")).find("ERROR: " + reason), std::string::npos) << ReadFile(dir.File("clip.log"));
    EXPECT_NE(run.err.find(reason), std::string::npos) << run.err;
}

}  // namespace
