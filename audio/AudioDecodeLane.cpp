#include "audio/AudioDecodeLane.h"

#include <algorithm>
#include <cstring>

extern "C" {
#include <libavutil/opt.h>
}

#include "audio/TsAudioCodec.h"

namespace qivo {
namespace {

// Packets parsed before the decoder is chosen: by then the MPEG audio parser has seen the
// layer in consecutive headers, which it wants before it says so.
constexpr std::size_t kSettlePackets = 3;
constexpr int kIdleCalls = 8;
// Damaged frames are something a clip may carry; libavcodec's words about them go to its
// debug level.
constexpr int kQuiet = AV_LOG_DEBUG - AV_LOG_ERROR;

// libavcodec's fixed-point MPEG audio decoders carry each sample's rounding error into the next
// for ever (noise shaping), so a decoder started at another frame would differ in the last bit
// from then on; the floating-point ones carry nothing of the kind, and keep more than 16 bits.
const AVCodec* FindDecoder(AVCodecID codec) {
    const char* name = codec == AV_CODEC_ID_MP1   ? "mp1float"
                       : codec == AV_CODEC_ID_MP2 ? "mp2float"
                       : codec == AV_CODEC_ID_MP3 ? "mp3float"
                                                  : nullptr;
    const AVCodec* named = name ? avcodec_find_decoder_by_name(name) : nullptr;
    return named ? named : avcodec_find_decoder(codec);
}

}  // namespace

AudioDecodeLane::AudioDecodeLane(AVCodecID codec) { Init(codec); }

AudioDecodeLane::AudioDecodeLane(const AVCodecParameters& stream) {
    if (!Init(stream.codec_id) || avcodec_parameters_copy(stream_.get(), &stream) < 0) return;
    settled_ = true;
    OpenDecoder();
}

bool AudioDecodeLane::Init(AVCodecID codec) {
    parseContext_.reset(avcodec_alloc_context3(nullptr));
    parser_.reset(av_parser_init(codec));
    frame_.reset(av_frame_alloc());
    stream_.reset(avcodec_parameters_alloc());
    if (!parser_ || !parseContext_ || !frame_ || !stream_) {
        error_ = std::string("libavcodec has no parser for ") + TsAudioCodec::NameOf(codec);
        parser_.reset();
        return false;
    }
    parseContext_->codec_type = AVMEDIA_TYPE_AUDIO;
    parseContext_->codec_id = codec;
    parseContext_->log_level_offset = kQuiet;
    return true;
}

void AudioDecodeLane::OpenDecoder() {
    const AVCodecID codec = stream_->codec_id;
    const AVCodec* decoder = FindDecoder(codec);
    if (!decoder) {
        error_ = std::string("libavcodec has no decoder for ") + TsAudioCodec::NameOf(codec);
        return;
    }
    AudioCodecContextPtr context(avcodec_alloc_context3(decoder));
    if (!context || avcodec_parameters_to_context(context.get(), stream_.get()) < 0) {
        error_ = "out of memory for a decoder";
        return;
    }
    context->thread_count = 1;
    context->log_level_offset = kQuiet;
    context->pkt_timebase = AVRational{1, 90000};
    // AC-3's dither noise would otherwise run on from frame to frame, and a decoder started at
    // another frame would give other samples; seeded by each frame, every start gives the same.
    if (codec == AV_CODEC_ID_AC3 || codec == AV_CODEC_ID_EAC3)
        av_opt_set_int(context->priv_data, "cons_noisegen", 1, 0);
    if (avcodec_open2(context.get(), decoder, nullptr) < 0) {
        error_ = std::string("libavcodec cannot open its ") + TsAudioCodec::NameOf(codec) + " decoder";
        return;
    }
    decoder_ = std::move(context);
}

void AudioDecodeLane::Feed(const std::uint8_t* data, std::uint32_t size, std::uint64_t offset, Sink& sink) {
    if (!parser_ || size == 0) return;
    if (runs_.empty() || runs_.back().offset + (fed_ - runs_.back().parsed) != offset) runs_.push_back(Run{fed_, offset});
    fed_ += size;
    int idle = 0;
    while (size > 0) {
        std::uint8_t* out = nullptr;
        int outSize = 0;
        const int used = av_parser_parse2(parser_.get(), parseContext_.get(), &out, &outSize, data,
                                          static_cast<int>(size), AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        const auto taken = static_cast<std::uint32_t>(std::clamp<int>(used, 0, static_cast<int>(size)));
        data += taken;
        size -= taken;
        if (outSize > 0) TakeParsed(out, outSize, sink);
        // A parser may take nothing once as it changes state (the TrueHD parser as it finds
        // its sync); one that keeps neither taking nor giving would hold this loop for ever.
        idle = taken == 0 && outSize <= 0 ? idle + 1 : 0;
        if (idle > kIdleCalls) break;
    }
}

void AudioDecodeLane::Finish(Sink& sink) {
    if (!parser_) return;
    for (;;) {
        std::uint8_t* out = nullptr;
        int outSize = 0;
        av_parser_parse2(parser_.get(), parseContext_.get(), &out, &outSize, nullptr, 0, AV_NOPTS_VALUE,
                         AV_NOPTS_VALUE, 0);
        if (outSize <= 0) break;
        TakeParsed(out, outSize, sink);
    }
    if (!settled_) Settle(sink);
    if (decoder_ && avcodec_send_packet(decoder_.get(), nullptr) == 0) Receive(sink);
    parser_.reset();
}

void AudioDecodeLane::TakeParsed(const std::uint8_t* data, int size, Sink& sink) {
    const std::uint64_t packetStart = StreamOffset(static_cast<std::uint64_t>(std::max<std::int64_t>(parser_->frame_offset, 0)));
    sink.TakePacket(*this, packetStart);
    // A copy of its own, with the zeroed padding decoders may read into.
    AudioPacketPtr packet(av_packet_alloc());
    if (!packet || av_new_packet(packet.get(), size) < 0) return;
    std::memcpy(packet->data, data, static_cast<std::size_t>(size));
    if (settled_) {
        Decode(packet.get(), packetStart, sink);
        return;
    }
    held_.emplace_back(std::move(packet), packetStart);
    if (held_.size() >= kSettlePackets) Settle(sink);
}

std::uint64_t AudioDecodeLane::StreamOffset(std::uint64_t parsed) {
    // Packets come in stream order: runs before the one this byte lies in are done with.
    while (runs_.size() > 1 && runs_[1].parsed <= parsed) runs_.pop_front();
    return runs_.empty() ? parsed : runs_.front().offset + (parsed - runs_.front().parsed);
}

void AudioDecodeLane::Settle(Sink& sink) {
    settled_ = true;
    if (avcodec_parameters_from_context(stream_.get(), parseContext_.get()) < 0) {
        error_ = "out of memory for a decoder";
        held_.clear();
        return;
    }
    OpenDecoder();
    for (const auto& [packet, packetStart] : held_) Decode(packet.get(), packetStart, sink);
    held_.clear();
}

void AudioDecodeLane::Decode(const AVPacket* packet, std::uint64_t packetStart, Sink& sink) {
    if (!decoder_) return;
    int sent = avcodec_send_packet(decoder_.get(), packet);
    if (sent == AVERROR(EAGAIN)) {
        // Frames of the packets before first; then there is room for this one.
        Receive(sink);
        sent = avcodec_send_packet(decoder_.get(), packet);
    }
    // A packet the decoder refuses is skipped, as libavcodec's own tools skip it.
    if (sent < 0) return;
    decodingStart_ = packetStart;
    Receive(sink);
}

void AudioDecodeLane::Receive(Sink& sink) {
    while (avcodec_receive_frame(decoder_.get(), frame_.get()) == 0) {
        ++framesDecoded_;
        samplesDecoded_ += frame_->nb_samples;
        sink.TakeFrame(*this, *frame_, decodingStart_);
        av_frame_unref(frame_.get());
    }
}

}  // namespace qivo
