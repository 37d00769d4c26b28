/*
 * Rewrites a two-view stream unit by unit into a stream that a plain decoder reads as the
 * dependent view. The id of each subset SPS is recorded as it passes, and only PPS units that
 * refer to a recorded id are kept. A subset SPS must therefore come before the PPS that uses it,
 * or that PPS is dropped.
 */
#include "tests/mvc_clips/DependentViewExtractor.h"

#include <set>

#include "tests/mvc_clips/BitWriter.h"
#include "tests/mvc_clips/MvcNalHeader.h"
#include "tests/mvc_clips/NalUnit.h"
#include "tests/mvc_clips/PictureParameterSet.h"
#include "tests/mvc_clips/RbspReader.h"
#include "tests/mvc_clips/SequenceParameterSet.h"

namespace qivo::mvc {

namespace {
// The profile_idc written in place of the subset SPS's own.
constexpr std::uint32_t kHigh = 100;
}

Bytes DependentViewExtractor::Extract(const Bytes& stream) {
    Bytes out;
    std::set<std::uint32_t> subsetIds;
    for (const NalUnit& unit : NalUnit::Split(stream)) {
        const Bytes rbsp = unit.Rbsp();
        switch (unit.Type()) {
        case NalUnit::kSubsetSps: {
            RbspReader r(rbsp);
            auto sps = SequenceParameterSet::Read(r);
            if (!sps) return {};
            BitWriter w;
            w.U(8, kHigh);
            // Copies the sequence data after the profile byte bit by bit up to dataEnd. This drops
            // bit_equal_to_one and the view extension, and new trailing bits close the unit.
            r.Seek(8);
            while (r.Position() < sps->dataEnd) w.Flag(r.Flag());
            w.TrailingBits();
            NalUnit::FromRbsp(unit.RefIdc(), NalUnit::kSps, w.Data()).AppendTo(out);
            subsetIds.insert(sps->id);
            break;
        }
        case NalUnit::kPps: {
            auto pps = PictureParameterSet::Parse(rbsp);
            if (pps && subsetIds.count(pps->spsId)) unit.AppendTo(out);
            break;
        }
        case NalUnit::kSliceExtension: {
            RbspReader r(rbsp);
            auto header = MvcNalHeader::Read(r);
            // An unreadable unit empties the whole result, including what was already written.
            if (!header) return {};
            // The slice body follows the kSize-byte MVC header unchanged.
            Bytes slice(rbsp.begin() + MvcNalHeader::kSize, rbsp.end());
            int type = header->nonIdr ? NalUnit::kSlice : NalUnit::kIdrSlice;
            NalUnit::FromRbsp(unit.RefIdc(), type, slice).AppendTo(out);
            break;
        }
        default:
            break;
        }
    }
    return out;
}

}  // namespace qivo::mvc
