/*
 * Implements the MLT producer for clips read through the plug-in host. Create opens the clip,
 * checks that its first stream has video, a rate and frames, and hands a QivoProducer to an MLT
 * producer record as its child. GetFrame stores the clip position and a hold on the producer on
 * each frame and pushes GetImage and GetAudio. MLT calls those later to map the position to a clip
 * frame or sample range and read it through ClipReader. Close frees the child, then the record.
 */
#include "mlt/QivoProducer.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/HostError.h"
#include "mlt/InOutClamp.h"
#include "mlt/PluginHost.h"
#include "mlt/PositionMap.h"

namespace qivo_mlt {
namespace {

// The frame's position counted from the clip's start, kept on the frame for its picture and
// audio, which MLT asks for later and perhaps on another thread.
constexpr char kClipPosition[] = "qivo.position";
// The producer itself, held by every frame it made: an editor may drop the clip while a frame
// of it still waits to be shown.
constexpr char kProducerHold[] = "qivo.producer";

// The host's field types: 0 progressive, 1 top field first, 2 bottom field first.
bool Progressive(const host::StreamFacts& video) { return video.fieldType == 0; }
bool TopFieldFirst(const host::StreamFacts& video) { return video.fieldType == 1; }

// Gives 1.0 when either part is not positive; a ratio of 16/15 gives about 1.067.
double SampleAspect(const host::StreamFacts& video) {
    return video.parNum > 0 && video.parDen > 0 ? static_cast<double>(video.parNum) / video.parDen : 1.0;
}

// A frame's hold on its producer, let go when the frame goes.
void ReleaseProducer(void* producer) { mlt_producer_close(static_cast<mlt_producer>(producer)); }

// The media say nothing of their colours; the size tells the usual standard, as for broadcast.
int ColourSpace(const host::StreamFacts& video) { return video.height > 576 ? 709 : 601; }

}  // namespace

// layout_ reads the description through clip_, which requires clip_ to be declared before layout_.
// Without audio the layout has 0 channels.
QivoProducer::QivoProducer(std::unique_ptr<ClipReader> clip, const host::StreamFacts& video,
                           std::optional<host::AudioFormatFacts> audio)
    : clip_(std::move(clip)),
      video_(video),
      audio_(audio),
      layout_(audio ? audio->channels : 0, clip_->Facts().description) {}

mlt_producer QivoProducer::Create(mlt_profile profile, const char* resource) {
    if (!resource || !*resource) {
        mlt_log_error(nullptr, "qivo: no clip descriptor given\n");
        return nullptr;
    }
    std::unique_ptr<QivoProducer> self;
    try {
        auto clip = std::make_unique<ClipReader>(PluginHost::Acquire(), resource);
        if (!clip->Notice().empty()) mlt_log_info(nullptr, "qivo: %s\n", clip->Notice().c_str());
        const host::ClipFacts& facts = clip->Facts();
        // The first stream is taken as the picture stream, and the checks below reject it when it
        // lacks video, a rate or frames.
        const host::StreamFacts& video = facts.streams.front();
        const std::string name(resource);
        if (!video.hasVideo) throw host::HostError(name + ": the clip has no video");
        if (!video.HasRate()) throw host::HostError(name + ": the clip has no frame rate");
        if (video.Frames() <= 0) throw host::HostError(name + ": the clip has no frames");
        std::optional<host::AudioFormatFacts> audio;
        if (facts.HasAudio()) {
            audio = facts.AudioStream().AudioFormat();
            // The rate is later handed to MLT as an int, so a larger one is refused here.
            if (audio->sampleRate > INT_MAX) throw host::HostError(name + ": a sample rate beyond MLT's");
        }
        self = std::make_unique<QivoProducer>(std::move(clip), video, audio);
    } catch (const std::exception& error) {
        mlt_log_error(nullptr, "qivo: %s\n", error.what());
        return nullptr;
    }

    // The producer's own record is MLT's to initialise and close, and ours to free (see Close).
    auto producer = static_cast<mlt_producer>(std::calloc(1, sizeof(mlt_producer_s)));
    // On this failure self still owns the QivoProducer and frees it on return; only the record is
    // freed here.
    if (!producer || mlt_producer_init(producer, self.get()) != 0) {
        std::free(producer);
        return nullptr;
    }
    mlt_service_set_profile(MLT_PRODUCER_SERVICE(producer), profile);
    mlt_properties_set(MLT_PRODUCER_PROPERTIES(producer), "resource", resource);
    self->Describe(producer, profile);
    // Watch comes after Describe, so Describe's own settings of length and out do not pass through
    // the clamp.
    InOutClamp::Watch(producer);
    producer->get_frame = &GetFrame;
    producer->close = &Close;
    producer->close_object = producer;
    // From here the record owns the QivoProducer, and Close deletes it.
    producer->child = self.release();
    return producer;
}

void QivoProducer::Describe(mlt_producer producer, mlt_profile profile) const {
    mlt_properties properties = MLT_PRODUCER_PROPERTIES(producer);
    // With a usable profile rate, the length counts the profile positions whose time starts inside
    // the clip, capped at INT_MAX. For example, 100 frames at 25 in a 50/1 profile give 100 × 50 /
    // 25 = 200. Without a usable rate, the clip's frame count is used.
    const mlt_position length =
        profile && profile->frame_rate_num > 0 && profile->frame_rate_den > 0
            ? static_cast<mlt_position>(std::min<std::int64_t>(
                  PositionMap({profile->frame_rate_num, profile->frame_rate_den},
                              {video_.rateNumerator, video_.rateDenominator}, video_.Frames())
                      .Length(),
                  INT_MAX))
            : video_.Frames();
    mlt_properties_set_position(properties, "length", length);
    mlt_properties_set_position(properties, "out", length - 1);
    mlt_properties_set_int(properties, "seekable", 1);
    mlt_properties_set_int(properties, "stream", 0);

    // Plain names for the loader, meta.media.* for editors and for a profile made from the clip.
    const struct {
        const char* name;
        int value;
    } figures[] = {
        {"width", video_.width},
        {"height", video_.height},
        {"frame_rate_num", video_.rateNumerator},
        {"frame_rate_den", video_.rateDenominator},
        {"progressive", Progressive(video_)},
        {"top_field_first", TopFieldFirst(video_)},
        {"sample_aspect_num", video_.parNum > 0 ? video_.parNum : 1},
        {"sample_aspect_den", video_.parDen > 0 ? video_.parDen : 1},
        {"colorspace", ColourSpace(video_)},
    };
    // Each figure is set twice, under its plain name and under meta.media.
    for (const auto& figure : figures) {
        mlt_properties_set_int(properties, figure.name, figure.value);
        mlt_properties_set_int(properties, (std::string("meta.media.") + figure.name).c_str(), figure.value);
    }
    mlt_properties_set_double(properties, "aspect_ratio", SampleAspect(video_));
    if (audio_) {
        mlt_properties_set_int(properties, "audio_frequency", static_cast<int>(audio_->sampleRate));
        mlt_properties_set_int(properties, "audio_channels", audio_->channels);
        mlt_properties_set(properties, "channel_layout", mlt_audio_channel_layout_name(layout_.Id()));
        mlt_properties_set(properties, "meta.media.channel_layout", mlt_audio_channel_layout_name(layout_.Id()));
    }
    mlt_properties_set_int(properties, "meta.qivo.streams", static_cast<int>(clip_->Facts().streams.size()));
    if (clip_->Facts().description) {
        mlt_properties_set(properties, "meta.qivo.description", clip_->Facts().description->c_str());
    }
}

// Sets on each frame the same field order, aspect, colour space and audio figures that Describe
// sets on the producer, plus full_range from the clip's facts.
void QivoProducer::DescribeFrame(mlt_properties frame) const {
    mlt_properties_set_int(frame, "progressive", Progressive(video_));
    mlt_properties_set_int(frame, "top_field_first", TopFieldFirst(video_));
    mlt_properties_set_double(frame, "aspect_ratio", SampleAspect(video_));
    mlt_properties_set_int(frame, "colorspace", ColourSpace(video_));
    mlt_properties_set_int(frame, "full_range", clip_->Facts().FullRange());
    if (audio_) {
        mlt_properties_set_int(frame, "audio_frequency", static_cast<int>(audio_->sampleRate));
        mlt_properties_set_int(frame, "audio_channels", audio_->channels);
        mlt_properties_set(frame, "channel_layout", mlt_audio_channel_layout_name(layout_.Id()));
    }
}

std::int32_t QivoProducer::ClipFrame(mlt_producer producer, mlt_position position) const {
    // The profile may change after the producer was made (melt adopts a clip's own figures), so
    // each frame reads the rate that holds now.
    const mlt_profile profile = mlt_service_profile(MLT_PRODUCER_SERVICE(producer));
    if (!profile || profile->frame_rate_num <= 0 || profile->frame_rate_den <= 0) {
        // Without a usable rate, positions map one to one, clamped to the range 0 to frames − 1.
        return static_cast<std::int32_t>(std::clamp<mlt_position>(position, 0, video_.Frames() - 1));
    }
    // With a 50/1 profile and a 25/1 clip, position 10 maps to clip frame 10 × 25 / 50 = 5.
    return PositionMap({profile->frame_rate_num, profile->frame_rate_den},
                       {video_.rateNumerator, video_.rateDenominator}, video_.Frames())
        .ClipFrame(position);
}

int QivoProducer::GetFrame(mlt_producer producer, mlt_frame_ptr result, int) {
    auto* self = static_cast<QivoProducer*>(producer->child);
    mlt_frame frame = mlt_frame_init(MLT_PRODUCER_SERVICE(producer));
    *result = frame;
    // On a null frame *result is null too, and the return of 1 tells MLT that no frame was made.
    if (!frame) return 1;
    mlt_properties properties = MLT_FRAME_PROPERTIES(frame);
    mlt_frame_set_position(frame, mlt_producer_position(producer));
    // The clip position is stored on the frame because GetImage and GetAudio run later, after
    // prepare_next has moved the producer on.
    mlt_properties_set_position(properties, kClipPosition, mlt_producer_frame(producer));
    self->DescribeFrame(properties);

    // ReleaseProducer drops this extra reference when the frame frees kProducerHold, so the
    // producer and its child outlive every frame they made.
    mlt_properties_inc_ref(MLT_PRODUCER_PROPERTIES(producer));
    mlt_properties_set_data(properties, kProducerHold, producer, 0, &ReleaseProducer, nullptr);
    // MLT pops the function pushed last and calls it, and that function pops the producer pushed
    // before it. Each producer must therefore be pushed before its callback.
    mlt_frame_push_service(frame, producer);
    mlt_frame_push_get_image(frame, &GetImage);
    if (self->audio_) {
        mlt_frame_push_audio(frame, producer);
        mlt_frame_push_audio(frame, reinterpret_cast<void*>(&GetAudio));
    }
    mlt_producer_prepare_next(producer);
    return 0;
}

int QivoProducer::GetImage(mlt_frame frame, uint8_t** buffer, mlt_image_format* format, int* width, int* height,
                           int) {
    auto producer = static_cast<mlt_producer>(mlt_frame_pop_service(frame));
    auto* self = static_cast<QivoProducer*>(producer->child);
    mlt_properties properties = MLT_FRAME_PROPERTIES(frame);
    // stream is read on each request, so changing the property switches streams for later frames.
    const int stream = mlt_properties_get_int(MLT_PRODUCER_PROPERTIES(producer), "stream");
    const std::int32_t clipFrame = self->ClipFrame(producer, mlt_properties_get_position(properties, kClipPosition));

    std::uint8_t* image = nullptr;
    int size = 0, w = 0, h = 0;
    try {
        self->clip_->ReadFrame(stream, clipFrame, [&](const host::Picture& picture) {
            w = picture.Width();
            h = picture.Height();
            // MLT's planes of an odd-sized picture lie where its own arithmetic puts them.
            size = std::max(static_cast<int>(picture.Size()), mlt_image_format_size(mlt_image_yuv420p, w, h, nullptr));
            // The buffer takes the larger of the picture's bytes and MLT's yuv420p size, but only
            // the picture's bytes are copied. A failed allocation leaves image null.
            image = static_cast<std::uint8_t*>(mlt_pool_alloc(size));
            if (image) std::memcpy(image, picture.Bytes(), picture.Size());
        });
    } catch (const std::exception& error) {
        mlt_log_error(MLT_PRODUCER_SERVICE(producer), "%s\n", error.what());
        // A refused frame or a missing picture is logged and returns 1, leaving MLT without an
        // image for this frame.
        return 1;
    }
    if (!image) return 1;
    // The pool buffer now belongs to the frame, which releases it with mlt_pool_release.
    mlt_frame_set_image(frame, image, size, mlt_pool_release);
    mlt_properties_set_int(properties, "format", mlt_image_yuv420p);
    mlt_properties_set_int(properties, "width", w);
    mlt_properties_set_int(properties, "height", h);
    *buffer = image;
    *format = mlt_image_yuv420p;
    *width = w;
    *height = h;
    return 0;
}

int QivoProducer::GetAudio(mlt_frame frame, void** buffer, mlt_audio_format* format, int* frequency, int* channels,
                           int* samples) {
    auto producer = static_cast<mlt_producer>(mlt_frame_pop_audio(frame));
    auto* self = static_cast<QivoProducer*>(producer->child);
    const host::AudioFormatFacts audio = *self->audio_;
    const int rate = static_cast<int>(audio.sampleRate);
    // The frame's samples as MLT counts them, so that consecutive frames meet without a gap.
    const mlt_position position = mlt_properties_get_position(MLT_FRAME_PROPERTIES(frame), kClipPosition);
    const auto fps = static_cast<float>(mlt_producer_get_fps(producer));
    // At 25 fps and 48000 Hz, position 10 starts at sample 10 × 48000 / 25 = 19200 and takes 1920
    // samples.
    const int count = mlt_audio_calculate_frame_samples(fps, rate, position);
    const std::int64_t first = mlt_audio_calculate_samples_to_position(fps, rate, position);
    if (count <= 0 || first < 0) return 1;

    // The layout is planar float: one run of count samples per channel, channels × count × 4 bytes
    // in all.
    const int size = mlt_audio_format_size(mlt_audio_float, count, audio.channels);
    auto* data = static_cast<float*>(mlt_pool_alloc(size));
    if (!data) return 1;
    std::vector<float*> planes(static_cast<std::size_t>(audio.channels));
    // The plug-in's channel c goes to the plane MLT's layout puts its loudspeaker on.
    const std::vector<int>& order = self->layout_.Order();
    // Plane c of the buffer is MLT's channel c, and the plug-in writes its channel order[c] there.
    // For example, with order {1, 0}, plug-in channel 1 fills the first plane.
    for (std::size_t c = 0; c < planes.size(); ++c)
        planes[static_cast<std::size_t>(order[c])] = data + c * static_cast<std::size_t>(count);
    try {
        self->clip_->ReadAudio(first, static_cast<std::uint32_t>(count), planes.data());
    } catch (const std::exception& error) {
        // The buffer is not yet the frame's, so it is released here before failing.
        mlt_pool_release(data);
        mlt_log_error(MLT_PRODUCER_SERVICE(producer), "%s\n", error.what());
        return 1;
    }
    mlt_frame_set_audio(frame, data, mlt_audio_float, size, mlt_pool_release);
    *buffer = data;
    *format = mlt_audio_float;
    *frequency = rate;
    *channels = audio.channels;
    *samples = count;
    return 0;
}

void QivoProducer::Close(void* object) {
    auto producer = static_cast<mlt_producer>(object);
    // Closes the clip, and unloads the plug-in when this was the last clip.
    std::unique_ptr<QivoProducer>(static_cast<QivoProducer*>(producer->child)).reset();
    producer->child = nullptr;
    // MLT's own clean-up of the producer, now that ours is done; the record was ours to allocate.
    producer->close = nullptr;
    // With close cleared, mlt_producer_close does MLT's own teardown instead of calling Close
    // again.
    mlt_producer_close(producer);
    // The record came from calloc in Create, so it is freed here once MLT's teardown is done.
    std::free(producer);
}

}  // namespace qivo_mlt
