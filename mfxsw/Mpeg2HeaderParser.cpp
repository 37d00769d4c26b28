/*
 * Finds the first sequence header start code in a buffer of MPEG-1 or MPEG-2 video and fills a
 * StreamHeader from it and from the units that follow it. Search walks the buffer unit by unit,
 * starting at that header. ReadSequenceHeader decodes the header's fixed fields and sets MPEG-1
 * defaults, which a later sequence extension or sequence display extension can override. The walk
 * stops at the first unit that is neither of these. Only then are the size extension bits
 * combined, the coded size rounded and the sample aspect worked out. Until a unit's end is seen,
 * and before the end of the stream, the answer is kNeedMore, so the caller must try again with
 * more bytes.
 */
#include "Mpeg2HeaderParser.h"

#include "BitReader.h"
#include "StartCode.h"

#include <mfxvideo.h>

#include <numeric>

namespace mfxsw {
namespace {

// Values of the type byte that follows the 00 00 01 prefix of a unit.
constexpr uint8_t kSequenceHeader = 0xB3, kExtension = 0xB5, kSequenceEnd = 0xB7;

// Indexed by the header's 4-bit rate code as numerator and denominator. Row 0 only fills the
// index, so code 4 gives 30000/1001.
constexpr uint32_t kFrameRates[9][2] = {{0, 0},       {24000, 1001}, {24, 1},
                                        {25, 1},      {30000, 1001}, {30, 1},
                                        {50, 1},      {60000, 1001}, {60, 1}};

// Display aspect ratios of aspect_ratio_information 2..4 (1 is square samples).
constexpr uint32_t kDisplayAspect[5][2] = {{0, 0}, {1, 1}, {4, 3}, {16, 9}, {221, 100}};

// profile_and_level_indication with its escape bit set names profiles outside the
// hierarchy; of those, only the 4:2:2 profile's two levels are decoded here.
constexpr uint32_t kEscape = 0x80, k422HighLevel = 0x82, k422MainLevel = 0x85;

// Divides both numbers by their gcd, so 48/2 becomes 24/1. gcd(0, 0) is 0, and the g > 1 test
// leaves such pairs as they are.
void Reduce(uint64_t& a, uint64_t& b) {
    uint64_t g = std::gcd(a, b);
    if (g > 1) {
        a /= g;
        b /= g;
    }
}

}  // namespace

// Reads the 12-bit width and height and the 4-bit aspect and rate codes from the body after the
// start code. It fails when the body is too short or either side is zero.
bool Mpeg2HeaderParser::ReadSequenceHeader(const uint8_t* p, size_t n, StreamHeader& h,
                                           uint32_t& aspectCode, uint32_t& rateCode) {
    BitReader bits(p, n, false);
    uint32_t width = bits.U(12);
    uint32_t height = bits.U(12);
    aspectCode = bits.U(4);
    rateCode = bits.U(4);
    if (bits.Overrun() || width == 0 || height == 0) return false;
    // Rounds up to whole 16-pixel macroblocks, so 1080 becomes 1088. Search rounds again once the
    // size extension is known.
    h.codedWidth = static_cast<uint16_t>((width + 15) & ~15u);
    h.codedHeight = static_cast<uint16_t>((height + 15) & ~15u);
    h.cropX = h.cropY = 0;
    h.cropW = static_cast<uint16_t>(width);
    h.cropH = static_cast<uint16_t>(height);
    h.chromaFormat = MFX_CHROMAFORMAT_YUV420;
    h.bitDepth = 8;
    h.fieldCoding = false;  // MPEG-1 has only progressive pictures
    // Rate codes outside 1..8 leave the frame rate fields as they were.
    if (rateCode >= 1 && rateCode <= 8) {
        h.frameRateN = kFrameRates[rateCode][0];
        h.frameRateD = kFrameRates[rateCode][1];
    }
    h.referenceFrames = 2;
    return true;
}

// Without the escape bit, bits 6..4 hold the profile and bits 3..0 the level. The profile is kept
// in its stream position, so 0x48 gives profile 0x40 and level 8.
void Mpeg2HeaderParser::ReadProfileAndLevel(uint32_t indication, StreamHeader& h) {
    if (!(indication & kEscape)) {
        h.profile = static_cast<uint16_t>(((indication >> 4) & 7) << 4);
        h.level = static_cast<uint16_t>(indication & 0xF);
        return;
    }
    // The SDK has no code for the 4:2:2 profile: it is left unstated, its level is given.
    h.profile = 0;
    // Escaped values other than the two 4:2:2 levels leave the level at 0.
    h.level = indication == k422HighLevel   ? MFX_LEVEL_MPEG2_HIGH
              : indication == k422MainLevel ? MFX_LEVEL_MPEG2_MAIN
                                            : 0;
}

HeaderSearch Mpeg2HeaderParser::Search(const uint8_t* data, size_t size, bool endOfStream) {
    HeaderSearch found;
    size_t pos = FindStartCode(data, size, 0);
    // Skips start codes whose type is not a sequence header, including one whose type byte would
    // lie past the buffer.
    while (pos != kNoStartCode && (pos + 3 >= size || data[pos + 3] != kSequenceHeader))
        pos = FindStartCode(data, size, pos + 3);
    if (pos == kNoStartCode) return found;
    found.headerOffset = pos;
    found.headerStartKnown = true;
    // The header's position is known from here on, even if parsing later waits for more data.
    found.result = HeaderSearch::Result::kNeedMore;

    StreamHeader& h = found.header;
    uint32_t aspectCode = 0, rateCode = 0;
    bool mpeg2 = false;
    uint32_t displayW = 0, displayH = 0;
    uint32_t sizeExtW = 0, sizeExtH = 0;
    size_t unit = pos;
    bool parsedSequence = false;
    for (;;) {
        // Starts searching past the 3-byte prefix and the type byte, so the current unit's own
        // start code is not found again.
        size_t next = FindStartCode(data, size, unit + 4);
        // A unit's end is only known once the next start code is seen, unless the stream has
        // ended.
        if (next == kNoStartCode && !endOfStream) return found;
        size_t end = next == kNoStartCode ? size : next;
        const uint8_t* body = data + unit + 4;
        // A body cut off before any payload byte gets size 0, and the BitReader then reports an
        // overrun.
        size_t bodySize = end > unit + 4 ? end - unit - 4 : 0;
        // A type byte beyond the buffer reads as 0, which matches no type tested below.
        uint8_t code = unit + 3 < size ? data[unit + 3] : 0;
        if (!parsedSequence) {
            // The first pass is always the sequence header found above. A bad header clears
            // headerStartKnown so the caller does not resume from it.
            if (!ReadSequenceHeader(body, bodySize, h, aspectCode, rateCode)) {
                found.result = HeaderSearch::Result::kNotFound;
                found.headerStartKnown = false;
                return found;
            }
            parsedSequence = true;
        } else if (code == kExtension && bodySize > 0) {
            BitReader bits(body, bodySize, false);
            uint32_t id = bits.U(4);
            if (id == 1) {  // sequence extension
                mpeg2 = true;
                uint32_t profileLevel = bits.U(8);
                bool progressive = bits.Flag();
                uint32_t chroma = bits.U(2);
                sizeExtW = bits.U(2);
                sizeExtH = bits.U(2);
                // Fields read and thrown away so that the frame rate extension bits that follow
                // are read at the right offset.
                bits.U(12);
                bits.U(1);
                bits.U(8);
                bits.U(1);
                uint32_t rateExtN = bits.U(2);
                uint32_t rateExtD = bits.U(5);
                ReadProfileAndLevel(profileLevel, h);
                h.fieldCoding = !progressive;
                h.chromaFormat = chroma == 2   ? MFX_CHROMAFORMAT_YUV422
                                 : chroma == 3 ? MFX_CHROMAFORMAT_YUV444
                                               : MFX_CHROMAFORMAT_YUV420;
                // A zero numerator means the rate code was not valid, so there is nothing to
                // scale. Otherwise the rate is multiplied by (n+1)/(d+1): 30000/1001 with n=1 and
                // d=0 gives 60000/1001.
                if (h.frameRateN != 0) {
                    uint64_t n = uint64_t(h.frameRateN) * (rateExtN + 1);
                    uint64_t d = uint64_t(h.frameRateD) * (rateExtD + 1);
                    Reduce(n, d);
                    h.frameRateN = static_cast<uint32_t>(n);
                    h.frameRateD = static_cast<uint32_t>(d);
                }
            } else if (id == 2) {  // sequence display extension
                h.signal.videoFormat = static_cast<uint16_t>(bits.U(3));
                h.signal.colourDescription = bits.Flag();
                if (h.signal.colourDescription) {
                    h.signal.primaries = static_cast<uint16_t>(bits.U(8));
                    h.signal.transfer = static_cast<uint16_t>(bits.U(8));
                    h.signal.matrix = static_cast<uint16_t>(bits.U(8));
                }
                displayW = bits.U(14);
                bits.U(1);
                displayH = bits.U(14);
                // A truncated display extension discards everything it gave, so no display size or
                // colour values are only partly set.
                if (bits.Overrun()) {
                    displayW = displayH = 0;
                    h.signal = VideoSignal{};
                }
            }
        } else if (code != kExtension) {
            break;  // GOP, picture, user data or sequence end: the header is complete
        }
        // At the end of the stream the last unit, whose end is the buffer's end, ends the walk.
        if (next == kNoStartCode || code == kSequenceEnd) break;
        unit = next;
    }

    // The size extension supplies bits 12 and 13: width 1920 with an extension of 1 gives 6016.
    uint32_t width = h.cropW | (sizeExtW << 12);
    uint32_t height = h.cropH | (sizeExtH << 12);
    // Rejected even though headerStartKnown stays set.
    if (width > kMaxPictureSide || height > kMaxPictureSide) {
        found.result = HeaderSearch::Result::kNotFound;
        return found;
    }
    h.cropW = static_cast<uint16_t>(width);
    h.cropH = static_cast<uint16_t>(height);
    h.codedWidth = static_cast<uint16_t>((width + 15) & ~15u);
    // Interlaced pictures round the height to 32 lines, so both fields hold whole macroblocks: 720
    // gives 736, where progressive gives 720.
    h.codedHeight = static_cast<uint16_t>((height + (h.fieldCoding ? 31 : 15)) &
                                          ~(h.fieldCoding ? 31u : 15u));
    // Code 1 means square samples in both MPEG-1 and MPEG-2.
    if (aspectCode == 1) {
        h.aspectW = h.aspectH = 1;
    } else if (mpeg2 && aspectCode >= 2 && aspectCode <= 4) {
        // The stream gives the display aspect; the SDK reports the sample aspect.
        uint64_t dispW = displayW ? displayW : width;
        uint64_t dispH = displayH ? displayH : height;
        // SAR = DAR × height / width. For 16:9 at 1440x1080: 16·1080 = 17280 and 9·1440 = 12960,
        // which reduce to 4:3.
        uint64_t sarW = kDisplayAspect[aspectCode][0] * dispH;
        uint64_t sarH = kDisplayAspect[aspectCode][1] * dispW;
        Reduce(sarW, sarH);
        // A ratio too large for 16 bits leaves the aspect fields untouched.
        if (sarW <= UINT16_MAX && sarH <= UINT16_MAX) {
            h.aspectW = static_cast<uint16_t>(sarW);
            h.aspectH = static_cast<uint16_t>(sarH);
        }
    }
    // With no sequence extension the stream is MPEG-1, so any profile and level are cleared.
    if (!mpeg2) {
        h.profile = h.level = 0;
    }
    found.result = HeaderSearch::Result::kFound;
    return found;
}

}  // namespace mfxsw
