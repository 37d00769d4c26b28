#include "audio/AudioSampleConverter.h"

#include <cstring>

extern "C" {
#include <libavutil/samplefmt.h>
}

namespace qivo {
namespace {

// The scale factors are powers of two, so every product is exact and equals ffmpeg's.
float FromU8(const std::uint8_t* p) { return static_cast<float>(*p - 0x80) * (1.0f / (1 << 7)); }
float FromS16(const std::uint8_t* p) {
    std::int16_t v;
    std::memcpy(&v, p, sizeof v);
    return static_cast<float>(v) * (1.0f / (1 << 15));
}
float FromS32(const std::uint8_t* p) {
    std::int32_t v;
    std::memcpy(&v, p, sizeof v);
    return static_cast<float>(v) * (1.0f / (1U << 31));
}
float FromS64(const std::uint8_t* p) {
    std::int64_t v;
    std::memcpy(&v, p, sizeof v);
    return static_cast<float>(v) * (1.0f / static_cast<float>(std::uint64_t{1} << 63));
}
float FromFloat(const std::uint8_t* p) {
    float v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
float FromDouble(const std::uint8_t* p) {
    double v;
    std::memcpy(&v, p, sizeof v);
    return static_cast<float>(v);
}

using Convert = float (*)(const std::uint8_t*);

Convert ConversionFor(AVSampleFormat format) {
    switch (av_get_packed_sample_fmt(format)) {
        case AV_SAMPLE_FMT_U8: return FromU8;
        case AV_SAMPLE_FMT_S16: return FromS16;
        case AV_SAMPLE_FMT_S32: return FromS32;
        case AV_SAMPLE_FMT_S64: return FromS64;
        case AV_SAMPLE_FMT_FLT: return FromFloat;
        case AV_SAMPLE_FMT_DBL: return FromDouble;
        default: return nullptr;
    }
}

}  // namespace

AudioSampleConverter::AudioSampleConverter() = default;

AudioSampleConverter::~AudioSampleConverter() { av_channel_layout_uninit(&layout_); }

bool AudioSampleConverter::SetLayout(const AVChannelLayout& layout) {
    av_channel_layout_uninit(&layout_);
    return av_channel_layout_copy(&layout_, &layout) == 0;
}

void AudioSampleConverter::MapChannels(const AVChannelLayout& from, std::vector<int>* map) const {
    map->assign(static_cast<std::size_t>(layout_.nb_channels), -1);
    const bool same = av_channel_layout_compare(&layout_, &from) == 0;
    const bool named = layout_.order != AV_CHANNEL_ORDER_UNSPEC && from.order != AV_CHANNEL_ORDER_UNSPEC;
    for (int c = 0; c < layout_.nb_channels; ++c) {
        if (same || !named) {
            (*map)[static_cast<std::size_t>(c)] = c < from.nb_channels ? c : -1;
        } else {
            const AVChannel channel = av_channel_layout_channel_from_index(&layout_, static_cast<unsigned>(c));
            const int at = av_channel_layout_index_from_channel(&from, channel);
            (*map)[static_cast<std::size_t>(c)] = at >= 0 ? at : -1;
        }
    }
}

bool AudioSampleConverter::Append(const AVFrame& frame, std::vector<float>* out) const {
    const auto format = static_cast<AVSampleFormat>(frame.format);
    const Convert convert = ConversionFor(format);
    const int width = av_get_bytes_per_sample(format);
    if (!convert || width <= 0 || frame.nb_samples <= 0 || !frame.extended_data) return convert != nullptr;
    std::vector<int> map;
    MapChannels(frame.ch_layout, &map);
    const auto channels = static_cast<std::size_t>(layout_.nb_channels);
    const auto samples = static_cast<std::size_t>(frame.nb_samples);
    const std::size_t at = out->size();
    out->resize(at + samples * channels, 0.0f);
    float* target = out->data() + at;
    const bool planar = av_sample_fmt_is_planar(format) != 0;
    const auto stride = static_cast<std::size_t>(width) * (planar ? 1 : static_cast<std::size_t>(frame.ch_layout.nb_channels));
    for (std::size_t c = 0; c < channels; ++c) {
        const int from = map[c];
        if (from < 0) continue;
        const std::uint8_t* source = planar ? frame.extended_data[from]
                                            : frame.extended_data[0] + static_cast<std::size_t>(from) * width;
        for (std::size_t i = 0; i < samples; ++i) target[i * channels + c] = convert(source + i * stride);
    }
    return true;
}

}  // namespace qivo
