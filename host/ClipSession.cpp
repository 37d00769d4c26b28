/*
 * Drives one clip through the plug-in's requests and keeps the answers as ClipFacts. Open sends
 * the open, then QueryStreams and QueryPicture fill facts_; ReadFrame and ReadAudio rely on those
 * facts, and Close is guarded by opened_ and openSucceeded_ so the quiet follows only a successful
 * open and the close is sent once. When a trace file is set, every request is written there with
 * its result, and any unusable answer becomes a HostError naming the request and its result line.
 */
#include "host/ClipSession.h"

#include <cmath>
#include <cstdarg>
#include <limits>

#include "host/ClipLog.h"
#include "host/CodeText.h"
#include "host/HostError.h"
#include "host/HostTime.h"

namespace host {
namespace {

// A plug-in that keeps answering "another stream follows" must not keep the host asking.
constexpr std::int32_t kMostStreams = 16;
// The upper bound AudioFormat accepts for a channel count.
constexpr std::int32_t kMostChannels = 64;

// The cast compares bit patterns, so a field still equal to the driver's fill value counts as
// unanswered whether it is read as signed or unsigned.
bool Answered(std::int32_t field) { return static_cast<std::uint32_t>(field) != PluginDriver::kHostFill32; }

// A flag must be 0 or 1; anything else is a byte the plug-in never wrote.
bool Flag(std::uint8_t value, std::int32_t stream, const char* what) {
    // Also called for hasAudio, so any byte above 1 in either flag throws before facts are used.
    if (value > 1) {
        throw HostError("clip information (37), stream " + std::to_string(stream) + ": the " + what + " flag is " +
                        std::to_string(value) + ", neither 0 nor 1");
    }
    return value == 1;
}

// The flag checks can throw, so a bad byte aborts the stream query instead of producing
// half-filled facts.
StreamFacts FactsOf(const FileInfoRecord& info, std::int32_t stream, std::int32_t result) {
    StreamFacts facts;
    facts.result = result;
    facts.hasVideo = Flag(info.hasVideo, stream, "has-video");
    facts.width = info.width;
    facts.height = info.height;
    facts.rateNumerator = info.rateNum;
    facts.rateDenominator = info.rateDen;
    facts.duration = info.duration;
    facts.fieldType = info.fieldType;
    facts.parNum = info.parNum;
    facts.parDen = info.parDen;
    facts.hasAudio = Flag(info.hasAudio, stream, "has-audio");
    // Without audio the audio fields are not the plug-in's to fill.
    if (!facts.hasAudio) return facts;
    facts.sampleRate = info.sampleRate;
    facts.channels = info.channels;
    facts.audioSamples = info.audioDuration;
    return facts;
}

// Every visible byte of the plane still as the host made it.
bool PlaneUnwritten(const FrameBuffer& frame, int plane) {
    // Walks by Pitch but compares only RowBytes per row, so padding past the visible bytes is
    // ignored.
    for (std::int32_t r = 0; r < frame.Rows(plane); ++r) {
        const char* row = frame.Plane(plane) + static_cast<std::size_t>(r) * frame.Pitch(plane);
        for (std::int32_t i = 0; i < frame.RowBytes(plane); ++i) {
            if (row[i] != FrameBuffer::kUnwritten) return false;
        }
    }
    return true;
}

// The frame buffer goes back to the host however the request ends.
class FrameBufferGuard {
public:
    FrameBufferGuard(Host& host, PPixHandle& handle) : host_(host), handle_(handle) {}
    ~FrameBufferGuard() {
        // The handle is held by reference, so the guard sees the buffer DeliverFrame writes into
        // it after the guard was built.
        if (handle_) host_.DisposeFrame(handle_);
    }
    FrameBufferGuard(const FrameBufferGuard&) = delete;
    FrameBufferGuard& operator=(const FrameBufferGuard&) = delete;

private:
    Host& host_;
    PPixHandle& handle_;
};

}  // namespace

bool StreamFacts::HasRate() const {
    // A field left at the fill value or at zero or below means no usable rate, and FrameTime
    // refuses such a stream.
    return rateNumerator > 0 && rateDenominator > 0 && Answered(rateNumerator) && Answered(rateDenominator);
}

std::int32_t StreamFacts::Frames() const {
    if (!HasRate() || duration <= 0 || !Answered(duration)) return 0;
    // Duration is in denominator units: at 30000/1001, a duration of 300300 gives 300300 / 1001 =
    // 300 frames; a remainder is dropped.
    return duration / rateDenominator;
}

AudioFormatFacts StreamFacts::AudioFormat() const {
    const double rate = sampleRate;
    // Written negated so a NaN also fails; the floor test rejects fractional rates such as
    // 44100.5.
    if (!(rate >= 1 && rate <= std::numeric_limits<std::uint32_t>::max()) || std::floor(rate) != rate) {
        throw HostError("the plug-in reports a sample rate of " + std::to_string(rate) + " Hz");
    }
    if (channels < 1 || channels > kMostChannels) {
        throw HostError("the plug-in reports " + std::to_string(channels) + " audio channels");
    }
    return {static_cast<std::uint32_t>(rate), channels};
}

const StreamFacts& ClipFacts::AudioStream() const {
    for (const StreamFacts& stream : streams) {
        if (stream.hasAudio) return stream;
    }
    throw HostError("the clip has no audio");
}

bool ClipFacts::HasAudio() const {
    for (const StreamFacts& stream : streams) {
        if (stream.hasAudio) return true;
    }
    return false;
}

bool ClipFacts::FullRange() const {
    // The description names the codec the plug-in decodes.
    return description && description->find("Codec: JPEG\n") != std::string::npos;
}

// Close returns at once when no open was sent, so destroying an unopened session sends nothing.
ClipSession::~ClipSession() { Close(); }

void ClipSession::TraceLine(const char* format, ...) const {
    if (!trace_) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(trace_, format, args);
    va_end(args);
    std::fputc('\n', trace_);
}

void ClipSession::Open(const std::string& descriptorPath) {
    // Set before the request so Close still sends the close if the open fails or throws.
    opened_ = true;
    const std::int32_t result = driver_.Open(descriptorPath, clip_);
    TraceLine("open (39) %s: %s", descriptorPath.c_str(), ResultLine(result).c_str());
    if (result != kResultSuccess) {
        // The plug-in writes its log until the clip is closed.
        Close();
        std::string message = "cannot open " + descriptorPath + ": " + ResultLine(result);
        const std::string log = ClipLog::PathFor(descriptorPath);
        if (!log.empty()) {
            const std::vector<std::string> errors = ClipLog::ErrorLines(log);
            message += "; log " + log + (errors.empty() ? ": no ERROR lines" : ":");
            for (std::size_t i = 0; i < errors.size(); ++i) message += (i ? " | " : " ") + errors[i];
        }
        throw HostError(message);
    }
    openSucceeded_ = true;
    QueryStreams();
    QueryPicture();
}

void ClipSession::QueryStreams() {
    // Stops on success, goes on for "another stream follows", and throws on any other result.
    for (std::int32_t stream = 0;; ++stream) {
        FileInfoRecord info;
        const std::int32_t result = driver_.ClipInfo(clip_, stream, info);
        TraceLine("clip information (37), stream %d: %s", stream, ResultLine(result).c_str());
        if (result != kResultSuccess && result != kResultAnotherStream) {
            throw HostError("clip information (37), stream " + std::to_string(stream) + ": " + ResultLine(result));
        }
        // Each stream's own result is kept, so callers can tell the last stream by its success.
        facts_.streams.push_back(FactsOf(info, stream, result));
        if (result == kResultSuccess) return;
        // Allows stream indexes 0 to 15; a sixteenth "another stream follows" throws.
        if (stream + 1 >= kMostStreams) {
            throw HostError("clip information (37): the plug-in announces more than " + std::to_string(kMostStreams) +
                            " streams");
        }
    }
}

void ClipSession::QueryPicture() {
    // These results are stored, not checked: ReadFrame refuses frames only later if the pixel
    // format failed, and falls back to the stream size when the frame size failed.
    facts_.pixelFormatResult = driver_.PixelFormat(clip_, 0, facts_.pixelFormat);
    TraceLine("pixel format (27), index 0: %s; '%s'", ResultLine(facts_.pixelFormatResult).c_str(),
              PixelFormatText(facts_.pixelFormat).c_str());
    facts_.frameSizeResult = driver_.FrameSize(clip_, 0, facts_.frameWidth, facts_.frameHeight);
    TraceLine("frame size (45), index 0: %s; %dx%d", ResultLine(facts_.frameSizeResult).c_str(), facts_.frameWidth,
              facts_.frameHeight);

    std::string description;
    const std::int32_t described = driver_.Description(clip_, description);
    TraceLine("description (12): %s", ResultLine(described).c_str());
    // Any other result leaves description empty, which FullRange treats as not full range.
    if (described == kResultSuccess) facts_.description = description;

    // A single stream gets no label request and keeps an empty label.
    if (facts_.streams.size() < 2) return;
    for (std::size_t stream = 0; stream < facts_.streams.size(); ++stream) {
        const auto index = static_cast<std::int32_t>(stream);
        std::optional<std::string> label;
        const std::int32_t result = driver_.StreamLabel(clip_, index, label);
        TraceLine("stream label (60), stream %d: %s; %s", index, ResultLine(result).c_str(),
                  label ? label->c_str() : "no label");
        if (result != kResultSuccess) {
            throw HostError("stream label (60), stream " + std::to_string(index) + ": " + ResultLine(result));
        }
        facts_.streams[stream].label = label;
    }
}

std::int64_t ClipSession::FrameTime(std::int32_t stream, std::int32_t frame) const {
    const StreamFacts& facts = facts_.streams.at(static_cast<std::size_t>(stream));
    if (!facts.HasRate()) throw HostError("stream " + std::to_string(stream) + " has no frame rate");
    // The ticks per frame are rounded down before being multiplied by the frame number; 128 bits
    // keep the product of ticks and denominator from overflowing.
    const __int128 ticksPerFrame =
        static_cast<__int128>(kTicksPerSecond) * facts.rateDenominator / facts.rateNumerator;
    return static_cast<std::int64_t>(ticksPerFrame * frame);
}

void ClipSession::ReadFrame(std::int32_t stream, std::int32_t frame, Picture& picture) {
    // Checked here because FrameTime's at() would throw a standard exception instead of a
    // HostError.
    if (stream < 0 || static_cast<std::size_t>(stream) >= facts_.streams.size()) {
        throw HostError("stream " + std::to_string(stream) + ": the clip has " + std::to_string(facts_.streams.size()) +
                        (facts_.streams.size() == 1 ? " stream" : " streams"));
    }
    if (facts_.pixelFormatResult != kResultSuccess) {
        throw HostError("the plug-in offers no pixel format: pixel format (27), index 0: " +
                        ResultLine(facts_.pixelFormatResult));
    }
    const StreamFacts& facts = facts_.streams[static_cast<std::size_t>(stream)];
    // The size the plug-in prefers, or the clip's when it names none.
    FrameFormat format{};
    const bool sized = facts_.frameSizeResult == kResultSuccess;
    format.width = sized ? facts_.frameWidth : facts.width;
    format.height = sized ? facts_.frameHeight : facts.height;
    format.pixelFormat = facts_.pixelFormat;

    const std::int64_t time = FrameTime(stream, frame);
    PPixHandle handle = nullptr;
    // Built before the request so every throw below still returns whatever buffer the plug-in
    // created.
    FrameBufferGuard guard(host_, handle);
    const std::int32_t result = driver_.DeliverFrame(clip_, stream, time, format, handle);
    TraceLine("frame (47), stream %d, frame %d at %lld ticks: %s", stream, frame, static_cast<long long>(time),
              ResultLine(result).c_str());
    const std::string which = "frame " + std::to_string(frame) + " of stream " + std::to_string(stream);
    if (result != kResultSuccess) throw HostError(which + ": frame (47): " + ResultLine(result));
    const FrameBuffer* buffer = host_.Frame(handle);
    if (!buffer) throw HostError(which + ": the plug-in created no frame buffer");
    // The buffer is compared with the stream's own size, not with the requested format.
    if (buffer->Width() != facts.width || buffer->Height() != facts.height) {
        throw HostError(which + ": a frame buffer of " + std::to_string(buffer->Width()) + "x" +
                        std::to_string(buffer->Height()) + " for a clip of " + std::to_string(facts.width) + "x" +
                        std::to_string(facts.height));
    }
    // Any one of the three planes left untouched counts as no picture at all.
    for (int plane = 0; plane < 3; ++plane) {
        if (PlaneUnwritten(*buffer, plane)) throw HostError(which + ": the plug-in delivered no picture");
    }
    picture.CopyFrom(*buffer);
}

void ClipSession::ReadAudio(std::int64_t position, std::uint32_t count, float** buffers) {
    const std::int32_t result = driver_.ImportAudio(clip_, position, count, buffers);
    TraceLine("audio (25), %u samples from %lld: %s", count, static_cast<long long>(position),
              ResultLine(result).c_str());
    if (result != kResultSuccess) {
        throw HostError("audio (25), " + std::to_string(count) + " samples from " + std::to_string(position) + ": " +
                        ResultLine(result));
    }
}

void ClipSession::Close() {
    // Cleared first, so a second Close, including the destructor's, does nothing.
    if (!opened_) return;
    opened_ = false;
    // The quiet is sent only after a successful open, and before the close.
    if (openSucceeded_) {
        openSucceeded_ = false;
        const std::int32_t quiet = driver_.Quiet(clip_);
        TraceLine("quiet (8): %s", ResultLine(quiet).c_str());
    }
    // The host closes a clip whose open created private data, whether or not the open succeeded;
    // a failed open may still have left the file in the host's keeping, and the close releases it.
    if (clip_.privateData || clip_.file != kInvalidFileRef) {
        const std::int32_t closed = driver_.Close(clip_);
        TraceLine("close (9): %s", ResultLine(closed).c_str());
    }
}

}  // namespace host
