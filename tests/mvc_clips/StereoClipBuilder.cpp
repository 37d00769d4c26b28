/*
 * Builds a two-view clip. Both encodes are read into access units and must pair picture for
 * picture and use disjoint parameter set ids. Each access unit then yields three streams:
 * combined, base view alone and dependent view alone. The right encode's SPSs become subset SPSs,
 * and its slices become slice extensions. Timing comes from the left encode.
 */
#include "tests/mvc_clips/StereoClipBuilder.h"

#include <set>

#include "tests/mvc_clips/AccessUnitReader.h"
#include "tests/mvc_clips/BitWriter.h"
#include "tests/mvc_clips/MvcSliceRewriter.h"
#include "tests/mvc_clips/PictureParameterSet.h"
#include "tests/mvc_clips/SubsetSpsWriter.h"

namespace qivo::mvc {

namespace {

// View ids given to the slice rewriters of the base and dependent views.
constexpr std::uint32_t kBaseViewId = 0;
constexpr std::uint32_t kDependentViewId = 1;

std::string Describe(const AccessUnit& u) {
    static const char* kTypes[] = {"P", "B", "I", "SP", "SI"};
    // sliceType indexes kTypes; SliceHeader::Parse reduces it to 0..4.
    return std::string(u.idr ? "IDR " : "") + kTypes[u.header.sliceType] + (u.refIdc ? " reference" : "") +
           " frame_num " + std::to_string(u.header.frameNum) + " POC " + std::to_string(u.poc);
}

void Append(Bytes& out, const std::vector<NalUnit>& units) {
    for (const NalUnit& u : units) u.AppendTo(out);
}

// Gathers SPS ids when sequence is true and PPS ids otherwise, from every access unit; units that
// fail to parse add no id.
std::set<std::uint32_t> Ids(const std::vector<AccessUnit>& units, bool sequence) {
    std::set<std::uint32_t> ids;
    for (const AccessUnit& u : units) {
        for (const NalUnit& s : sequence ? u.sps : u.pps) {
            Bytes rbsp = s.Rbsp();
            if (sequence) {
                RbspReader r(rbsp);
                if (auto sps = SequenceParameterSet::Read(r)) ids.insert(sps->id);
            } else if (auto pps = PictureParameterSet::Parse(rbsp)) {
                ids.insert(pps->id);
            }
        }
    }
    return ids;
}

bool Disjoint(const std::set<std::uint32_t>& a, const std::set<std::uint32_t>& b) {
    for (std::uint32_t id : a)
        if (b.count(id)) return false;
    return true;
}

}  // namespace

NalUnit StereoClipBuilder::Delimiter(int type, std::uint32_t primaryPicType) {
    BitWriter w;
    // primary_pic_type in three bits, then the trailing bits; nal_ref_idc 0.
    w.U(3, primaryPicType);
    w.TrailingBits();
    return NalUnit::FromRbsp(0, type, w.Data());
}

bool StereoClipBuilder::CheckPairing(const std::vector<AccessUnit>& left, const std::vector<AccessUnit>& right,
                                     std::string* error) {
    if (left.size() != right.size()) {
        *error = "the left encode has " + std::to_string(left.size()) + " pictures, the right one " +
                 std::to_string(right.size());
        return false;
    }
    for (std::size_t i = 0; i < left.size(); ++i) {
        const AccessUnit& l = left[i];
        const AccessUnit& r = right[i];
        // Checked per pair, since an access unit's active SPS may change along the stream.
        if (!l.activeSps.SamePictureSize(r.activeSps)) {
            *error = "picture " + std::to_string(i) + ": the encodes differ in picture size";
            return false;
        }
        // Only whether each picture is a reference is compared, not the nal_ref_idc values
        // themselves.
        if (l.idr != r.idr || (l.refIdc != 0) != (r.refIdc != 0) || l.header.sliceType != r.header.sliceType ||
            l.header.frameNum != r.header.frameNum || l.poc != r.poc) {
            *error = "picture " + std::to_string(i) + " in decoding order does not pair: left " + Describe(l) +
                     ", right " + Describe(r) + " (encode both with the same settings, a fixed GOP and no scene cut)";
            return false;
        }
    }
    return true;
}

bool StereoClipBuilder::CheckParameterSetIds(const std::vector<AccessUnit>& left,
                                             const std::vector<AccessUnit>& right, std::string* error) {
    // Both views' picture parameter sets share one id space in the combined stream, and the
    // dependent view's refer to the subset SPS of their own SPS id.
    if (!Disjoint(Ids(left, true), Ids(right, true)) || !Disjoint(Ids(left, false), Ids(right, false))) {
        *error = "the encodes use the same parameter set ids (encode the right one with -x264-params sps-id=1)";
        return false;
    }
    return true;
}

bool StereoClipBuilder::Build(const Bytes& leftStream, const Bytes& rightStream, StereoClip* clip,
                              std::string* error) const {
    std::vector<AccessUnit> left, right;
    std::string reason;
    if (!AccessUnitReader::Read(leftStream, &left, &reason)) {
        *error = "left encode: " + reason;
        return false;
    }
    if (!AccessUnitReader::Read(rightStream, &right, &reason)) {
        *error = "right encode: " + reason;
        return false;
    }
    // On failure, the first failing check has already written the error.
    if (!CheckPairing(left, right, error) || !CheckParameterSetIds(left, right, error)) return false;

    // One rewriter per view, used for every access unit.
    const MvcSliceRewriter baseView(kBaseViewId), dependentView(kDependentViewId);
    StereoClip out;
    for (std::size_t i = 0; i < left.size(); ++i) {
        const AccessUnit& l = left[i];
        const AccessUnit& r = right[i];
        std::vector<NalUnit> subsetSps, baseSlices, dependentSlices;
        // Any SPS that cannot be rewritten aborts the whole build, with no partial clip.
        for (const NalUnit& sps : r.sps) {
            auto subset = SubsetSpsWriter::Rewrite(sps);
            if (!subset) {
                *error = "right encode: picture " + std::to_string(i) + " has an SPS that cannot be rewritten";
                return false;
            }
            subsetSps.push_back(std::move(*subset));
        }
        for (const NalUnit& slice : l.slices) {
            // With the option on, each base slice is preceded by its own prefix unit.
            if (options_.prefixUnits) baseSlices.push_back(baseView.PrefixFor(slice));
            baseSlices.push_back(slice);
        }
        for (const NalUnit& slice : r.slices) dependentSlices.push_back(dependentView.ToSliceExtension(slice));
        const NalUnit baseDelimiter = Delimiter(NalUnit::kAccessUnitDelimiter, l.primaryPicType);
        const NalUnit dependentDelimiter = Delimiter(NalUnit::kDependentViewDelimiter, r.primaryPicType);

        Bytes combined, base, dependent;
        // Parameter sets of both views come before any slice, and the dependent delimiter
        // separates the base slices from the dependent view's slices.
        baseDelimiter.AppendTo(combined);
        Append(combined, l.sps);
        Append(combined, subsetSps);
        Append(combined, l.pps);
        Append(combined, r.pps);
        Append(combined, l.sei);
        Append(combined, baseSlices);
        dependentDelimiter.AppendTo(combined);
        Append(combined, dependentSlices);

        // The base stream keeps only the left encode's units, with no subset SPS and no right PPS.
        baseDelimiter.AppendTo(base);
        Append(base, l.sps);
        Append(base, l.pps);
        Append(base, l.sei);
        Append(base, baseSlices);

        // The right encode's SEI (x264's settings text) stays behind: a second view's SEI would
        // have to be nested for its view.
        dependentDelimiter.AppendTo(dependent);
        // The subset SPSs are needed here, since the right PPSs and slice extensions refer to
        // them.
        Append(dependent, subsetSps);
        Append(dependent, r.pps);
        Append(dependent, dependentSlices);

        out.combined.push_back(std::move(combined));
        out.base.push_back(std::move(base));
        out.dependent.push_back(std::move(dependent));
        // The left IDR flag decides random access; pairing has already made it equal to the right
        // one.
        out.randomAccess.push_back(l.idr);
    }
    // Pairing gave both views equal POCs, so the left encode's times hold for every stream.
    out.times = PresentationTimes::ForStream(left.front().activeSps).Compute(left);
    *clip = std::move(out);
    return true;
}

}  // namespace qivo::mvc
