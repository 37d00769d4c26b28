#include "audio/CCompressedAudioSource.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>

namespace qivo {
namespace {

// The demultiplexer's blocks: small, since a jump reads the file from a noted unit up to the
// block's end.
constexpr std::int32_t kFeederBlock = 16384;
constexpr std::uint16_t kNullPid = 0x1FFF;

std::string Hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

}  // namespace

CCompressedAudioSource::CCompressedAudioSource()
    : feeder_(std::make_unique<CTSDemuxFeeder>()), relay_(*feeder_, *this) {}

CCompressedAudioSource::~CCompressedAudioSource() = default;

std::string CCompressedAudioSource::Describe() const {
    return "Audio PID " + Hex(stream_.pid, 4) + " (" + codec_.Name() + ") of " + path_;
}

int CCompressedAudioSource::Start() {
    feeder_->Stop();
    running_ = false;
    Reset();
    stream_ = TsProgramStream{};
    codec_ = TsAudioCodec{};
    codecName_.clear();
    refusal_.clear();
    firstTimeStamp_ = kNoTimeStamp;
    channelMask_ = 0;
    if (path_.empty()) {
        refusal_ = "The audio file's path is longer than the host can name.";
        return -1;
    }
    // No stream is read while the table is looked for: the null PID carries none.
    feeder_->SetTsPid(path_, kNullPid);
    TsProgram program;
    if (!feeder_->ScanProgram(&program, kScanBytes)) {
        refusal_ = feeder_->EndReason().empty() ? "Cannot read " + path_ + " as a transport stream." : feeder_->EndReason();
        return -1;
    }
    if (!ChooseStream(program)) return -1;

    feeder_->SetTsPid(path_, stream_.pid);
    feeder_->SetBlockSize(kFeederBlock);
    feeder_->KeepTimeMarks(true);
    if (!feeder_->Start()) {
        refusal_ = Describe() + ": the file cannot be read.";
        return -1;
    }
    relay_.Begin(codec_.CodecId());
    running_ = true;
    while (!relay_.FormatKnown() && relay_.StreamBytes() < kProbeBytes && relay_.Advance()) {
    }
    if (relay_.FormatKnown()) {
        const AudioLaneRelay::Format& format = relay_.StreamFormat();
        format_ = AudioFormat{format.sampleRate, format.channelCount, 32, false, true};
        firstTimeStamp_ = format.firstTimeStamp;
        channelMask_ = format.channelMask;
        // MPEG audio's layer, and AC-3 that is E-AC-3, are known from the frames only.
        codecName_ = format.codec != codec_.CodecId() || format.codec == AV_CODEC_ID_MP3
                         ? TsAudioCodec::NameOf(format.codec)
                         : codec_.Name();
        return 0;
    }
    const std::uint64_t read = relay_.StreamBytes();
    std::string why = read == 0        ? "no byte of the stream was found"
                      : relay_.Ended() ? "no frame of the " + std::to_string(read) + " bytes of the stream read decodes"
                                       : "no frame decodes in the stream's first " + std::to_string(kProbeBytes >> 10) + " KiB";
    if (const std::string error = relay_.Error(); !error.empty()) why = error;
    const std::string ending = feeder_->EndReason();
    refusal_ = Describe() + ": " + why + "; the clip's audio cannot be played." + (ending.empty() ? "" : " " + ending);
    Stop();
    return -1;
}

bool CCompressedAudioSource::ChooseStream(const TsProgram& program) {
    const TsProgramStream* chosen = nullptr;
    for (const TsProgramStream& stream : program.streams) {
        if (selectedPid_ ? stream.pid == *selectedPid_ : TsAudioCodec::Classify(stream).IsCompressed()) {
            chosen = &stream;
            break;
        }
    }
    if (!chosen) {
        refusal_ = selectedPid_ ? "PID " + Hex(*selectedPid_, 4) + " is not in the program of " + path_ + "."
                                : path_ + " has no compressed audio stream this importer reads.";
        return false;
    }
    stream_ = *chosen;
    codec_ = TsAudioCodec::Classify(stream_);
    if (!codec_.IsAudio()) {
        refusal_ = "PID " + Hex(stream_.pid, 4) + " of " + path_ + ": " + codec_.Reason() + ".";
        return false;
    }
    if (codec_.IsLpcm()) {
        refusal_ = Describe() + " is LPCM, not compressed audio.";
        return false;
    }
    return true;
}

int CCompressedAudioSource::Stop() {
    const bool wasRunning = running_;
    feeder_->Stop();
    running_ = false;
    Reset();
    return wasRunning ? 0 : -1;
}

void CCompressedAudioSource::Reset() {
    ClearWindow(0);
    std::vector<float>().swap(decoded_);
    decodedStart_ = 0;
    keepFrom_ = 0;
}

int CCompressedAudioSource::ReadStream(std::int64_t first, std::uint32_t count) {
    const std::uint64_t frameBytes = std::uint64_t{format_.channelCount} * sizeof(float);
    if (!running_ || first < 0 || first > std::numeric_limits<std::int64_t>::max() - count ||
        (count != 0 && frameBytes > kMaxWindowBytes / count)) {
        ClearWindow(first);
        return -1;
    }
    const std::int64_t end = first + count;
    // A second before the request stays decoded, so that a step back needs no decoding.
    keepFrom_ = std::max<std::int64_t>(first - format_.sampleRate, 0);
    Seek(first);
    while (relay_.Delivered() < end && relay_.Advance()) {
    }
    buffer_.clear();
    if (first >= decodedStart_ && first < relay_.Delivered()) {
        const auto frames = static_cast<std::size_t>(std::min(end, relay_.Delivered()) - first);
        const float* from = decoded_.data() + static_cast<std::size_t>(first - decodedStart_) * format_.channelCount;
        buffer_.resize(frames * frameBytes);
        std::memcpy(buffer_.data(), from, buffer_.size());
    }
    SetWindow(first);
    return buffer_.empty() ? 1 : 0;
}

void CCompressedAudioSource::Seek(std::int64_t first) {
    const AudioSeekIndex& index = relay_.Index();
    const std::size_t found = index.Find(first);
    if (found == AudioSeekIndex::kNone) return;
    const std::int64_t delivered = relay_.Delivered();
    const bool behind = first < decodedStart_;
    // Ahead, taking the stream up again pays when it passes over more than a second of decoding:
    // it starts decoding one entry before the one first lies in.
    const bool farAhead =
        first > delivered && index[found > 0 ? found - 1 : 0].position > delivered + format_.sampleRate;
    if (!behind && !farAhead) return;
    std::vector<float>().swap(decoded_);
    decodedStart_ = relay_.Resume(found);
}

void CCompressedAudioSource::TakeSamples(const std::vector<float>& samples) {
    // The first samples come while Start still learns the format.
    const std::size_t channels = relay_.StreamFormat().channelCount;
    decoded_.insert(decoded_.end(), samples.begin(), samples.end());
    // What lies before keepFrom_ goes once it is half of what is kept, so that every sample is
    // moved a bounded number of times.
    const std::int64_t drop = std::min(keepFrom_, relay_.Delivered()) - decodedStart_;
    if (drop > 0 && static_cast<std::size_t>(drop) * channels * 2 >= decoded_.size()) {
        decoded_.erase(decoded_.begin(), decoded_.begin() + static_cast<std::ptrdiff_t>(drop * channels));
        decodedStart_ += drop;
    }
}

}  // namespace qivo
