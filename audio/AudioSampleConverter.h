#pragma once
// Turns libavcodec's decoded frames into interleaved 32-bit float sample frames of one channel
// layout, sample for sample as ffmpeg's own conversion to float does: integer samples scaled by
// a power of two (exact), float samples as they are, double rounded to float. A frame of
// another layout, from a stream whose layout changes, gives each channel of the layout its own
// channel, and silence where it has none.

#include <cstdint>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

namespace qivo {

class AudioSampleConverter {
public:
    AudioSampleConverter();
    ~AudioSampleConverter();
    AudioSampleConverter(const AudioSampleConverter&) = delete;
    AudioSampleConverter& operator=(const AudioSampleConverter&) = delete;

    // The layout every frame is converted to. False when it cannot be kept.
    bool SetLayout(const AVChannelLayout& layout);
    std::uint32_t Channels() const { return static_cast<std::uint32_t>(layout_.nb_channels); }

    // Appends the frame's sample frames to out. False, appending nothing, when its sample
    // format is none libavcodec's decoders give.
    bool Append(const AVFrame& frame, std::vector<float>* out);

private:
    // For each channel of the layout, the frame's channel that carries it, or -1.
    void MapChannels(const AVChannelLayout& from, std::vector<int>* map) const;

    AVChannelLayout layout_{};
    std::vector<int> map_;
};

}  // namespace qivo
