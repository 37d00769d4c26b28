/*
 * Finds a JPEG start-of-image in a buffer and walks its marker segments by their lengths until a
 * start-of-frame segment, from which ReadFrameHeader fills the StreamHeader. A JFIF APP0 segment
 * seen earlier supplies the pixel aspect ratio. Search returns kNeedMore with the start-of-image
 * offset when a segment runs past the buffer, and moves on to the next start-of-image when the
 * markers are broken.
 */
#include "JpegHeaderParser.h"

#include <mfxvideo.h>
#include <mfxjpeg.h>

namespace mfxsw {
namespace {

// Sampling that none of the named chroma formats describes (the SDK's value 6).
constexpr uint16_t kChromaJpegSampling = 6;
constexpr uint8_t kSoi = 0xD8, kEoi = 0xD9, kApp0 = 0xE0, kSos = 0xDA;

uint16_t Be16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

}  // namespace

bool JpegHeaderParser::ReadFrameHeader(const uint8_t* p, size_t n, uint8_t marker,
                                       StreamHeader& h) {
    // Frame header layout: precision, 16-bit height, 16-bit width, component count, then three
    // bytes per component (id, sampling factors, table).
    if (n < 6) return false;
    uint32_t precision = p[0];
    uint32_t height = Be16(p + 1);
    uint32_t width = Be16(p + 3);
    uint32_t components = p[5];
    if (n < 6 + 3 * components || width == 0 || height == 0) return false;
    if (width > kMaxPictureSide || height > kMaxPictureSide) return false;
    // Sizes are rounded up to 16 and the picture is kept by cropping: 1920x1080 is coded 1920x1088
    // with a 1920x1080 crop.
    h.codedWidth = static_cast<uint16_t>((width + 15) & ~15u);
    h.codedHeight = static_cast<uint16_t>((height + 15) & ~15u);
    h.cropX = h.cropY = 0;
    h.cropW = static_cast<uint16_t>(width);
    h.cropH = static_cast<uint16_t>(height);
    h.fieldCoding = false;
    h.bitDepth = static_cast<uint16_t>(precision);
    // Only the SOF0 process is reported as the baseline profile.
    h.profile = marker == 0xC0 ? MFX_PROFILE_JPEG_BASELINE : 0;
    h.level = 0;
    h.referenceFrames = 0;
    // JFIF samples use the whole 0..255 range.
    h.signal = VideoSignal{};
    h.signal.fullRange = true;
    h.jpegColorFormat = components == 3 ? MFX_JPEG_COLORFORMAT_YCbCr : MFX_JPEG_COLORFORMAT_UNKNOWN;
    // Kept when the sampling matches no named format, e.g. two or four components, or chroma
    // components with unequal factors.
    h.chromaFormat = kChromaJpegSampling;
    if (components == 1) {
        h.chromaFormat = MFX_CHROMAFORMAT_YUV400;
    } else if (components == 3) {
        // The subsampling is the ratio of luma to chroma sampling factors; encoders write
        // 4:2:2 both as 2x1/1x1/1x1 and as 2x2/1x2/1x2.
        const uint8_t* c = p + 6;
        // Each factor byte holds horizontal sampling in its high nibble and vertical in its low
        // one; c[1], c[4] and c[7] belong to the first three components.
        uint32_t lumaH = c[1] >> 4, lumaV = c[1] & 15, chromaH = c[4] >> 4, chromaV = c[4] & 15;
        // Both chroma components must match, be nonzero and divide the luma factors. Example:
        // 2x2/1x1/1x1 gives ratios 2 and 2, so 4:2:0; 2x2/1x2/1x2 gives 2 and 1, so 4:2:2.
        if (c[4] == c[7] && chromaH && chromaV && lumaH % chromaH == 0 && lumaV % chromaV == 0) {
            uint32_t ratioH = lumaH / chromaH, ratioV = lumaV / chromaV;
            if (ratioH == 2 && ratioV == 2) h.chromaFormat = MFX_CHROMAFORMAT_YUV420;
            else if (ratioH == 2 && ratioV == 1) h.chromaFormat = MFX_CHROMAFORMAT_YUV422H;
            else if (ratioH == 1 && ratioV == 2) h.chromaFormat = MFX_CHROMAFORMAT_YUV422V;
            else if (ratioH == 1 && ratioV == 1) h.chromaFormat = MFX_CHROMAFORMAT_YUV444;
            else if (ratioH == 4 && ratioV == 1) h.chromaFormat = MFX_CHROMAFORMAT_YUV411;
        }
    }
    // Only the baseline and extended sequential processes give 8-bit pictures libavcodec
    // can hand over as planes; progressive and lossless pictures are refused later.
    if (marker != 0xC0 && marker != 0xC1) h.bitDepth = 0;
    return true;
}

HeaderSearch JpegHeaderParser::Search(const uint8_t* data, size_t size, bool endOfStream) {
    (void)endOfStream;  // a frame header is complete once its segment length is in the buffer
    HeaderSearch found;
    for (size_t soi = 0; soi + 1 < size; ++soi) {
        if (data[soi] != 0xFF || data[soi + 1] != kSoi) continue;
        found.headerOffset = soi;
        found.headerStartKnown = true;
        // Set as soon as a start-of-image is seen, so any early return keeps its offset.
        found.result = HeaderSearch::Result::kNeedMore;
        size_t pos = soi + 2;
        bool broken = false;
        bool squarePixels = true;
        uint16_t densityX = 0, densityY = 0;
        for (;;) {
            // A run of 0xFF fill bytes is skipped up to its last 0xFF, which is then read as the
            // marker's.
            while (pos < size && data[pos] == 0xFF && pos + 1 < size && data[pos + 1] == 0xFF)
                ++pos;  // fill bytes
            // The marker and its two length bytes must all be in the buffer.
            if (pos + 4 > size) return found;
            if (data[pos] != 0xFF) {
                broken = true;
                break;
            }
            uint8_t marker = data[pos + 1];
            // A picture reaching its scan, its end or another start without a frame header has
            // none to report.
            if (marker == kEoi || marker == kSoi || marker == kSos) {
                broken = true;  // no frame header before the scan
                break;
            }
            size_t length = Be16(data + pos + 2);
            if (length < 2) {
                broken = true;
                break;
            }
            // The length counts its own two bytes, so the segment ends at pos + 2 + length.
            if (pos + 2 + length > size) return found;
            const uint8_t* segment = data + pos + 4;
            size_t segmentSize = length - 2;
            // JFIF APP0: identifier and terminator in bytes 0-4, units in byte 7, densities in
            // bytes 8-11.
            if (marker == kApp0 && segmentSize >= 12 && segment[0] == 'J' && segment[1] == 'F' &&
                segment[2] == 'I' && segment[3] == 'F' && segment[4] == 0) {
                // Units 0 gives only the pixel aspect ratio.
                if (segment[7] == 0) {
                    densityX = Be16(segment + 8);
                    densityY = Be16(segment + 10);
                    squarePixels = false;
                }
            }
            // Start-of-frame markers are 0xC0 to 0xCF except 0xC4, 0xC8 and 0xCC, which share that
            // range.
            bool frameHeader = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 &&
                               marker != 0xC8 && marker != 0xCC;
            if (frameHeader) {
                if (!ReadFrameHeader(segment, segmentSize, marker, found.header)) {
                    broken = true;
                    break;
                }
                // Densities give the aspect only for units 0 and when both are nonzero; any other
                // case reports 1:1.
                if (!squarePixels && densityX && densityY) {
                    found.header.aspectW = densityX;
                    found.header.aspectH = densityY;
                } else {
                    found.header.aspectW = found.header.aspectH = 1;
                }
                found.result = HeaderSearch::Result::kFound;
                return found;
            }
            pos += 2 + length;
        }
        if (broken) {
            // The search resumes after this start-of-image with a cleared result, so a broken
            // picture's offset is not reported.
            found = HeaderSearch{};
            continue;
        }
    }
    return found;
}

}  // namespace mfxsw
