/*
 * Answers the host's per-frame requests for an opened clip. AnswerPixelFormat, AnswerFrameSize and
 * AnswerStreamLabel read the clip record locked out of the request's private data. DeliverFrame
 * turns the request's time into a picture number and has the host create a planar 4:2:0 frame at
 * the clip's size. It then fills the frame's three planes from the raw file, from the frame
 * source's decoded picture, or with black when there is no picture for that time.
 */
#include "importer/FrameDelivery.h"

#include <cstring>

#include "PassCount.h"
#include "importer/ClipRecord.h"
#include "importer/PrivateDataLock.h"
#include "platform/FileHandle.h"
#include "source/ReadRawFrame.h"

namespace qivo {
namespace {

// The same access value goes to both CreatePPix and GetYUV420PlanarBuffers.
constexpr std::int32_t kWriteAccess = 2;
// Black in video-range YUV is luma 16 with neutral chroma 128; FillPlane writes these values when
// a frame has no picture.
constexpr std::uint8_t kBlackLuma = 16;
constexpr std::uint8_t kBlackChroma = 128;

// Chooses among four planar 4:2:0 formats: progressive or field-based, each with a larger variant
// for pictures wider than 1024 or taller than 640. For example, 1920x1080 interlaced gives
// kPixelFormatYVI7, and 720x576 progressive gives kPixelFormatYV12.
std::uint32_t OfferedPixelFormat(const ClipRecord& record) {
    // Compared as the host's 16-bit sizes.
    const bool highDefinition =
        static_cast<std::uint16_t>(record.width) > 1024 || static_cast<std::uint16_t>(record.height) > 640;
    if (record.fieldType == kProgressive) return highDefinition ? host::kPixelFormatYV17 : host::kPixelFormatYV12;
    return highDefinition ? host::kPixelFormatYVI7 : host::kPixelFormatYVI2;
}

// DeliverFrame writes only these four layouts; it refuses any other requested format with
// kResultBadFormatIndex.
bool IsPlanar420(std::uint32_t format) {
    return format == host::kPixelFormatYV12 || format == host::kPixelFormatYV17 || format == host::kPixelFormatYVI2 ||
           format == host::kPixelFormatYVI7;
}

// A packed plane into a pitched one, row by row: the same bytes as a packed copy spread to the
// pitch afterwards, in one pass.
void CopyPlane(const std::uint8_t* source, std::int32_t rowBytes, std::int32_t rows, const PitchedPlane& plane) {
    // rowBytes is both the source stride and the number of bytes copied per row, so the source
    // must be packed; padding in the destination pitch is left untouched.
    for (std::int32_t r = 0; r < rows; ++r)
        std::memcpy(plane.data + static_cast<std::size_t>(r) * plane.pitch, source + static_cast<std::size_t>(r) * rowBytes,
                    static_cast<std::size_t>(rowBytes));
}

// Whether the file holds a raw frame whole: one its end does not reach (a "num_frames" larger
// than the file) is black, as a compressed clip's frames beyond its stream are, and the open
// said so. Whole frames, as the count of a raw file takes them.
bool RawFrameInFile(platform::NativeHandle file, std::int32_t width, std::int32_t height, std::int64_t number) {
    // A negative size means no size is known, and the read is tried anyway.
    const std::int64_t size = platform::FileSize(file);
    if (size < 0) return true;
    // Y plus two quarter-size chroma planes: 1920x1080 gives 3110400 bytes. A 10000000-byte file
    // therefore holds frames 0 to 2 whole, and frame 3 is black.
    const std::int64_t frameSize = std::int64_t{width} * height * 3 / 2;
    return number < size / frameSize;
}

// Writes rowBytes bytes into each row and leaves any pitch padding as it was.
void FillPlane(const PitchedPlane& plane, std::int32_t rowBytes, std::int32_t rows, std::uint8_t value) {
    for (std::int32_t r = 0; r < rows; ++r)
        std::memset(plane.data + static_cast<std::size_t>(r) * plane.pitch, value, static_cast<std::size_t>(rowBytes));
}

struct HostPlanes {
    PitchedPlane y, u, v;
};

}  // namespace

// Only format index 0 exists. When the record is missing, the format is left unset and the answer
// is still success.
std::int32_t AnswerPixelFormat(const host::StandardParams* stdParms, std::intptr_t index,
                               host::PixelFormatRecord* format) {
    if (index != 0) return host::kResultBadFormatIndex;
    if (!format) return host::kResultSuccess;
    PrivateDataLock lock(MemoryFunctions(stdParms), format->privateData);
    if (const ClipRecord* record = lock.Record()) format->pixelFormat = OfferedPixelFormat(*record);
    return host::kResultSuccess;
}

std::int32_t AnswerFrameSize(const host::StandardParams* stdParms, host::FrameSizeRecord* size) {
    // When the record is missing, the width and height stay as the host gave them.
    if (!size) return host::kResultSuccess;
    if (size->index != 0) return host::kResultBadFrameSizeIndex;
    PrivateDataLock lock(MemoryFunctions(stdParms), size->privateData);
    if (const ClipRecord* record = lock.Record()) {
        size->width = record->width;
        size->height = record->height;
    }
    return host::kResultSuccess;
}

// Only two-stream stereo clips get labels: stream 0 left, stream 1 right. Other clips, other
// indexes or a missing string suite answer success without a label; otherwise the suite's own
// result is returned.
std::int32_t AnswerStreamLabel(const host::StandardParams* stdParms, host::StreamLabelRecord* label) {
    if (!label) return host::kResultSuccess;
    PrivateDataLock lock(MemoryFunctions(stdParms), label->privateData);
    const ClipRecord* record = lock.Record();
    if (!record || !record->frameSource || !IsTwoStreamStereo(*record->frameSource)) return host::kResultSuccess;
    const char* text = label->streamIndex == 0   ? "ADBE.Stereoscopic.Left"
                       : label->streamIndex == 1 ? "ADBE.Stereoscopic.Right"
                                                 : nullptr;
    if (!text || !record->stringSuite || !record->stringSuite->AllocateFromUTF8) return host::kResultSuccess;
    return record->stringSuite->AllocateFromUTF8(reinterpret_cast<const std::uint8_t*>(text), &label->label);
}

std::int32_t DeliverFrame(const host::StandardParams* stdParms, host::FileRef file, host::SourceVideoRecord* request) {
    if (!request) return host::kResultSuccess;
    PrivateDataLock lock(MemoryFunctions(stdParms), request->privateData);
    ClipRecord* record = lock.Record();
    if (!record || !record->frameSource || !record->videoPresent || record->ticksPerFrame <= 0)
        return host::kResultCannotOpen;
    FrameSource& source = *record->frameSource;

    // Integer division picks the picture that starts at or before the time: with 1000 ticks per
    // frame, time 2999 gives picture 2.
    const std::int64_t picture = request->time / record->ticksPerFrame;
    std::int64_t number = picture;
    if (IsTwoStreamStereo(source)) {
        if (request->streamIndex != 0 && request->streamIndex != 1) return host::kResultNoMoreStreams;
        // The frame source counts views, left then right, so picture 5 of stream 1 is source frame
        // 11.
        number = 2 * picture + request->streamIndex;
    }

    // The planes are filled at the clip's own size in planar 4:2:0: anything else would be
    // written outside the host's buffer or misread by it.
    host::FrameFormat* format = request->formats;
    if (!format) return host::kResultBadFrameSizeIndex;
    // A 0 by 0 format takes the clip's size, so the size check below passes.
    if (format->width == 0 && format->height == 0) {
        format->width = record->width;
        format->height = record->height;
    }
    if (format->width != record->width || format->height != record->height) return host::kResultBadFrameSizeIndex;
    if (!IsPlanar420(format->pixelFormat)) return host::kResultBadFormatIndex;

    if (!record->ppixCreatorSuite || !record->ppixCreatorSuite->CreatePPix || !record->ppix2Suite ||
        !record->ppix2Suite->GetYUV420PlanarBuffers || !request->frame)
        return host::kResultUnsupported;
    // The frame is created at the format's size, which by this point equals the clip's size.
    const host::BoundsRect bounds{0, 0, format->width, format->height};
    if (record->ppixCreatorSuite->CreatePPix(request->frame, kWriteAccess, format->pixelFormat, &bounds) !=
            host::kSuiteSuccess ||
        !*request->frame)
        return host::kResultUnsupported;
    char* y = nullptr;
    char* u = nullptr;
    char* v = nullptr;
    std::uint32_t yPitch = 0, uPitch = 0, vPitch = 0;
    if (record->ppix2Suite->GetYUV420PlanarBuffers(*request->frame, kWriteAccess, &y, &yPitch, &u, &uPitch, &v,
                                                   &vPitch) != host::kSuiteSuccess)
        return host::kResultUnsupported;

    const std::int32_t w = record->width;
    const std::int32_t h = record->height;
    // The chroma planes are half the width and half the height, rounded down.
    const std::int32_t cw = w / 2;
    const std::int32_t ch = h / 2;
    // Nothing is written through a missing plane or rows narrower than a picture row.
    if (!y || !u || !v || yPitch < static_cast<std::uint32_t>(w) || uPitch < static_cast<std::uint32_t>(cw) ||
        vPitch < static_cast<std::uint32_t>(cw) || yPitch > INT32_MAX || uPitch > INT32_MAX || vPitch > INT32_MAX)
        return host::kResultUnsupported;
    // The pitches were checked to fit int32 above, so none becomes negative in these casts.
    const HostPlanes planes{{reinterpret_cast<std::uint8_t*>(y), static_cast<std::int32_t>(yPitch)},
                            {reinterpret_cast<std::uint8_t*>(u), static_cast<std::int32_t>(uPitch)},
                            {reinterpret_cast<std::uint8_t*>(v), static_cast<std::int32_t>(vPitch)}};

    // A stereo clip has twice as many source frames as pictures. A negative frameCount counts as
    // zero, so every number falls outside the clip.
    const bool inClip = number >= 0 && number < std::max(record->frameCount, 0) * (IsTwoStreamStereo(source) ? 2 : 1);
    const std::uint8_t* frame = nullptr;
    // Codec 0 marks an uncompressed clip, read straight through the host's file handle. A frame
    // outside the clip or past the file's end falls through to black, while a failed read reports
    // kResultFileSeekFailed.
    if (source.settings.codec == 0) {
        const platform::NativeHandle media = platform::HandleFromInteger(file);
        if (inClip && RawFrameInFile(media, w, h, number))
            return ReadRawFrame(media, w, h, static_cast<std::int32_t>(number), planes.y, planes.u,
                                planes.v)
                       ? host::kResultSuccess
                       : host::kResultFileSeekFailed;
    } else if (number >= 0 && number <= INT32_MAX) {
        // When GetFrame gives no picture, the planes are filled with black below.
        frame = source.GetFrame(static_cast<std::int32_t>(number));
    }
    if (!frame) {
        // No picture for that time: the host shows black, never its buffer's old bytes.
        FillPlane(planes.y, w, h, kBlackLuma);
        FillPlane(planes.u, cw, ch, kBlackChroma);
        FillPlane(planes.v, cw, ch, kBlackChroma);
        return host::kResultSuccess;
    }
    // The source picture is packed I420: w*h luma bytes, then U, then V, each cw*ch bytes. For
    // 1920x1080, U starts at byte 2073600 and V at byte 2592000.
    const std::size_t lumaBytes = static_cast<std::size_t>(w) * h;
    const std::size_t chromaBytes = static_cast<std::size_t>(cw) * ch;
    CopyPlane(frame, w, h, planes.y);
    CopyPlane(frame + lumaBytes, cw, ch, planes.u);
    CopyPlane(frame + lumaBytes + chromaBytes, cw, ch, planes.v);
    // Counts only pictures copied from the frame source; black frames and raw reads return before
    // this line.
    QIVO_COUNT_PASS(kDelivery);
    return host::kResultSuccess;
}

}  // namespace qivo
