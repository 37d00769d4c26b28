// Clips served through named pipes by another program that does not behave: it hangs up at
// any point of the stream, goes away without taking its client, or never comes at all. Each
// import ends in bounded time with a clean result (the pictures and samples that came, or a
// refusal said in words), never a crash, a hang or a sanitizer report.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "HostRun.h"
#include "platform/PipeClient.h"
#include "platform/PipeServer.h"
#include "tests/support/GeneratedMedia.h"

namespace {

using namespace std::chrono_literals;
using qivo_test::ProcessResult;
using qivo_test::TempDir;
using qivo_test::WriteFile;

constexpr auto kLimit = std::chrono::seconds(180);

std::string PipeName(const std::string& stem) {
    return "\\\\.\\pipe\\qivo-peer-" + stem + "-" + std::to_string(::getpid());
}

// Serves a pipe as a server that hangs up after `cut` bytes: every client (the host's look at
// the file and the decoder's reader each are one) gets the first bytes and then the end. With
// `takeClients` false the server makes its pipe and closes it again without taking anyone.
class HangingUpServer {
public:
    HangingUpServer(std::string name, std::string bytes, std::size_t cut, bool takeClients = true)
        : name_(std::move(name)), bytes_(bytes.substr(0, std::min(cut, bytes.size()))), takeClients_(takeClients) {
        std::future<void> listening = listening_.get_future();
        serving_ = std::thread([this] { Serve(); });
        listening.wait();
    }
    ~HangingUpServer() {
        stop_ = true;
        platform::FileHandle wake;  // a client for the instance that waits for one
        platform::PipeClient::TryOpen(name_, wake);
        serving_.join();
        for (std::thread& writer : writers_) writer.join();
    }
    HangingUpServer(const HangingUpServer&) = delete;
    HangingUpServer& operator=(const HangingUpServer&) = delete;

private:
    void Serve() {
        bool first = true;
        while (!stop_) {
            platform::PipeServer server = platform::PipeServer::Create(name_, 0);
            if (first) listening_.set_value();
            first = false;
            if (!server) return;
            if (!takeClients_) {
                // Clients that connected meanwhile are dropped with the pipe.
                std::this_thread::sleep_for(20ms);
                continue;
            }
            platform::FileHandle connection = server.Connect();
            if (stop_ || !connection.Valid()) return;
            // A client that stops reading holds only its own writer.
            writers_.emplace_back([this, connection = std::move(connection)]() mutable {
                connection.WriteAll(bytes_.data(), bytes_.size());
            });
        }
    }

    const std::string name_, bytes_;
    const bool takeClients_;
    std::promise<void> listening_;
    std::atomic<bool> stop_{false};
    std::vector<std::thread> writers_;
    std::thread serving_;
};

class PipePeer : public ::testing::Test {
protected:
    ProcessResult Export(const std::string& text, bool audio) {
        const std::string descriptor = dir_.File("clip.qivo");
        WriteFile(descriptor, text);
        std::vector<std::string> args = {qivo_test::kQivohost, "export", descriptor, "-o", "/dev/null"};
        if (audio) args.insert(args.end(), {"--audio", dir_.File("audio.wav")});
        return qivo_test::RunProcess(args, dir_.File("stderr.txt"), kLimit);
    }

    static void ExpectClean(const ProcessResult& run) {
        EXPECT_FALSE(run.hung);
        EXPECT_EQ(run.signal, 0);
        EXPECT_TRUE(run.exitCode == 0 || (run.exitCode == 1 && run.err.find("qivohost: ") != std::string::npos))
            << run.exitCode;
        EXPECT_EQ(run.err.find("Sanitizer"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("runtime error"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("plug-in left"), std::string::npos) << run.err;
    }

    // A small raw video beside the audio that is served.
    std::string RawVideo() {
        const std::string video = dir_.File("video.yuv");
        qivo_test::WriteRawClip(video, 64, 48, 10);
        return "[Video]\nfilename=" + video + "\nwidth=64\nheight=48\nframe_rate=25\nnum_frames=10\n";
    }

    TempDir dir_;
};

TEST_F(PipePeer, ServerHangingUpAnywhereEndsTheImportCleanly) {
    const std::string video = qivo_test::ReadFile(qivo_test::GeneratedMedia(
        QIVO_DECODING_FIXTURE_SCRIPT, std::string(QIVO_BIN_DIR) + "/../media/decoding", "h264.264"));
    const std::string audio = qivo_test::ReadFile(qivo_test::GeneratedMedia(
        QIVO_HOST_FIXTURE_SCRIPT, std::string(QIVO_BIN_DIR) + "/../media/host", "pcm16le.raw"));
    ASSERT_FALSE(video.empty());
    ASSERT_FALSE(audio.empty());
    const std::string pipe = PipeName("cut");
    const std::string videoText = "[Video]\nfilename=" + pipe + "\ncodec=h264\nframe_rate=25\nnum_frames=36\n";
    const std::string audioText =
        RawVideo() + "[Audio]\nfilename=" + pipe + "\nsample_rate=48000\nnum_channels=2\nbit_depth=16\n";
    for (const bool isAudio : {false, true}) {
        const std::string& bytes = isAudio ? audio : video;
        const std::size_t size = bytes.size();
        for (std::size_t cut : {std::size_t{0}, std::size_t{1}, std::size_t{50}, std::size_t{4097}, size / 3,
                                size / 2 + 3, size - 1, size}) {
            SCOPED_TRACE(std::string(isAudio ? "audio" : "video") + " cut at " + std::to_string(cut));
            HangingUpServer server(pipe, bytes, cut);
            const ProcessResult run = Export(isAudio ? audioText : videoText, isAudio);
            ExpectClean(run);
            if (cut == size) {
                EXPECT_EQ(run.exitCode, 0) << run.err;
            }
        }
    }
}

TEST_F(PipePeer, ServerLeavingWithoutTakingItsClientEndsTheImportCleanly) {
    const std::string pipe = PipeName("gone");
    for (const bool isAudio : {false, true}) {
        SCOPED_TRACE(isAudio ? "audio" : "video");
        HangingUpServer server(pipe, "", 0, false);
        const std::string text =
            isAudio ? RawVideo() + "[Audio]\nfilename=" + pipe + "\nsample_rate=48000\nnum_channels=2\nbit_depth=16\n"
                    : "[Video]\nfilename=" + pipe + "\ncodec=h264\nframe_rate=25\nnum_frames=36\n";
        ExpectClean(Export(text, isAudio));
    }
}

// Video is looked at once when the clip opens: no server, no clip, at once. Audio waits for its
// server as a file opened by name does, about a minute, and then the clip's audio is silent.
TEST_F(PipePeer, ServerThatNeverComesIsABoundedWaitAndAClearFailure) {
    const std::string pipe = PipeName("never");
    auto begin = std::chrono::steady_clock::now();
    ProcessResult run = Export("[Video]\nfilename=" + pipe + "\ncodec=h264\nframe_rate=25\nnum_frames=36\n", false);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 30s);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("Cannot open video file " + pipe + ": Connection refused."), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("qivohost: cannot open "), std::string::npos) << run.err;

    begin = std::chrono::steady_clock::now();
    run = Export(RawVideo() + "[Audio]\nfilename=" + pipe + "\nsample_rate=48000\nnum_channels=2\nbit_depth=16\n", true);
    const auto waited = std::chrono::steady_clock::now() - begin;
    EXPECT_GE(waited, 55s);
    EXPECT_LT(waited, 150s);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("Cannot open audio file " + pipe + "; the clip's audio is silent."), std::string::npos)
        << run.err;
}

}  // namespace
