/*
 * Reads H.264 sequence headers into a StreamHeader and, for multiview streams, an MvcDescription.
 * ParseSps and ParseSubsetSps both run ReadSequenceData, which reads the fields common to both,
 * sets defaults for what only the VUI states, and calls ReadVui; ParseSubsetSps then reads the
 * view extension with ReadMvcExtension. Every parser works on a local copy and writes the caller's
 * header only on success. Search walks NAL units by start code and parses only complete ones,
 * stopping once SPS, PPS and (with wantMvc) the subset SPS or its substitute stop condition have
 * all been seen.
 */
#include "AvcHeaderParser.h"

#include "BitReader.h"
#include "StartCode.h"

#include <mfxvideo.h>

#include <algorithm>
#include <numeric>

namespace mfxsw {
namespace {

// NAL unit types, compared with the low five bits of the NAL header byte.
constexpr uint8_t kNalSlice = 1, kNalIdr = 5, kNalSps = 7, kNalPps = 8, kNalAccessUnitDelimiter = 9,
                  kNalSubsetSps = 15, kNalSliceExtension = 20;
// A stream whose second view has not shown its subset SPS after this many base-view slices is
// taken to have none: the search must not read a whole plain stream into memory.
constexpr int kMaxBaseSlicesBeforeSubsetSps = 64;

// Table E-1 sample aspect ratios, aspect_ratio_idc 1..16.
constexpr uint16_t kSar[17][2] = {{0, 0},   {1, 1},   {12, 11}, {10, 11}, {16, 11}, {40, 33},
                                  {24, 11}, {20, 11}, {32, 11}, {80, 33}, {18, 11}, {15, 11},
                                  {64, 33}, {160, 99}, {4, 3},  {3, 2},   {2, 1}};

// Table A-1: MaxDpbMbs by level_idc.
uint32_t MaxDpbMbs(uint32_t level) {
    // A level not listed gets 184320 when below 52 and 696320 when above it.
    switch (level) {
        case 9: case 10: return 396;
        case 11: return 900;
        case 12: case 13: case 20: return 2376;
        case 21: return 4752;
        case 22: case 30: return 8100;
        case 31: return 18000;
        case 32: return 20480;
        case 40: case 41: return 32768;
        case 42: return 34816;
        case 50: return 110400;
        case 51: case 52: return 184320;
        default: return level > 52 ? 696320 : 184320;
    }
}

}  // namespace

// profile_idc values whose SPS carries chroma_format_idc, bit depths and scaling matrices; any
// other profile is read as 8-bit 4:2:0.
bool AvcHeaderParser::HasChromaFields(uint32_t profile) {
    switch (profile) {
        case 100: case 110: case 122: case 244: case 44: case 83: case 86:
        case 118: case 128: case 138: case 139: case 134: case 135:
            return true;
        default:
            return false;
    }
}

// False when a delta lies outside -128..127: only damage writes one, and its Exp-Golomb value
// may be as large as 2^31, too large to add to the running scale.
bool AvcHeaderParser::SkipScalingList(BitReader& bits, int size) {
    // Both start at 8; once next reaches 0 the remaining entries repeat last and no further deltas
    // are read, e.g. last 8 and delta -8 give next 0.
    int last = 8, next = 8;
    for (int j = 0; j < size; ++j) {
        if (next != 0) {
            int32_t delta = bits.Se();
            if (delta < -128 || delta > 127) return false;
            // Adding 256 keeps the sum non-negative before the modulo: last 8 and delta -20 give
            // (8 - 20 + 256) % 256 = 244.
            next = (last + delta + 256) % 256;
        }
        last = next == 0 ? last : next;
    }
    return true;
}

bool AvcHeaderParser::ReadSequenceData(BitReader& bits, StreamHeader& h) {
    uint32_t profile = bits.U(8);
    bits.U(8);  // constraint flags
    uint32_t level = bits.U(8);
    // An id above 31 is out of range and taken as damage.
    if (bits.Ue() > 31) return false;  // seq_parameter_set_id
    uint32_t chromaFormatIdc = 1, bitDepthLuma = 8, bitDepthChroma = 8;
    bool separateColourPlanes = false;
    if (HasChromaFields(profile)) {
        chromaFormatIdc = bits.Ue();
        if (chromaFormatIdc > 3) return false;
        if (chromaFormatIdc == 3) separateColourPlanes = bits.Flag();
        // Bit depths are coded minus 8, so a coded 2 means 10 bits.
        bitDepthLuma = bits.Ue() + 8;
        bitDepthChroma = bits.Ue() + 8;
        bits.Flag();  // qpprime_y_zero_transform_bypass
        if (bits.Flag()) {
            // Eight lists, or twelve for 4:4:4; the first six are 4x4 lists of 16 entries, the
            // rest 8x8 lists of 64.
            int lists = chromaFormatIdc == 3 ? 12 : 8;
            for (int i = 0; i < lists; ++i)
                if (bits.Flag() && !SkipScalingList(bits, i < 6 ? 16 : 64)) return false;
        }
    }
    bits.Ue();  // log2_max_frame_num_minus4
    uint32_t pocType = bits.Ue();
    // Type 0 carries one lsb length, type 1 two offsets and a cycle of at most 255 entries, type 2
    // nothing; any other type fails.
    if (pocType == 0) {
        bits.Ue();
    } else if (pocType == 1) {
        bits.Flag();
        bits.Se();
        bits.Se();
        uint32_t cycle = bits.Ue();
        if (cycle > 255) return false;
        for (uint32_t i = 0; i < cycle; ++i) bits.Se();
    } else if (pocType != 2) {
        return false;
    }
    uint32_t refFrames = bits.Ue();
    bits.Flag();  // gaps_in_frame_num_value_allowed
    uint32_t widthMbs = bits.Ue() + 1;
    // Map units are macroblock rows of 16 lines for frame-only streams, and pairs of rows (32
    // lines) when fields may be coded.
    uint32_t heightMapUnits = bits.Ue() + 1;
    bool frameMbsOnly = bits.Flag();
    if (!frameMbsOnly) bits.Flag();  // mb_adaptive_frame_field
    bits.Flag();                     // direct_8x8_inference
    uint32_t cropLeft = 0, cropRight = 0, cropTop = 0, cropBottom = 0;
    if (bits.Flag()) {
        cropLeft = bits.Ue();
        cropRight = bits.Ue();
        cropTop = bits.Ue();
        cropBottom = bits.Ue();
    }
    // Checked before multiplying: a count near 2^32 would wrap to a small, plausible size.
    uint32_t mapUnitHeight = frameMbsOnly ? 16 : 32;
    if (bits.Overrun() || widthMbs > kMaxPictureSide / 16 || heightMapUnits > kMaxPictureSide / mapUnitHeight ||
        refFrames > 16)
        return false;
    uint32_t width = widthMbs * 16;
    uint32_t height = heightMapUnits * mapUnitHeight;

    // Crop offsets count in chroma samples: 4:2:0 frames use 2 by 2, interlaced 4:2:0 uses 2 by 4.
    // A 1920x1088 4:2:0 frame with crop bottom 4 loses 8 lines and shows 1080.
    uint32_t cropUnitX = 1, cropUnitY = frameMbsOnly ? 1 : 2;
    if (chromaFormatIdc != 0 && !separateColourPlanes) {
        cropUnitX *= chromaFormatIdc == 3 ? 1 : 2;
        cropUnitY *= chromaFormatIdc == 1 ? 2 : 1;
    }
    // Summed in 64 bits so two large Exp-Golomb values cannot wrap; the cut must leave at least
    // one column and one line.
    uint64_t cutX = (uint64_t(cropLeft) + cropRight) * cropUnitX;
    uint64_t cutY = (uint64_t(cropTop) + cropBottom) * cropUnitY;
    if (cutX >= width || cutY >= height) return false;

    h.codedWidth = static_cast<uint16_t>(width);
    h.codedHeight = static_cast<uint16_t>(height);
    h.cropX = static_cast<uint16_t>(cropLeft * cropUnitX);
    h.cropY = static_cast<uint16_t>(cropTop * cropUnitY);
    h.cropW = static_cast<uint16_t>(width - cutX);
    h.cropH = static_cast<uint16_t>(height - cutY);
    h.fieldCoding = !frameMbsOnly;
    static constexpr uint16_t kChroma[4] = {MFX_CHROMAFORMAT_YUV400, MFX_CHROMAFORMAT_YUV420,
                                            MFX_CHROMAFORMAT_YUV422, MFX_CHROMAFORMAT_YUV444};
    // chromaFormatIdc is at most 3 here, checked when read or left at 1.
    h.chromaFormat = kChroma[chromaFormatIdc];
    h.bitDepth = static_cast<uint16_t>(std::max(bitDepthLuma, bitDepthChroma));
    h.profile = static_cast<uint16_t>(profile);
    h.level = static_cast<uint16_t>(level);
    h.referenceFrames = static_cast<uint16_t>(refFrames);
    // Frame rate, aspect ratio and signal stay zero unless the VUI states them.
    h.frameRateN = h.frameRateD = 0;
    h.aspectW = h.aspectH = 0;
    h.signal = VideoSignal{};
    // height / 16 counts macroblock rows of the whole frame. Level 40 at 1920x1088 gives 120 * 68
    // = 8160 macroblocks and 32768 / 8160 = 4 frames of reorder depth, clamped to 1..16.
    uint32_t frameMbs = widthMbs * (height / 16);
    h.unstatedReorderDepth =
        static_cast<uint16_t>(std::min<uint32_t>(16, std::max<uint32_t>(1, MaxDpbMbs(level) / frameMbs)));
    // Overrun from the VUI is only seen here, since ReadVui reports nothing itself.
    if (bits.Flag()) ReadVui(bits, h);
    return !bits.Overrun();
}

void AvcHeaderParser::SkipHrd(BitReader& bits) {
    // Reads cpb_cnt_minus1, the two scale fields, each CPB's rate, size and flag, then the four
    // 5-bit length fields as one 20-bit read.
    uint32_t count = bits.Ue() + 1;
    bits.U(4);
    bits.U(4);
    // Stopping at 32 keeps a damaged count from reading far past the header.
    for (uint32_t i = 0; i < count && i < 32; ++i) {
        bits.Ue();
        bits.Ue();
        bits.Flag();
    }
    bits.U(20);
}

void AvcHeaderParser::ReadVui(BitReader& bits, StreamHeader& h) {
    if (bits.Flag()) {
        uint32_t idc = bits.U(8);
        // 255 carries the ratio explicitly; 17..254 leave the aspect at zero.
        if (idc == 255) {
            h.aspectW = static_cast<uint16_t>(bits.U(16));
            h.aspectH = static_cast<uint16_t>(bits.U(16));
        } else if (idc < 17) {
            h.aspectW = kSar[idc][0];
            h.aspectH = kSar[idc][1];
        }
    }
    if (bits.Flag()) bits.Flag();  // overscan
    if (bits.Flag()) {             // video signal type
        h.signal.videoFormat = static_cast<uint16_t>(bits.U(3));
        h.signal.fullRange = bits.Flag();
        h.signal.colourDescription = bits.Flag();
        if (h.signal.colourDescription) {
            h.signal.primaries = static_cast<uint16_t>(bits.U(8));
            h.signal.transfer = static_cast<uint16_t>(bits.U(8));
            h.signal.matrix = static_cast<uint16_t>(bits.U(8));
        }
    }
    if (bits.Flag()) {  // chroma location
        bits.Ue();
        bits.Ue();
    }
    // The third field is fixed_frame_rate_flag, read and ignored.
    if (bits.Flag()) {  // timing
        uint32_t unitsInTick = bits.U(32);
        uint32_t timeScale = bits.U(32);
        bits.Flag();
        if (unitsInTick != 0 && timeScale != 0) {
            // A frame lasts two ticks.
            uint64_t n = timeScale, d = uint64_t(unitsInTick) * 2;
            uint64_t g = std::gcd(n, d);
            n /= g;
            d /= g;
            // The doubled tick may need 33 bits; a ratio that still does not fit 32 bits after
            // reduction is dropped, leaving 0/0.
            if (n <= UINT32_MAX && d <= UINT32_MAX) {
                h.frameRateN = static_cast<uint32_t>(n);
                h.frameRateD = static_cast<uint32_t>(d);
            }
        }
    }
    bool nalHrd = bits.Flag();
    if (nalHrd) SkipHrd(bits);
    bool vclHrd = bits.Flag();
    if (vclHrd) SkipHrd(bits);
    // low_delay_hrd_flag is present only when an HRD was.
    if (nalHrd || vclHrd) bits.Flag();  // low_delay_hrd
    bits.Flag();                        // pic_struct_present
    if (bits.Flag()) {                  // bitstream restriction
        bits.Flag();
        bits.Ue();
        bits.Ue();
        bits.Ue();
        bits.Ue();
        bits.Ue();  // max_num_reorder_frames
        uint32_t maxDecFrameBuffering = bits.Ue();
        // A bitstream restriction states the reorder depth, so the level-derived estimate is
        // cleared, and max_dec_frame_buffering replaces the SPS reference count when at most 16
        // and read whole.
        h.unstatedReorderDepth = 0;
        if (!bits.Overrun() && maxDecFrameBuffering <= 16)
            h.referenceFrames = static_cast<uint16_t>(maxDecFrameBuffering);
    }
}

bool AvcHeaderParser::ReadMvcExtension(BitReader& bits, MvcDescription& mvc) {
    // Over 1024 views is taken as damage and refused before allocating.
    uint32_t numViews = bits.Ue() + 1;
    if (numViews > 1024) return false;
    mvc.views.assign(numViews, MvcView{});
    for (auto& v : mvc.views) v.viewId = static_cast<uint16_t>(bits.Ue());
    auto readRefs = [&bits](std::vector<uint16_t>& refs) {
        uint32_t n = bits.Ue();
        // More than 15 references in one list fails the whole extension.
        if (n > 15) return false;
        refs.resize(n);
        for (auto& r : refs) r = static_cast<uint16_t>(bits.Ue());
        return true;
    };
    // References are read from view index 1 on: the base view has none.
    for (uint32_t i = 1; i < numViews; ++i)
        if (!readRefs(mvc.views[i].anchorL0) || !readRefs(mvc.views[i].anchorL1)) return false;
    for (uint32_t i = 1; i < numViews; ++i)
        if (!readRefs(mvc.views[i].nonAnchorL0) || !readRefs(mvc.views[i].nonAnchorL1))
            return false;
    // Every operation point names a subset of the views; a stream claiming more is damaged,
    // and must not make the description grow without bound.
    constexpr size_t kMaxOperationPoints = 1024;
    uint32_t levels = bits.Ue() + 1;
    // At most 64 levels; each keeps its level_idc for all its operation points.
    if (levels > 64) return false;
    mvc.operationPoints.clear();
    for (uint32_t i = 0; i < levels; ++i) {
        uint16_t levelIdc = static_cast<uint16_t>(bits.U(8));
        uint32_t ops = bits.Ue() + 1;
        // Compared as remaining room so the sum of counts cannot overflow; the Overrun check stops
        // a truncated payload from reading zeros as counts.
        if (ops > kMaxOperationPoints - mvc.operationPoints.size() || bits.Overrun()) return false;
        for (uint32_t j = 0; j < ops; ++j) {
            MvcOperationPoint op;
            op.levelIdc = levelIdc;
            op.temporalId = static_cast<uint16_t>(bits.U(3));
            uint32_t targets = bits.Ue() + 1;
            // An operation point cannot target more views than the stream has.
            if (targets > numViews || bits.Overrun()) return false;
            op.targetViews.resize(targets);
            for (auto& t : op.targetViews) t = static_cast<uint16_t>(bits.Ue());
            op.numViews = static_cast<uint16_t>(bits.Ue() + 1);
            mvc.operationPoints.push_back(std::move(op));
        }
    }
    return !bits.Overrun();
}

bool AvcHeaderParser::ParseSps(const uint8_t* payload, size_t size, StreamHeader& header) {
    BitReader bits(payload, size, true);
    StreamHeader h;
    if (!ReadSequenceData(bits, h)) return false;
    header = h;
    return true;
}

bool AvcHeaderParser::ParseSubsetSps(const uint8_t* payload, size_t size, StreamHeader& header,
                                     MvcDescription& mvc, size_t* sequenceDataBits) {
    BitReader bits(payload, size, true);
    StreamHeader h;
    if (!ReadSequenceData(bits, h)) return false;
    const size_t sequenceEnd = bits.Position();
    // Only MVC profiles (118, 128, 134) are accepted; any other subset SPS fails.
    if (h.profile != 118 && h.profile != 128 && h.profile != 134) return false;
    if (!bits.Flag()) return false;  // bit_equal_to_one
    MvcDescription m;
    if (!ReadMvcExtension(bits, m)) return false;
    m.profile = h.profile;
    m.referenceFrames = h.referenceFrames;
    header = h;
    mvc = std::move(m);
    // The position counts bits of the unescaped payload, not of the input bytes.
    if (sequenceDataBits) *sequenceDataBits = sequenceEnd;
    return true;
}

HeaderSearch AvcHeaderParser::Search(const uint8_t* data, size_t size, bool endOfStream,
                                     bool wantMvc) {
    HeaderSearch found;
    bool haveSps = false, havePps = false, haveSubset = false, sliceSeen = false;
    // When the second view is given as a stream of its own, its subset SPS follows the base
    // view's first access unit: the search for it goes on past the base view's slices, up to the
    // second view's first slice or the base view's next access unit.
    int baseSlices = 0;
    // pos is the first byte of a 00 00 01 start code; the NAL header byte follows it.
    size_t pos = FindStartCode(data, size, 0);
    while (pos != kNoStartCode) {
        size_t payload = pos + 3;
        size_t next = FindStartCode(data, size, payload);
        // Without a following start code the unit may still grow, so it is parsed only at the end
        // of the stream.
        if (next == kNoStartCode && !endOfStream) {
            // This NAL unit may not be complete; if it is the SPS, the header starts here.
            if (!haveSps && payload < size && (data[payload] & 0x1F) == kNalSps) {
                // The zero before the start code is included so a four-byte start code is kept
                // whole.
                found.headerOffset = (pos > 0 && data[pos - 1] == 0) ? pos - 1 : pos;
                found.headerStartKnown = true;
            }
            break;
        }
        size_t end = next == kNoStartCode ? size : next;
        // Trailing zeros belong to the next start code (zero_byte), not to this NAL unit.
        while (end > payload && data[end - 1] == 0) --end;
        if (payload < end) {
            uint8_t type = data[payload] & 0x1F;
            const uint8_t* body = data + payload + 1;
            size_t bodySize = end - payload - 1;
            // Until an SPS parses, every other unit, PPS included, is passed over.
            if (!haveSps) {
                if (type == kNalSps && ParseSps(body, bodySize, found.header)) {
                    haveSps = true;
                    found.headerOffset = (pos > 0 && data[pos - 1] == 0) ? pos - 1 : pos;
                    found.headerStartKnown = true;
                }
            } else if (type == kNalPps) {
                havePps = true;
            } else if (type == kNalSubsetSps && !haveSubset) {
                StreamHeader subsetHeader;
                // haveSubset takes the parse result, so a damaged subset SPS lets a later one be
                // tried.
                haveSubset = ParseSubsetSps(body, bodySize, subsetHeader, found.mvc);
            } else if (type == kNalSliceExtension) {
                sliceSeen = true;
            } else if (type == kNalSlice || type == kNalIdr) {
                // Without wantMvc the first base slice ends the search; with it, base slices are
                // counted up to the limit.
                if (!wantMvc || ++baseSlices >= kMaxBaseSlicesBeforeSubsetSps) sliceSeen = true;
            } else if (baseSlices > 0 && (type == kNalAccessUnitDelimiter || type == kNalSps)) {
                sliceSeen = true;
            }
        }
        if (haveSps && havePps && (!wantMvc || haveSubset || sliceSeen)) break;
        pos = next;
    }
    found.hasMvc = haveSubset;
    // At the end of the stream a missing subset SPS no longer holds the result back; the stream is
    // taken as single-view.
    if (haveSps && havePps && (!wantMvc || haveSubset || sliceSeen || endOfStream)) {
        found.result = HeaderSearch::Result::kFound;
    } else {
        // kNeedMore once an SPS is parsed or its start seen in an incomplete unit, so the caller
        // keeps the data from that offset.
        found.result = haveSps || found.headerStartKnown ? HeaderSearch::Result::kNeedMore
                                                         : HeaderSearch::Result::kNotFound;
    }
    return found;
}

}  // namespace mfxsw
