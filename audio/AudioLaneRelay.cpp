#include "audio/AudioLaneRelay.h"

#include <algorithm>
#include <limits>

namespace qivo {
namespace {

// An interval of the index: at least this many frames and a quarter of a second of them. The
// decoder started at a noted unit decodes one interval before its samples count, which covers
// every decoder's overlap and an MPEG audio bit reservoir many times over.
constexpr std::int64_t kIntervalFrames = 4;
constexpr std::int64_t kIntervalsPerSecond = 4;
// The units and packets noted until the first frame decodes, for its time stamp.
constexpr std::size_t kFirstNotes = 4096;
constexpr std::int64_t kTimeStampWrap = std::int64_t{1} << 33;

}  // namespace

AudioLaneRelay::AudioLaneRelay(CTSDemuxFeeder& feeder, Output& output) : feeder_(feeder), output_(output) {}

AudioLaneRelay::~AudioLaneRelay() = default;

void AudioLaneRelay::Begin(AVCodecID codec) {
    startCodec_ = codec;
    index_.Clear();
    lanes_.clear();
    nextEntry_ = 0;
    delivered_ = 0;
    ended_ = false;
    formatKnown_ = false;
    format_ = Format{};
    learned_.reset();
    firstUnits_.clear();
    firstPackets_.clear();
    reader_.Reset(&feeder_, 0);
    coreFilter_.Reset();
}

std::int64_t AudioLaneRelay::Resume(std::size_t found) {
    // The samples of entry found's interval come from the decoder started one entry before.
    const std::size_t entry = found > 0 ? found - 1 : 0;
    lanes_.clear();
    ended_ = false;
    coreFilter_.Reset();
    const TimeMark mark = index_[entry].mark;
    if (feeder_.StartAt(mark)) {
        reader_.Reset(&feeder_, mark.offset);
        nextEntry_ = entry;
        delivered_ = entry == 0 ? 0 : index_[found].position;
    } else {
        feeder_.Stop();
        feeder_.Start();
        reader_.Reset(&feeder_, 0);
        nextEntry_ = 0;
        delivered_ = 0;
    }
    return delivered_;
}

std::string AudioLaneRelay::Error() const {
    for (const Lane& lane : lanes_)
        if (!lane.decoder->Error().empty()) return lane.decoder->Error();
    return {};
}

bool AudioLaneRelay::Advance() {
    const bool filtered = startCodec_ == AV_CODEC_ID_TRUEHD;
    TrueHdCoreFilter::Part parts[2];
    AudioUnitReader::Piece piece;
    if (!reader_.Next(&piece)) {
        if (ended_) return false;
        Feed(parts, filtered ? coreFilter_.Finish(parts) : 0);
        FinishLanes();
        ended_ = true;
        return false;
    }
    if (piece.unitStart) UnitStarts(piece.mark);
    parts[0] = TrueHdCoreFilter::Part{piece.data, piece.size, piece.offset};
    Feed(parts, filtered ? coreFilter_.Pass(piece, parts) : 1);
    return true;
}

void AudioLaneRelay::Feed(const TrueHdCoreFilter::Part (&parts)[2], int count) {
    for (Lane& lane : lanes_) {
        for (int i = 0; i < count && !lane.done; ++i)
            lane.decoder->Feed(parts[i].data, parts[i].size, parts[i].offset, *this);
    }
    Promote();
}

void AudioLaneRelay::UnitStarts(const TimeMark& mark) {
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

bool AudioLaneRelay::NewestLaneWarm() const {
    if (!formatKnown_ || lanes_.empty() || lanes_.back().entry + 1 != index_.Size()) return false;
    const AudioDecodeLane& newest = *lanes_.back().decoder;
    return newest.FramesDecoded() >= kIntervalFrames &&
           newest.SamplesDecoded() * kIntervalsPerSecond >= static_cast<std::int64_t>(format_.sampleRate);
}

void AudioLaneRelay::StartLane(std::size_t entry) {
    // The first decoder learns the stream; the others take what it learned.
    Lane lane;
    lane.decoder = learned_ ? std::make_unique<AudioDecodeLane>(*learned_) : std::make_unique<AudioDecodeLane>(startCodec_);
    lane.entry = entry;
    lanes_.push_back(std::move(lane));
}

std::uint64_t AudioLaneRelay::OwnStart(std::size_t entry) const {
    return entry == 0 ? 0 : index_.OffsetOf(entry + 1);
}

AudioLaneRelay::Lane* AudioLaneRelay::LaneOf(const AudioDecodeLane& decoder) {
    for (Lane& lane : lanes_)
        if (lane.decoder.get() == &decoder) return &lane;
    return nullptr;
}

void AudioLaneRelay::TakePacket(const AudioDecodeLane& decoder, std::uint64_t packetStart) {
    if (!formatKnown_ && firstPackets_.size() < kFirstNotes) firstPackets_.push_back(packetStart);
    // A decoder whose parser has passed the next decoder's first delivered byte is done.
    Lane* lane = LaneOf(decoder);
    if (lane && packetStart >= OwnEnd(lane->entry)) lane->done = true;
}

void AudioLaneRelay::TakeFrame(const AudioDecodeLane& decoder, const AVFrame& frame, std::uint64_t packetStart) {
    Lane* lane = LaneOf(decoder);
    if (!lane || lane->done) return;
    // Frames before its interval only bring the decoder to the state a straight decoding has there.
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

bool AudioLaneRelay::LearnFormat(const AudioDecodeLane& decoder, const AVFrame& frame, std::uint64_t packetStart) {
    if (frame.sample_rate <= 0 || frame.ch_layout.nb_channels <= 0 || !converter_.SetLayout(frame.ch_layout))
        return false;
    format_.sampleRate = static_cast<std::uint32_t>(frame.sample_rate);
    format_.channelCount = static_cast<std::uint32_t>(frame.ch_layout.nb_channels);
    format_.channelMask = frame.ch_layout.order == AV_CHANNEL_ORDER_NATIVE ? frame.ch_layout.u.mask : 0;
    format_.codec = decoder.Codec();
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
        format_.firstTimeStamp = (unit->pts + ticks) % kTimeStampWrap;
    }
    std::vector<TimeMark>().swap(firstUnits_);
    std::vector<std::uint64_t>().swap(firstPackets_);
    formatKnown_ = true;
    return true;
}

void AudioLaneRelay::Deliver(const std::vector<float>& samples) {
    delivered_ += static_cast<std::int64_t>(samples.size() / format_.channelCount);
    output_.TakeSamples(samples);
}

void AudioLaneRelay::FinishLanes() {
    // Oldest first: a younger decoder's last samples wait until the older one has delivered.
    for (Lane& lane : lanes_)
        if (!lane.done) lane.decoder->Finish(*this);
    for (Lane& lane : lanes_) lane.done = true;
    Promote();
    index_.Place(std::numeric_limits<std::uint64_t>::max(), delivered_);
}

void AudioLaneRelay::Promote() {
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
