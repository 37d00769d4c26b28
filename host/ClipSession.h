#pragma once
// One clip through the plug-in, in the order the host asks: open (39); clip information (37)
// for stream 0, 1, ... while the plug-in says another stream follows; pixel format (27) and
// frame size (45), index 0; description (12); stream labels (60) when there are two streams or
// more; then frames (47) and audio (25) on demand; quiet (8) and close (9) at the end.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "host/Host.h"
#include "host/Picture.h"
#include "host/PluginDriver.h"

namespace host {

// A clip's audio as a host can take it: a whole number of samples per second and a sensible
// number of channels.
struct AudioFormatFacts {
    std::uint32_t sampleRate = 0;
    std::int32_t channels = 0;
};

// What the clip information request said about one host stream.
struct StreamFacts {
    std::int32_t result = 0;
    bool hasVideo = false;
    std::int32_t width = 0, height = 0;
    std::int32_t rateNumerator = 0, rateDenominator = 0;
    std::int32_t duration = 0;  // in units of the rate's denominator
    std::int32_t fieldType = 0;
    std::int32_t parNum = 0, parDen = 0;
    bool hasAudio = false;
    float sampleRate = 0;
    std::int32_t channels = 0;
    std::int64_t audioSamples = 0;
    std::optional<std::string> label;

    // Whether the rate fields hold a rate the plug-in wrote.
    bool HasRate() const;
    // Pictures in the stream.
    std::int32_t Frames() const;
    // The stream's audio format; throws HostError when the plug-in's figures make none.
    AudioFormatFacts AudioFormat() const;
};

struct ClipFacts {
    std::vector<StreamFacts> streams;
    std::int32_t pixelFormatResult = 0;
    std::uint32_t pixelFormat = 0;
    std::int32_t frameSizeResult = 0;
    std::int32_t frameWidth = 0, frameHeight = 0;
    std::optional<std::string> description;  // none when the plug-in gave none

    // The stream that carries the clip's audio (only the first of a stereo pair does); throws
    // HostError when the clip has none.
    const StreamFacts& AudioStream() const;
    bool HasAudio() const;
    // Whether the pictures keep the full range of their samples, as JPEG pictures do.
    bool FullRange() const;
};

class ClipSession {
public:
    // Requests and their results go to `trace` when it is given.
    ClipSession(Host& host, PluginDriver& driver, std::FILE* trace) : host_(host), driver_(driver), trace_(trace) {}
    ~ClipSession();
    ClipSession(const ClipSession&) = delete;
    ClipSession& operator=(const ClipSession&) = delete;

    // Opens the clip and asks everything about it. Throws HostError when the open is refused
    // (with the clip log's failure lines when the descriptor names a log) or an answer cannot
    // be used.
    void Open(const std::string& descriptorPath);
    const ClipFacts& Facts() const { return facts_; }

    // Host ticks from the start of the stream to the start of the frame: the frame times the
    // ticks per frame of the stream's rate.
    std::int64_t FrameTime(std::int32_t stream, std::int32_t frame) const;
    // One frame of a stream, asked for at its time. Throws HostError when the plug-in refuses
    // it or hands over no picture.
    void ReadFrame(std::int32_t stream, std::int32_t frame, Picture& picture);
    // `count` samples from `position` (negative: where the previous block ended) into one
    // buffer per channel. Throws HostError when the plug-in refuses.
    void ReadAudio(std::int64_t position, std::uint32_t count, float** buffers);

    // Quiet and close, once; the destructor does it when nobody did.
    void Close();

private:
    void QueryStreams();
    void QueryPicture();
    void TraceLine(const char* format, ...) const __attribute__((format(printf, 2, 3)));

    Host& host_;
    PluginDriver& driver_;
    std::FILE* trace_;
    ClipState clip_;
    bool opened_ = false;     // an open was sent: the clip needs its close
    bool openSucceeded_ = false;  // and it succeeded: the clip needs its quiet first
    ClipFacts facts_;
};

}  // namespace host
