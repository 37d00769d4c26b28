/*
 * Answers the host's questions about an open clip: its file information, its text description, a
 * per-frame data-rate table and the preferences buffer. Three of the four answers lock the clip
 * record held in the request's private data, read it, and fill the host's record or buffer. They
 * return success when the record or the buffer is missing. For file information, video is filled
 * before audio, because the audio length is derived from the rate that the video part writes. A
 * clip whose stereo views arrive as two streams is answered stream by stream, with audio on the
 * first stream only.
 */
#include "importer/ClipInformation.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "importer/ClipOpen.h"
#include "importer/ClipRecord.h"
#include "importer/PrivateDataLock.h"
#include "importer/RateFromTicks.h"

namespace qivo {
namespace {

constexpr std::uint32_t kSubTypeRaw = 0x52415720;  // 'RAW ', R in the most significant byte
constexpr std::int16_t kDepth = 32;
constexpr std::int32_t kSampleTypeFloat = 6;
constexpr std::size_t kDescriptionCapacity = 256;

const char* FieldTypeText(std::int32_t fieldType) {
    switch (fieldType) {
        case kTopFieldFirst: return "TFF";
        case kBottomFieldFirst: return "BFF";
        default: return "Progressive";
    }
}

const char* CodecText(const SourceSettings& settings) {
    // The MVC stereo flag takes precedence over the codec value. Any codec not named here is
    // reported as uncompressed YV12.
    if (settings.mvcFlags & kMvcStereo) return "H.264 MVC-3D";
    switch (settings.codec) {
        case MFX_CODEC_VC1: return "VC-1";
        case MFX_CODEC_AVC: return "H.264";
        case MFX_CODEC_MPEG2: return "MPEG-2";
        case MFX_CODEC_JPEG: return "JPEG";
        default: return "Uncompressed YV12";
    }
}

const char* LayoutLine(const SourceSettings& settings) {
    // Non-stereo clips, and stereo layouts not listed here, get no layout line.
    if (!(settings.mvcFlags & kMvcStereo)) return "";
    switch (settings.layout) {
        case kLayoutSideBySide: return "Layout: Side-by-side (SBS)";
        case kLayoutTopBottom: return "Layout: Top-above-below (TAB)";
        case kLayoutLeftOnly: return "Layout: L-eye";
        case kLayoutRightOnly: return "Layout: R-eye";
        default: return "";
    }
}

void DescribeVideo(const ClipRecord& record, host::FileInfoRecord& info) {
    // Without video, only the presence flag and the size are cleared; the other video fields keep
    // whatever the host put in them.
    if (!record.videoPresent) {
        info.hasVideo = 0;
        info.width = 0;
        info.height = 0;
        return;
    }
    info.hasVideo = 1;
    info.width = record.width;
    info.height = record.height;
    info.depth = kDepth;
    info.subType = kSubTypeRaw;
    info.fieldType = record.fieldType;
    info.byte22 = 1;
    info.parNum = record.parNum;
    info.parDen = record.parDen;
    // The record is packed: its fields are read and written by value, never bound to a reference.
    std::int32_t numerator = info.rateNum, denominator = info.rateDen;
    RateFromTicks(record.timeSuite, record.ticksPerFrame, numerator, denominator);
    info.rateNum = numerator;
    info.rateDen = denominator;
    // The duration is counted in rate-denominator units: 100 frames at 30000/1001 give 100 × 1001
    // = 100100.
    info.duration = static_cast<std::int32_t>(std::int64_t{record.frameCount} * info.rateDen);
}

void DescribeAudio(const ClipRecord& record, host::FileInfoRecord& info) {
    // With stereo in two streams, audio is reported on stream 0 only, so the host does not receive
    // it twice.
    const bool secondStereoStream = IsTwoStreamStereo(*record.frameSource) && info.streamIndex > 0;
    if (secondStereoStream || !record.audioPresent || !record.audioSource) {
        info.hasAudio = 0;
        return;
    }
    const CAudioSource& source = *record.audioSource;
    info.hasAudio = 1;
    const std::uint32_t channels = source.ChannelCount();
    // Only 1, 2 or 6 channels are stated; any other count leaves info.channels as the host set it.
    if (channels == 1 || channels == 2 || channels == 6) info.channels = static_cast<std::int32_t>(channels);
    info.sampleRate = static_cast<float>(source.SampleRate());
    // The length uses the rateNum and rateDen that DescribeVideo stored, for example 48000 Hz, 100
    // frames at 30000/1001: 48000 × 100 × 1001 / 30000 = 160160 samples.
    info.sampleType = kSampleTypeFloat;
    // Exactly as long as the video; no rate, no length.
    info.audioDuration = info.rateNum > 0 ? static_cast<std::int64_t>(source.SampleRate()) * record.frameCount *
                                                info.rateDen / info.rateNum
                                          : 0;
}

}  // namespace

std::int32_t AnswerClipInfo(const host::StandardParams* stdParms, host::FileInfoRecord* info) {
    const host::MemoryFuncs* memory = MemoryFunctions(stdParms);
    if (!info || !memory) return host::kResultSuccess;
    // A first call that carries no private data gets a fresh clip record attached to the request.
    if (!info->privateData) info->privateData = CreateClipRecord(*memory);
    PrivateDataLock lock(memory, info->privateData);
    ClipRecord* record = lock.Record();
    if (!record || !record->frameSource) return host::kResultSuccess;

    info->field50 = 0;
    info->field54 = 1;
    info->byte214 = 0;
    info->field194 = 3;
    info->byte737 = 0;
    DescribeVideo(*record, *info);
    DescribeAudio(*record, *info);

    if (!IsTwoStreamStereo(*record->frameSource)) return host::kResultSuccess;
    info->byte219 = 0;
    // While asking about stream 0, the host is told that another stream follows. Stream 1 gets
    // plain success, and any higher index is told there are no more streams.
    switch (info->streamIndex) {
        case 0: return host::kResultAnotherStream;
        case 1: return host::kResultSuccess;
        default: return host::kResultNoMoreStreams;
    }
}

std::int32_t AnswerDescription(const host::StandardParams* stdParms, host::DescriptionRecord* description) {
    if (!description) return host::kResultSuccess;
    PrivateDataLock lock(MemoryFunctions(stdParms), description->privateData);
    const ClipRecord* record = lock.Record();
    if (!record || !record->frameSource || !description->buffer || description->bufferSize <= 0)
        return host::kResultSuccess;
    const SourceSettings& settings = record->frameSource->settings;
    char text[kDescriptionCapacity];
    // snprintf already cuts the text at kDescriptionCapacity - 1 characters, before the host's own
    // buffer limit is applied.
    std::snprintf(text, sizeof text, "Field Type: %s\nCodec: %s\nNumber of Frames: %ld\nCache: %ld\n%s%s",
                  FieldTypeText(record->fieldType), CodecText(settings), static_cast<long>(record->frameCount),
                  static_cast<long>(settings.cacheSize), LayoutLine(settings),
                  record->audioDescription ? record->audioDescription->c_str() : "");
    // Cut to the host's buffer, terminator included.
    const std::size_t room = static_cast<std::size_t>(description->bufferSize);
    // bufferSize was checked to be positive, so room - 1 cannot wrap. A 64-byte buffer takes at
    // most 63 characters plus the terminator.
    const std::size_t length = std::min(std::strlen(text), room - 1);
    std::memcpy(description->buffer, text, length);
    description->buffer[length] = '\0';
    return host::kResultSuccess;
}

std::int32_t AnswerDataRate(const host::StandardParams* stdParms, host::DataRateRecord* dataRate) {
    if (!dataRate) return host::kResultSuccess;
    PrivateDataLock lock(MemoryFunctions(stdParms), dataRate->privateData);
    const ClipRecord* record = lock.Record();
    if (!record) return host::kResultSuccess;
    const std::int32_t frames = std::max(record->frameCount, 0);
    if (!dataRate->buffer) {
        // With no buffer, the host is only told the size it needs: 8 bytes per frame, capped at
        // INT32_MAX. For example, 1000 frames ask for 8000 bytes.
        dataRate->bufferSize = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{frames} * 8, INT32_MAX));
        return host::kResultSuccess;
    }
    dataRate->field28 = 0;
    // The rate starts from zero here, whereas DescribeVideo starts from the rate already in the
    // host's record.
    std::int32_t numerator = 0, denominator = 0;
    RateFromTicks(record->timeSuite, record->ticksPerFrame, numerator, denominator);
    // Every picture described as an uncompressed 4:2:0 picture, whatever the codec.
    const std::uint32_t entry[2] = {static_cast<std::uint32_t>(denominator) | 0x80000000u,
                                    static_cast<std::uint32_t>(std::int64_t{record->width} * record->height * 3 / 2)};
    // No more entries than the host's buffer holds.
    const std::int64_t room = std::max(dataRate->bufferSize, 0) / 8;
    // Every entry is the same 8 bytes: the denominator with its top bit set, then the 4:2:0
    // picture size, e.g. 1920 × 1080 × 3 / 2 = 3110400. Frames beyond the buffer's room get no
    // entry.
    const std::int64_t entries = std::min<std::int64_t>(frames, room);
    for (std::int64_t i = 0; i < entries; ++i) std::memcpy(dataRate->buffer + i * 8, entry, sizeof entry);
    return host::kResultSuccess;
}

std::int32_t AnswerPreferences(const host::FileAccessRecord* access, host::PreferencesRecord* preferences) {
    if (!preferences) return host::kResultSuccess;
    if (preferences->bufferLength == 0) {
        // A zero length is a size query, answered with the clip record's handle size.
        preferences->bufferLength = ClipRecord::kHandleSize;
        return host::kResultSuccess;
    }
    if (!preferences->buffer || !access || preferences->bufferLength < 0) return host::kResultSuccess;
    std::size_t units = 0;
    while (units < kPathCapacity - 1 && access->path[units]) ++units;
    // The path with its terminator, cut to the host's buffer.
    const std::size_t room = static_cast<std::size_t>(preferences->bufferLength) / sizeof(char16_t);
    if (room == 0) return host::kResultSuccess;
    // The path is counted in char16_t units: a 10-byte buffer holds 5 units, so it takes 4 path
    // units and the terminator.
    units = std::min(units, room - 1);
    std::memcpy(preferences->buffer, access->path, units * sizeof(char16_t));
    const char16_t terminator = 0;
    // The terminator goes right after the copied units, at byte offset units × sizeof(char16_t),
    // since the buffer is addressed in bytes.
    std::memcpy(preferences->buffer + units * sizeof(char16_t), &terminator, sizeof terminator);
    return host::kResultSuccess;
}

}  // namespace qivo
