/*
 * Runs the export command. It parses the command line into a request, loads and starts the
 * plug-in, and turns the named file into a descriptor to open. It then opens the clip, checks the
 * chosen stream, and writes the resolved frames as YUV4MPEG2. When audio is asked for and the clip
 * has it, the same frames' audio goes out as WAVE. Both output files are created before any
 * decoding, all video is written before any audio, and the clip is closed before the session
 * checks for leftovers.
 */
#include "host/ExportCommand.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>

#include "host/ArgumentList.h"
#include "host/AudioTimeline.h"
#include "host/ClipSession.h"
#include "host/DescriptorToOpen.h"
#include "host/ElapsedLine.h"
#include "sdk/SpeakerPositions.h"
#include "host/FrameList.h"
#include "host/HostError.h"
#include "host/HostSession.h"
#include "host/OutputFile.h"
#include "host/ProgressLine.h"
#include "host/WavWriter.h"
#include "host/Y4mWriter.h"
#include "platform/Environment.h"

namespace host {
namespace {

// The third field is true for each option read here through Value or Number, and false for
// --verbose, which is only tested with Has.
constexpr OptionSpec kOptions[] = {
    {"--output", "-o", true}, {"--audio", nullptr, true}, {"--stream", nullptr, true}, {"--start", nullptr, true},
    {"--count", nullptr, true}, {"--frames", nullptr, true}, {"--seek", nullptr, true}, {"--verbose", "-v", false},
};

// Upper bound for --stream, --start and --count, so each parsed number fits an int32, as the cast
// of --stream below assumes.
constexpr std::int64_t kLargestNumber = std::numeric_limits<std::int32_t>::max();
// Samples per channel in one audio request.
constexpr std::uint32_t kAudioBlock = 4096;

// Everything the command line asks for; frames defaults to a run from frame 0 to the clip's end.
struct ExportRequest {
    std::string clip;
    std::string video;
    std::optional<std::string> audio;
    std::int32_t stream = 0;
    FrameList frames = FrameList::FromRun(0, std::nullopt);
    std::optional<std::string> seek;
    bool verbose = false;
};

HostError Usage(const std::string& message) { return HostError(message, HostError::Kind::kUsage); }

// Takes exactly one plain argument, the clip, and requires -o, where '-' means standard output.
// Rejects as usage errors an empty --audio, both outputs on standard output, one name for both,
// --frames together with --start or --count, and a --seek other than start or keyframe.
ExportRequest ParseRequest(const std::vector<std::string>& args) {
    const ArgumentList arguments(args, kOptions);
    if (arguments.Plain().size() != 1) {
        throw Usage(std::string("usage: qivohost ") + ExportCommand::kName + " " + ExportCommand::kArguments);
    }
    ExportRequest request;
    request.clip = arguments.Plain().front();
    const auto video = arguments.Value("--output");
    if (!video || video->empty()) throw Usage("export needs -o OUT.y4m (or -o - for standard output)");
    request.video = *video;
    request.audio = arguments.Value("--audio");
    if (request.audio && request.audio->empty()) throw Usage("--audio needs a file name");
    if (request.audio && OutputFile::IsStandardOutput(*request.audio) && OutputFile::IsStandardOutput(request.video)) {
        throw Usage("the pictures and the audio cannot both go to standard output");
    }
    if (request.audio && *request.audio == request.video) throw Usage("the pictures and the audio need two files");
    // Without --stream the first stream, 0, is exported.
    request.stream = static_cast<std::int32_t>(arguments.Number("--stream", kLargestNumber).value_or(0));
    const auto start = arguments.Number("--start", kLargestNumber);
    const auto count = arguments.Number("--count", kLargestNumber);
    if (const auto list = arguments.Value("--frames")) {
        if (start || count) throw Usage("--frames cannot be combined with --start or --count");
        request.frames = FrameList::FromList(*list);
    } else {
        // With neither --start nor --count this is the whole clip from frame 0; --start 10 --count
        // 5 asks for frames 10 to 14.
        request.frames = FrameList::FromRun(start.value_or(0), count);
    }
    request.seek = arguments.Value("--seek");
    if (request.seek && *request.seek != "start" && *request.seek != "keyframe")
        throw Usage("--seek takes start or keyframe");
    request.verbose = arguments.Has("--verbose");
    return request;
}

// The WAVE format of the clip's audio; throws HostError when the plug-in's figures make none.
// The layout comes from the clip's description, where the plug-in names its channels.
WavFormat AudioFormat(const StreamFacts& audio, std::uint64_t sampleFrames, const std::optional<std::string>& description) {
    // Rate and channel count come from the audio stream's facts; Run passes 0 sample frames, and
    // ExportAudio recomputes the count from the spans.
    const AudioFormatFacts facts = audio.AudioFormat();
    WavFormat format;
    format.sampleRate = facts.sampleRate;
    format.channels = static_cast<std::uint16_t>(facts.channels);
    format.sampleFrames = sampleFrames;
    // Positions are taken only when the description names exactly as many channels as the stream
    // has; otherwise format.positions is left as constructed.
    if (description) {
        if (auto positions = host::ChannelsOf(*description); positions && positions->size() == format.channels)
            format.positions = std::move(*positions);
    }
    return format;
}

// Copies the stream's size, rate, field type and pixel aspect into the Y4M header, then reads each
// requested frame in list order into one reused Picture, so frames may repeat or go backwards as
// asked.
void ExportVideo(ClipSession& clip, std::int32_t stream, const std::vector<std::int32_t>& frames, OutputFile& out) {
    const StreamFacts& facts = clip.Facts().streams[static_cast<std::size_t>(stream)];
    Y4mFormat format;
    format.width = facts.width;
    format.height = facts.height;
    format.rateNumerator = facts.rateNumerator;
    format.rateDenominator = facts.rateDenominator;
    format.fieldType = facts.fieldType;
    format.parNum = facts.parNum;
    format.parDen = facts.parDen;
    format.fullRange = clip.Facts().FullRange();
    Y4mWriter writer(out, format);
    ProgressLine progress("export", static_cast<std::int64_t>(frames.size()), "frames");
    Picture picture;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        clip.ReadFrame(stream, frames[i], picture);
        writer.WriteFrame(picture);
        progress.Update(static_cast<std::int64_t>(i + 1));
    }
    out.Finish();
}

// The samples of the exported frames' time, a run of consecutive frames asked for in blocks:
// the first at its position, the rest continuing where the last ended, as an editor plays.
std::uint64_t ExportAudio(ClipSession& clip, const StreamFacts& video, const std::vector<std::int32_t>& frames,
                          WavFormat format, OutputFile& out) {
    // Each span is a first sample and a count, at the video's frame rate; the WAVE length written
    // into the header is the sum of the counts.
    const AudioTimeline timeline(format.sampleRate, video.rateNumerator, video.rateDenominator);
    const std::vector<SampleSpan> spans = timeline.Spans(frames);
    format.sampleFrames = 0;
    for (const SampleSpan& span : spans) format.sampleFrames += static_cast<std::uint64_t>(span.count);
    WavWriter writer(out, format);

    // One float buffer of kAudioBlock samples per channel, reused for every request; buffers holds
    // their data pointers in channel order, as ReadAudio and Write take them.
    std::vector<std::vector<float>> channels(format.channels, std::vector<float>(kAudioBlock));
    std::vector<float*> buffers;
    for (auto& channel : channels) buffers.push_back(channel.data());
    ProgressLine progress("export audio", static_cast<std::int64_t>(format.sampleFrames), "samples");
    std::int64_t done = 0;
    for (const SampleSpan& span : spans) {
        std::int64_t position = span.first;
        // A span of 10000 samples goes out in blocks of 4096, 4096 and 1808.
        for (std::int64_t left = span.count; left > 0;) {
            const auto count = static_cast<std::uint32_t>(std::min<std::int64_t>(left, kAudioBlock));
            // Samples the plug-in does not write stay visible as not-a-number.
            for (auto& channel : channels) std::fill(channel.begin(), channel.end(), std::numeric_limits<float>::quiet_NaN());
            clip.ReadAudio(position, count, buffers.data());
            writer.Write(buffers.data(), count);
            // After a span's first block, position -1 asks the plug-in to continue where the last
            // read ended; each new span starts again at its own first sample.
            position = -1;
            left -= count;
            done += count;
            progress.Update(done);
        }
    }
    // The WAVE writer finishes before the file itself is finished.
    writer.Finish();
    out.Finish();
    return format.sampleFrames;
}

}  // namespace

int ExportCommand::Run(const std::vector<std::string>& args) {
    const ExportRequest request = ParseRequest(args);
    // The plug-in takes the clip's "seek" from here over its descriptor's, for this run only.
    if (request.seek) platform::SetVariable("QIVO_SEEK", *request.seek);
    if (request.verbose) HostSession::ShowDebugOutput();
    // Requests and results are traced to standard error only with --verbose.
    HostSession session(request.verbose ? stderr : nullptr);
    // Held by pointer so that it outlives the scope below, whose ElapsedLine stops and wipes its
    // line once probing is done.
    std::unique_ptr<DescriptorToOpen> descriptor;
    {
        // Bare media is probed first, which counts its pictures.
        const ElapsedLine waiting("probing " + request.clip);
        descriptor = std::make_unique<DescriptorToOpen>(session, request.clip);
    }
    // Tells the user when bare media was probed instead of a descriptor being opened.
    if (!descriptor->Notice().empty()) std::fprintf(stderr, "qivohost: %s\n", descriptor->Notice().c_str());

    std::string summary;
    {
        // The clip lives in its own scope, so it is destroyed before CheckHostClean looks for
        // memory and suites the plug-in still holds.
        ClipSession clip(session.GetHost(), session.Driver(), session.Trace());
        {
            // The first open of a long transport stream counts its frames.
            const ElapsedLine waiting("opening " + request.clip);
            clip.Open(descriptor->Path());
        }
        const ClipFacts& facts = clip.Facts();
        // A clip with 2 streams and --stream 2 fails here with "the clip has 2 streams".
        if (static_cast<std::size_t>(request.stream) >= facts.streams.size()) {
            throw HostError("--stream " + std::to_string(request.stream) + ": the clip has " +
                            std::to_string(facts.streams.size()) + (facts.streams.size() == 1 ? " stream" : " streams"));
        }
        const StreamFacts& stream = facts.streams[static_cast<std::size_t>(request.stream)];
        if (!stream.hasVideo) throw HostError("stream " + std::to_string(request.stream) + " has no video");
        if (!stream.HasRate()) throw HostError("stream " + std::to_string(request.stream) + " has no frame rate");
        // Throws when any requested frame lies past the stream's end, before any output file is
        // created.
        const std::vector<std::int32_t> frames = request.frames.Resolve(stream.Frames());
        std::optional<WavFormat> audioFormat;
        // Missing audio is only a warning: the video is still exported and no audio file is
        // created.
        if (request.audio && !facts.HasAudio()) {
            // The pictures are what was asked for above all; a file of silence would pass for sound.
            std::fprintf(stderr, "qivohost: the clip has no audio; %s is not written\n",
                         OutputFile::IsStandardOutput(*request.audio) ? "standard output" : request.audio->c_str());
        } else if (request.audio) {
            audioFormat = AudioFormat(facts.AudioStream(), 0, facts.description);
        }

        // Both files exist before the first request, so that an unwritable one costs no decoding.
        OutputFile video(request.video);
        std::unique_ptr<OutputFile> audio;
        // Stays null when no audio is written, which also skips ExportAudio below.
        if (audioFormat) audio = std::make_unique<OutputFile>(*request.audio);

        // Video and audio each take their own pass over the clip, video first.
        ExportVideo(clip, request.stream, frames, video);
        summary = std::to_string(frames.size()) + " frames of " + std::to_string(stream.width) + "x" +
                  std::to_string(stream.height) + " to " + video.Name();
        if (audio) {
            const std::uint64_t samples = ExportAudio(clip, stream, frames, *audioFormat, *audio);
            summary += ", " + std::to_string(samples) + " audio samples to " + audio->Name();
        }
        clip.Close();
    }
    session.CheckHostClean();
    // Standard output may be the pictures themselves.
    std::FILE* report = OutputFile::IsStandardOutput(request.video) ||
                                (request.audio && OutputFile::IsStandardOutput(*request.audio))
                            ? stderr
                            : stdout;
    std::fprintf(report, "exported %s\n", summary.c_str());
    return 0;
}

}  // namespace host
