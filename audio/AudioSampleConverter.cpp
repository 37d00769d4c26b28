/*
 * Converts decoded frames to interleaved floats. Append picks a reader from the frame's packed
 * sample format, MapChannels matches each channel of the layout SetLayout stored to a channel of
 * the frame, and Interleave walks planar or packed data through that map into the output.
 * SetLayout must come first, since the map and output width follow the stored layout; map_ is
 * reused across calls.
 */
#include "audio/AudioSampleConverter.h"

#include <cstring>

extern "C" {
#include <libavutil/samplefmt.h>
}

namespace qivo {
namespace {

// The scale factors are powers of two, so every product is exact and equals ffmpeg's.
struct FromU8 {
    // Unsigned with 0x80 as zero: 0xC0 gives 64 / 128 = 0.5, and 0x00 gives -1.0.
    float operator()(const std::uint8_t* p) const { return static_cast<float>(*p - 0x80) * (1.0f / (1 << 7)); }
};
struct FromS16 {
    float operator()(const std::uint8_t* p) const {
        std::int16_t v;
        std::memcpy(&v, p, sizeof v);
        return static_cast<float>(v) * (1.0f / (1 << 15));
    }
};
struct FromS32 {
    float operator()(const std::uint8_t* p) const {
        std::int32_t v;
        std::memcpy(&v, p, sizeof v);
        // The shift is unsigned because 1 << 31 does not fit an int; INT32_MIN gives exactly -1.0.
        return static_cast<float>(v) * (1.0f / (1U << 31));
    }
};
struct FromS64 {
    float operator()(const std::uint8_t* p) const {
        std::int64_t v;
        std::memcpy(&v, p, sizeof v);
        // The shift is made in uint64_t, where 1 << 63 fits, before it becomes a float.
        return static_cast<float>(v) * (1.0f / static_cast<float>(std::uint64_t{1} << 63));
    }
};
struct FromFloat {
    float operator()(const std::uint8_t* p) const {
        float v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
};
struct FromDouble {
    float operator()(const std::uint8_t* p) const {
        double v;
        std::memcpy(&v, p, sizeof v);
        return static_cast<float>(v);
    }
};

// Each channel of the layout from the frame's channel map[c] (or silence), interleaved.
template <typename Convert>
void Interleave(const AVFrame& frame, const std::vector<int>& map, float* target) {
    const auto format = static_cast<AVSampleFormat>(frame.format);
    const auto width = static_cast<std::size_t>(av_get_bytes_per_sample(format));
    const bool planar = av_sample_fmt_is_planar(format) != 0;
    // Planar data keeps each channel in its own plane, so one sample follows the next; packed data
    // interleaves all of the frame's channels, e.g. stereo S16 steps 4 bytes.
    const std::size_t stride = planar ? width : width * static_cast<std::size_t>(frame.ch_layout.nb_channels);
    const std::size_t channels = map.size();
    const auto samples = static_cast<std::size_t>(frame.nb_samples);
    const Convert convert;
    for (std::size_t c = 0; c < channels; ++c) {
        const int from = map[c];
        float* out = target + c;
        // A layout channel the frame lacks is written as zeros, so every slot the resize added
        // gets a value.
        if (from < 0) {
            for (std::size_t i = 0; i < samples; ++i, out += channels) *out = 0.0f;
            continue;
        }
        const std::uint8_t* in = planar ? frame.extended_data[from]
                                        : frame.extended_data[0] + static_cast<std::size_t>(from) * width;
        for (std::size_t i = 0; i < samples; ++i, in += stride, out += channels) *out = convert(in);
    }
}

}  // namespace

AudioSampleConverter::AudioSampleConverter() = default;

// The layout may own a custom channel map, which uninit releases.
AudioSampleConverter::~AudioSampleConverter() { av_channel_layout_uninit(&layout_); }

bool AudioSampleConverter::SetLayout(const AVChannelLayout& layout) {
    // The old layout is released first, so replacing a custom layout leaks nothing.
    av_channel_layout_uninit(&layout_);
    return av_channel_layout_copy(&layout_, &layout) == 0;
}

void AudioSampleConverter::MapChannels(const AVChannelLayout& from, std::vector<int>* map) const {
    map->assign(static_cast<std::size_t>(layout_.nb_channels), -1);
    // With equal layouts, or with either order unnamed, channels match by position, and any beyond
    // the frame's count get -1.
    const bool same = av_channel_layout_compare(&layout_, &from) == 0;
    const bool named = layout_.order != AV_CHANNEL_ORDER_UNSPEC && from.order != AV_CHANNEL_ORDER_UNSPEC;
    for (int c = 0; c < layout_.nb_channels; ++c) {
        if (same || !named) {
            (*map)[static_cast<std::size_t>(c)] = c < from.nb_channels ? c : -1;
        } else {
            const AVChannel channel = av_channel_layout_channel_from_index(&layout_, static_cast<unsigned>(c));
            // Negative when the frame lacks the channel: a 5.1 layout fed a stereo frame finds FL
            // and FR and maps the rest to -1.
            const int at = av_channel_layout_index_from_channel(&from, channel);
            (*map)[static_cast<std::size_t>(c)] = at >= 0 ? at : -1;
        }
    }
}

bool AudioSampleConverter::Append(const AVFrame& frame, std::vector<float>* out) {
    void (*interleave)(const AVFrame&, const std::vector<int>&, float*) = nullptr;
    // Planar formats fold to their packed twin, so one reader serves both and Interleave tells
    // them apart.
    switch (av_get_packed_sample_fmt(static_cast<AVSampleFormat>(frame.format))) {
        case AV_SAMPLE_FMT_U8: interleave = Interleave<FromU8>; break;
        case AV_SAMPLE_FMT_S16: interleave = Interleave<FromS16>; break;
        case AV_SAMPLE_FMT_S32: interleave = Interleave<FromS32>; break;
        case AV_SAMPLE_FMT_S64: interleave = Interleave<FromS64>; break;
        case AV_SAMPLE_FMT_FLT: interleave = Interleave<FromFloat>; break;
        case AV_SAMPLE_FMT_DBL: interleave = Interleave<FromDouble>; break;
        default: return false;
    }
    // A frame without samples succeeds and appends nothing.
    if (frame.nb_samples <= 0 || !frame.extended_data) return true;
    MapChannels(frame.ch_layout, &map_);
    const std::size_t at = out->size();
    // Grows by samples times layout channels: 1152 samples in stereo add 2304 floats.
    out->resize(at + static_cast<std::size_t>(frame.nb_samples) * map_.size());
    interleave(frame, map_, out->data() + at);
    return true;
}

}  // namespace qivo
