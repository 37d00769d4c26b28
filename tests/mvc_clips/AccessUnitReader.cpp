/*
 * Splits a plain H.264 stream into NAL units and regroups them into one AccessUnit per picture.
 * Parameter sets and SEI gather in the pending unit and go with the next picture's slices. A slice
 * with first_mb_in_slice 0, or an SPS, PPS, SEI or delimiter, closes the picture before it. On
 * closing, the picture takes its primary_pic_type from the slice types seen and its picture order
 * count from PocCounter, which is fed pictures in stream order. Unsupported or malformed input
 * stops reading, with a message in error.
 */
#include "tests/mvc_clips/AccessUnitReader.h"

#include "tests/mvc_clips/ParameterSets.h"
#include "tests/mvc_clips/PocCounter.h"

namespace qivo::mvc {

namespace {
constexpr std::uint32_t kP = 0, kB = 1, kSP = 3, kSI = 4;
}  // namespace

std::uint32_t AccessUnitReader::PrimaryPicType(bool p, bool b, bool switching) {
    if (switching) return 7;  // every slice type
    if (b) return 2;          // I, P, B
    return p ? 1 : 0;         // I, P / I only
}

bool AccessUnitReader::Read(const Bytes& stream, std::vector<AccessUnit>* units, std::string* error) {
    // Units from an earlier call are dropped first; on failure the units already closed stay in
    // the vector.
    units->clear();
    ParameterSets sets;
    PocCounter poc;
    AccessUnit current;
    bool p = false, b = false, switching = false;

    auto finish = [&]() -> bool {
        // With no slices yet there is no picture to close, so pending parameter sets and SEI stay
        // where they are.
        if (current.slices.empty()) return true;
        current.primaryPicType = PrimaryPicType(p, b, switching);
        auto count = poc.Next(current.activeSps, current.header, current.idr, current.refIdc != 0);
        if (!count) {
            *error = "picture order count type 1 is not supported";
            return false;
        }
        current.poc = *count;
        units->push_back(std::move(current));
        current = AccessUnit();
        p = b = switching = false;
        return true;
    };

    for (NalUnit& unit : NalUnit::Split(stream)) {
        const int type = unit.Type();
        // Tests the top bit of the NAL header byte, forbidden_zero_bit.
        if (unit.Escaped()[0] & 0x80) {
            *error = "a NAL unit has its forbidden bit set";
            return false;
        }
        switch (type) {
        case NalUnit::kSlice:
        case NalUnit::kIdrSlice: {
            const bool idr = type == NalUnit::kIdrSlice;
            auto header = SliceHeader::Parse(unit.Rbsp(), idr, sets);
            if (!header) {
                *error = "a slice header is truncated or refers to an unknown parameter set";
                return false;
            }
            if (header->fieldPic) {
                *error = "field pictures are not supported";
                return false;
            }
            // A slice starting at macroblock 0 begins a new picture, so the previous one is closed
            // before this slice is added.
            if (header->firstMbInSlice == 0 && !finish()) return false;
            if (current.slices.empty()) {
                current.header = *header;
                current.activeSps = *sets.SpsOfPps(header->ppsId);
                current.idr = idr;
                current.refIdc = unit.RefIdc();
            }
            p = p || header->sliceType == kP;
            b = b || header->sliceType == kB;
            switching = switching || header->sliceType == kSP || header->sliceType == kSI;
            current.slices.push_back(std::move(unit));
            break;
        }
        case NalUnit::kSps:
        case NalUnit::kPps:
            if (!finish()) return false;
            if (!sets.Add(unit)) {
                *error = type == NalUnit::kSps ? "a sequence parameter set cannot be read"
                                               : "a picture parameter set cannot be read or refers to an unknown SPS";
                return false;
            }
            (type == NalUnit::kSps ? current.sps : current.pps).push_back(std::move(unit));
            break;
        case NalUnit::kSei:
            if (!finish()) return false;
            current.sei.push_back(std::move(unit));
            break;
        case NalUnit::kAccessUnitDelimiter:
            if (!finish()) return false;
            break;
        case NalUnit::kEndOfSequence:
        case NalUnit::kEndOfStream:
        case NalUnit::kFiller:
            // They would end the sequence between the two views, or only pad it.
            break;
        default:
            *error = "not a plain H.264 stream: NAL unit type " + std::to_string(type);
            return false;
        }
    }
    if (!finish()) return false;
    // After the last picture is closed, anything still pending had no slices to attach to.
    if (!current.sps.empty() || !current.pps.empty() || !current.sei.empty()) {
        *error = "the stream ends with parameter sets or SEI that no picture follows";
        return false;
    }
    if (units->empty()) {
        *error = "the stream holds no picture";
        return false;
    }
    return true;
}

}  // namespace qivo::mvc
