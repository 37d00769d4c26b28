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
// An interval of the index: at least this many frames and a quarter of a second of them. The
// decoder started at a noted unit decodes one interval before its samples count, which covers
// every decoder's overlap and an MPEG audio bit reservoir many times over.
constexpr std::int64_t kIntervalFrames = 4;
constexpr std::int64_t kIntervalsPerSecond = 4;
// The units and packets noted until the first frame decodes, for its time stamp.
constexpr std::size_t kFirstNotes = 4096;
constexpr std::int64_t kTimeStampWrap = std::int64_t{1} << 33;
constexpr std::uint16_t kNullPid = 0x1FFF;

std::string Hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

}  // namespace

CCompressedAudioSource::CCompressedAudioSource() : feeder_(std::make_unique<CTSDemuxFeeder>()) {}

CCompressedAudioSource::~CCompressedAudioSource() = default;

std::string CCompressedAudioSource::Describe() const {
    return "Audio PID " + Hex(stream_.pid, 4) + " (" + codec_.Name() + ") of " + path_;
}

int CCompressedAudioSource::Start() {
    feeder_->Stop();
    running_ = false;
    Reset();
    ClearWindow(0);
    index_.Clear();
    stream_ = TsProgramStream{};
    codec_ = TsAudioCodec{};
    decoderCodec_ = AV_CODEC_ID_NONE;
    learned_.reset();
    codecName_.clear();
    refusal_.clear();
    formatKnown_ = false;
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
    reader_.Reset(feeder_.get(), 0);
    running_ = true;
    while (!formatKnown_ && reader_.Offset() < kProbeBytes && Advance()) {
    }
    if (formatKnown_) {
        // MPEG audio's layer, and AC-3 that is E-AC-3, are known from the frames only.
        codecName_ = decoderCodec_ != codec_.CodecId() || decoderCodec_ == AV_CODEC_ID_MP3
                         ? TsAudioCodec::NameOf(decoderCodec_)
                         : codec_.Name();
        return 0;
    }
    std::string why = reader_.Offset() == 0 ? "no byte of the stream was found"
                      : ended_ ? "no frame of the " + std::to_string(reader_.Offset()) + " bytes of the stream read decodes"
                               : "no frame decodes in the stream's first " + std::to_string(kProbeBytes >> 10) + " KiB";
    for (const Lane& lane : lanes_)
        if (!lane.decoder->Error().empty()) why = lane.decoder->Error();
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
    ClearWindow(0);
    return wasRunning ? 0 : -1;
}

void CCompressedAudioSource::Reset() {
    lanes_.clear();
    nextEntry_ = 0;
    ended_ = false;
    std::vector<float>().swap(decoded_);
    decodedStart_ = 0;
    delivered_ = 0;
    keepFrom_ = 0;
    firstUnits_.clear();
    firstPackets_.clear();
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
    while (delivered_ < end && Advance()) {
    }
    buffer_.clear();
    if (first >= decodedStart_ && first < delivered_) {
        const auto frames = static_cast<std::size_t>(std::min(end, delivered_) - first);
        const float* from = decoded_.data() + static_cast<std::size_t>(first - decodedStart_) * format_.channelCount;
        buffer_.resize(frames * frameBytes);
        std::memcpy(buffer_.data(), from, buffer_.size());
    }
    SetWindow(first);
    return buffer_.empty() ? 1 : 0;
}

void CCompressedAudioSource::Seek(std::int64_t first) {
    const std::size_t found = index_.Find(first);
    if (found == AudioSeekIndex::kNone) return;
    // The samples at first come from the decoder started one entry before the one they lie in.
    const std::size_t entry = found > 0 ? found - 1 : 0;
    const bool behind = first < decodedStart_;
    // Ahead, a jump pays when it passes over more than a second of decoding.
    const bool farAhead = first > delivered_ && index_[entry].position > delivered_ + format_.sampleRate;
    if (behind || farAhead) Restart(entry);
}

void CCompressedAudioSource::Restart(std::size_t entry) {
    lanes_.clear();
    std::vector<float>().swap(decoded_);
    ended_ = false;
    const TimeMark mark = index_[entry].mark;
    if (feeder_->StartAt(mark)) {
        reader_.Reset(feeder_.get(), mark.offset);
        nextEntry_ = entry;
        delivered_ = entry == 0 ? 0 : index_[entry + 1].position;
    } else {
        // A stream that cannot be positioned (a named pipe) is read again from its start.
        feeder_->Stop();
        feeder_->Start();
        reader_.Reset(feeder_.get(), 0);
        nextEntry_ = 0;
        delivered_ = 0;
    }
    decodedStart_ = delivered_;
}

bool CCompressedAudioSource::Advance() {
    AudioUnitReader::Piece piece;
    if (!reader_.Next(&piece)) {
        if (!ended_) FinishLanes();
        ended_ = true;
        return false;
    }
    if (piece.unitStart) UnitStarts(piece.mark);
    for (Lane& lane : lanes_)
        if (!lane.done) lane.decoder->Feed(piece.data, piece.size, *this);
    Promote();
    return true;
}

void CCompressedAudioSource::UnitStarts(const TimeMark& mark) {
    if (!formatKnown_ && firstUnits_.size() < kFirstNotes) firstUnits_.push_back(mark);
    if (nextEntry_ < index_.Size()) {
        // Decoders start where they started before.
        while (nextEntry_ < index_.Size() && index_.OffsetOf(nextEntry_) < mark.offset) ++nextEntry_;
        if (nextEntry_ < index_.Size() && index_.OffsetOf(nextEntry_) == mark.offset) StartLane(nextEntry_++);
        return;
    }
    if (index_.Size() == 0 || NewestLaneWarm()) {
        index_.Add(mark);
        StartLane(nextEntry_++);
    }
}

bool CCompressedAudioSource::NewestLaneWarm() const {
    if (!formatKnown_ || lanes_.empty() || lanes_.back().entry + 1 != index_.Size()) return false;
    const AudioDecodeLane& newest = *lanes_.back().decoder;
    return newest.FramesDecoded() >= kIntervalFrames &&
           newest.SamplesDecoded() * kIntervalsPerSecond >= static_cast<std::int64_t>(format_.sampleRate);
}

void CCompressedAudioSource::StartLane(std::size_t entry) {
    // The first decoder learns the stream; the others take what it learned.
    Lane lane;
    lane.decoder = learned_ ? std::make_unique<AudioDecodeLane>(*learned_, index_.OffsetOf(entry))
                            : std::make_unique<AudioDecodeLane>(codec_.CodecId(), index_.OffsetOf(entry));
    lane.entry = entry;
    lanes_.push_back(std::move(lane));
}

std::uint64_t CCompressedAudioSource::OwnStart(std::size_t entry) const {
    return entry == 0 ? 0 : index_.OffsetOf(entry + 1);
}

CCompressedAudioSource::Lane* CCompressedAudioSource::LaneOf(const AudioDecodeLane& decoder) {
    for (Lane& lane : lanes_)
        if (lane.decoder.get() == &decoder) return &lane;
    return nullptr;
}

void CCompressedAudioSource::TakePacket(const AudioDecodeLane& decoder, std::uint64_t packetStart) {
    if (!formatKnown_ && firstPackets_.size() < kFirstNotes) firstPackets_.push_back(packetStart);
    // A decoder whose parser has passed the next decoder's first delivered byte is done.
    Lane* lane = LaneOf(decoder);
    if (lane && packetStart >= OwnEnd(lane->entry)) lane->done = true;
}

void CCompressedAudioSource::TakeFrame(const AudioDecodeLane& decoder, const AVFrame& frame, std::uint64_t packetStart) {
    Lane* lane = LaneOf(decoder);
    if (!lane || lane->done) return;
    // Frames before its interval only bring the decoder to the state a straight read has there.
    if (packetStart < OwnStart(lane->entry)) return;
    if (packetStart >= OwnEnd(lane->entry)) {
        lane->done = true;
        return;
    }
    if (!formatKnown_ && !LearnFormat(decoder, frame, packetStart)) return;
    converted_.clear();
    if (!converter_.Append(frame, &converted_)) return;
    if (lane != &lanes_.front()) {
        lane->waiting.insert(lane->waiting.end(), converted_.begin(), converted_.end());
        return;
    }
    index_.Place(packetStart, delivered_);
    Deliver(converted_);
}

bool CCompressedAudioSource::LearnFormat(const AudioDecodeLane& decoder, const AVFrame& frame,
                                         std::uint64_t packetStart) {
    if (frame.sample_rate <= 0 || frame.ch_layout.nb_channels <= 0 || !converter_.SetLayout(frame.ch_layout))
        return false;
    format_ = AudioFormat{static_cast<std::uint32_t>(frame.sample_rate),
                          static_cast<std::uint32_t>(frame.ch_layout.nb_channels), 32, false, true};
    channelMask_ = frame.ch_layout.order == AV_CHANNEL_ORDER_NATIVE ? frame.ch_layout.u.mask : 0;
    decoderCodec_ = decoder.Codec();
    if (decoder.Stream()) {
        learned_.reset(avcodec_parameters_alloc());
        if (!learned_ || avcodec_parameters_copy(learned_.get(), decoder.Stream()) < 0) learned_.reset();
    }
    // A unit's time stamp is that of the first frame that starts in it; frames that start in it
    // before this one and did not decode are taken to be as long as this one.
    const TimeMark* unit = nullptr;
    for (const TimeMark& mark : firstUnits_)
        if (mark.offset <= packetStart) unit = &mark;
    if (unit && unit->pts != kNoTimeStamp) {
        const auto before = std::count_if(firstPackets_.begin(), firstPackets_.end(), [&](std::uint64_t start) {
            return start >= unit->offset && start < packetStart;
        });
        const std::int64_t ticks =
            (static_cast<std::int64_t>(before) * frame.nb_samples * 90000 + frame.sample_rate / 2) / frame.sample_rate;
        firstTimeStamp_ = (unit->pts + ticks) % kTimeStampWrap;
    }
    std::vector<TimeMark>().swap(firstUnits_);
    std::vector<std::uint64_t>().swap(firstPackets_);
    formatKnown_ = true;
    return true;
}

void CCompressedAudioSource::Deliver(const std::vector<float>& samples) {
    const std::size_t channels = format_.channelCount;
    decoded_.insert(decoded_.end(), samples.begin(), samples.end());
    delivered_ += static_cast<std::int64_t>(samples.size() / channels);
    // What lies before keepFrom_ goes once it is half of what is kept, so that every sample is
    // moved a bounded number of times.
    const std::int64_t drop = std::min(keepFrom_, delivered_) - decodedStart_;
    if (drop > 0 && static_cast<std::size_t>(drop) * channels * 2 >= decoded_.size()) {
        decoded_.erase(decoded_.begin(), decoded_.begin() + static_cast<std::ptrdiff_t>(drop * channels));
        decodedStart_ += drop;
    }
}

void CCompressedAudioSource::FinishLanes() {
    // Oldest first: a younger decoder's last samples wait until the older one has delivered.
    for (Lane& lane : lanes_)
        if (!lane.done) lane.decoder->Finish(*this);
    for (Lane& lane : lanes_) lane.done = true;
    Promote();
    index_.Place(std::numeric_limits<std::uint64_t>::max(), delivered_);
}

void CCompressedAudioSource::Promote() {
    while (!lanes_.empty() && lanes_.front().done) {
        // Everything before the next decoder's interval has been delivered.
        index_.Place(OwnEnd(lanes_.front().entry), delivered_);
        lanes_.pop_front();
        if (lanes_.empty()) break;
        Lane& next = lanes_.front();
        if (!next.waiting.empty()) {
            index_.Place(OwnStart(next.entry), delivered_);
            Deliver(next.waiting);
            std::vector<float>().swap(next.waiting);
        }
    }
}

}  // namespace qivo
