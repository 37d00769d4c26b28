#include "tests/mvc_clips/SubsetSpsWriter.h"

#include "tests/mvc_clips/BitWriter.h"
#include "tests/mvc_clips/RbspReader.h"
#include "tests/mvc_clips/SequenceParameterSet.h"

namespace qivo::mvc {

namespace {

void CopyBits(RbspReader& from, std::size_t end, BitWriter& to) {
    while (from.Position() < end) to.Flag(from.Flag());
}

}  // namespace

std::optional<NalUnit> SubsetSpsWriter::Rewrite(const NalUnit& spsUnit) {
    return Rewrite(spsUnit, MvcSequenceExtension::TwoIndependentViews(0));
}

std::optional<NalUnit> SubsetSpsWriter::Rewrite(const NalUnit& spsUnit, MvcSequenceExtension views) {
    if (spsUnit.Type() != NalUnit::kSps) return std::nullopt;
    const Bytes rbsp = spsUnit.Rbsp();
    RbspReader reader(rbsp);
    auto sps = SequenceParameterSet::Read(reader);
    if (!sps || sps->dataEnd != reader.StopBitPosition()) return std::nullopt;

    BitWriter w;
    w.U(8, kStereoHigh);
    w.U(8, sps->constraintFlags);
    w.U(8, sps->levelIdc);
    w.Ue(sps->id);
    reader.Seek(sps->highFieldsBegin);
    if (SequenceParameterSet::HasHighFields(sps->profileIdc)) {
        CopyBits(reader, sps->highFieldsEnd, w);
    } else {
        // The profile has these fields; a Baseline or Main encode implies their values.
        w.Ue(1);        // chroma_format_idc 4:2:0
        w.Ue(0);        // bit_depth_luma_minus8
        w.Ue(0);        // bit_depth_chroma_minus8
        w.Flag(false);  // qpprime_y_zero_transform_bypass_flag
        w.Flag(false);  // seq_scaling_matrix_present_flag
    }
    CopyBits(reader, sps->dataEnd, w);
    w.Flag(true);  // bit_equal_to_one
    // The level stays the one x264 chose for a single view: nothing here sizes buffers by it.
    for (MvcSequenceExtension::Level& level : views.levels)
        if (level.levelIdc == 0) level.levelIdc = sps->levelIdc;
    views.Write(w);
    w.Flag(false);  // mvc_vui_parameters_present_flag
    w.Flag(false);  // additional_extension2_flag
    w.TrailingBits();
    return NalUnit::FromRbsp(spsUnit.RefIdc(), NalUnit::kSubsetSps, w.Data());
}

}  // namespace qivo::mvc
