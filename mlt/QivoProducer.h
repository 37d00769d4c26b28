#pragma once
// The MLT producer "qivo": a clip descriptor imported through the plug-in. MLT asks it for the
// frame at a position and, through the frame, for its picture and its audio; the producer asks
// the plug-in as the editing host would and hands MLT the clip's own picture (planar 4:2:0 at
// the clip's size) and audio (float planes at the clip's rate), which MLT's loader scales and
// converts for the profile.
//
// Properties for the loader and editors: width, height, frame_rate_num/den, progressive,
// top_field_first, aspect_ratio, length, audio_frequency, audio_channels, channel_layout, their meta.media.*
// twins, and "stream" (the host stream to show: 1 is the right eye of a two-stream stereo
// clip), which may be changed at any time.

// MLT's headers declare C functions only within its umbrella header.
#include <framework/mlt.h>

#include <memory>
#include <optional>
#include <string>

#include "host/ClipSession.h"
#include "mlt/ChannelLayout.h"
#include "mlt/ClipReader.h"

namespace qivo_mlt {

class QivoProducer {
public:
    // The producer for the descriptor at `resource`, or null when the clip cannot be imported;
    // the reason (the plug-in's result and the clip log's failure lines) goes to MLT's log.
    static mlt_producer Create(mlt_profile profile, const char* resource);

    QivoProducer(std::unique_ptr<ClipReader> clip, const host::StreamFacts& video,
                 std::optional<host::AudioFormatFacts> audio);

private:
    static int GetFrame(mlt_producer producer, mlt_frame_ptr frame, int index);
    static int GetImage(mlt_frame frame, uint8_t** buffer, mlt_image_format* format, int* width, int* height,
                        int writable);
    static int GetAudio(mlt_frame frame, void** buffer, mlt_audio_format* format, int* frequency, int* channels,
                        int* samples);
    static void Close(void* producer);

    // The clip's own facts, for the producer and for every frame.
    void Describe(mlt_producer producer, mlt_profile profile) const;
    void DescribeFrame(mlt_properties frame) const;
    // The clip's frame shown at a position counted from the clip's start, at the profile's rate.
    std::int32_t ClipFrame(mlt_producer producer, mlt_position position) const;

    std::unique_ptr<ClipReader> clip_;
    host::StreamFacts video_;
    std::optional<host::AudioFormatFacts> audio_;
    ChannelLayout layout_;
};

}  // namespace qivo_mlt
