/*
 * Finds a VC-1 advanced-profile sequence header in a byte range and reads it into a StreamHeader.
 * Search walks the start codes, stops at one followed by kSequenceStart, bounds the payload by the
 * next start code, and passes it to ReadSequenceHeader, which reads the fixed fields and then the
 * optional display extension.
 */
#include "Vc1HeaderParser.h"

#include "BitReader.h"
#include "StartCode.h"

#include <mfxvideo.h>

#include <numeric>

namespace mfxsw {
namespace {

constexpr uint8_t kSequenceStart = 0x0F;

constexpr uint16_t kSar[14][2] = {{0, 0},   {1, 1},   {12, 11}, {10, 11}, {16, 11},
                                  {40, 33}, {24, 11}, {20, 11}, {32, 11}, {80, 33},
                                  {18, 11}, {15, 11}, {64, 33}, {160, 99}};
constexpr uint32_t kRateNumerator[8] = {0, 24, 25, 30, 50, 60, 48, 72};

}  // namespace

// Returns false for any profile but 3, or when the reader ran past n; size, format, profile and
// level are stored only on success.
bool Vc1HeaderParser::ReadSequenceHeader(const uint8_t* p, size_t n, StreamHeader& h) {
    BitReader bits(p, n, true);
    uint32_t profile = bits.U(2);
    if (profile != 3) return false;
    uint32_t level = bits.U(3);
    uint32_t colorDiff = bits.U(2);
    bits.U(3);  // FRMRTQ_POSTPROC
    bits.U(5);  // BITRTQ_POSTPROC
    bits.U(1);  // POSTPROCFLAG
    // Sizes are coded as half the dimension minus one: 959 gives (959 + 1) * 2 = 1920, and the
    // largest, 4095, gives 8192.
    uint32_t width = (bits.U(12) + 1) * 2;
    uint32_t height = (bits.U(12) + 1) * 2;
    bits.U(1);  // PULLDOWN
    bool interlace = bits.Flag();
    bits.U(4);  // TFCNTRFLAG, FINTERPFLAG, RESERVED, PSF
    // Reset so that an earlier header's values do not survive when this one leaves the extension,
    // or parts of it, out.
    h.aspectW = h.aspectH = 0;
    h.frameRateN = h.frameRateD = 0;
    h.signal = VideoSignal{};
    if (bits.Flag()) {  // DISPLAY_EXT
        bits.U(14);
        bits.U(14);
        if (bits.Flag()) {
            uint32_t aspect = bits.U(4);
            if (aspect == 15) {
                h.aspectW = static_cast<uint16_t>(bits.U(8));
                h.aspectH = static_cast<uint16_t>(bits.U(8));
            } else if (aspect < 14) {
                h.aspectW = kSar[aspect][0];
                h.aspectH = kSar[aspect][1];
            }
        }
        if (bits.Flag()) {  // FRAMERATE_FLAG
            if (!bits.Flag()) {
                uint32_t nr = bits.U(8);
                uint32_t dr = bits.U(4);
                // Other codes leave the rate 0/0. An entry of 24 with dr 1 gives 24000/1000,
                // reduced by the gcd to 24/1; with dr 2 it gives 24000/1001, which the gcd leaves
                // as it is.
                if (nr >= 1 && nr <= 7 && (dr == 1 || dr == 2)) {
                    uint64_t num = uint64_t(kRateNumerator[nr]) * 1000;
                    uint64_t den = dr == 1 ? 1000 : 1001;
                    uint64_t g = std::gcd(num, den);
                    h.frameRateN = static_cast<uint32_t>(num / g);
                    h.frameRateD = static_cast<uint32_t>(den / g);
                }
            } else {
                h.frameRateN = bits.U(16) + 1;
                h.frameRateD = 32;
            }
        }
        h.signal.colourDescription = bits.Flag();  // COLOR_FORMAT_FLAG
        if (h.signal.colourDescription) {
            h.signal.primaries = static_cast<uint16_t>(bits.U(8));
            h.signal.transfer = static_cast<uint16_t>(bits.U(8));
            h.signal.matrix = static_cast<uint16_t>(bits.U(8));
        }
    }
    // Checked once, after every read; by then h's aspect, rate and signal fields are already
    // written.
    if (bits.Overrun()) return false;
    h.codedWidth = static_cast<uint16_t>(width);
    h.codedHeight = static_cast<uint16_t>(height);
    h.cropX = h.cropY = 0;
    h.cropW = static_cast<uint16_t>(width);
    h.cropH = static_cast<uint16_t>(height);
    h.fieldCoding = interlace;
    // Only colorDiff 1 gives 4:2:0; every other value is taken as 4:2:2.
    h.chromaFormat = colorDiff == 1 ? MFX_CHROMAFORMAT_YUV420 : MFX_CHROMAFORMAT_YUV422;
    h.bitDepth = 8;
    h.profile = MFX_PROFILE_VC1_ADVANCED;
    h.level = static_cast<uint16_t>(level + 1);
    h.referenceFrames = 2;
    return true;
}

HeaderSearch Vc1HeaderParser::Search(const uint8_t* data, size_t size, bool endOfStream) {
    HeaderSearch found;
    size_t pos = FindStartCode(data, size, 0);
    while (pos != kNoStartCode) {
        if (pos + 3 < size && data[pos + 3] == kSequenceStart) {
            size_t next = FindStartCode(data, size, pos + 4);
            found.headerOffset = pos;
            found.headerStartKnown = true;
            // Without a later start code the header may run past the data given, so more is asked
            // for; at end of stream the header runs to size.
            if (next == kNoStartCode && !endOfStream) {
                found.result = HeaderSearch::Result::kNeedMore;
                return found;
            }
            size_t end = next == kNoStartCode ? size : next;
            if (ReadSequenceHeader(data + pos + 4, end - pos - 4, found.header)) {
                found.result = HeaderSearch::Result::kFound;
                return found;
            }
            // A header that fails to parse is skipped and the search goes on from the next start
            // code, ending with kNotFound when there is none.
            found.headerStartKnown = false;
            pos = next;
            continue;
        }
        pos = FindStartCode(data, size, pos + 3);
    }
    return found;
}

}  // namespace mfxsw
