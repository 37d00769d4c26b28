/*
 * Turns one plain H.264 encode into a two-view clip whose dependent view is built from the base
 * view. Build reads the encode into access units and refuses it if the view count is out of range,
 * the first picture is not IDR, or a B picture lacks a later reference. For each access unit it
 * then rewrites the SPSs as subset SPSs, optionally puts prefix units before the base slices, and
 * makes view 1's slices: a copy on IDR pictures, a shift on non-reference pictures when asked, and
 * otherwise the base slices as slice extensions. Each access unit is emitted three times: as the
 * combined stream, the base-only stream and the dependent-only stream. Afterwards the shift flags
 * are put in output order, and the coded size, crop and presentation times come from the first
 * access unit's active SPS.
 */
#include "tests/mvc_clips/InterViewClipBuilder.h"

#include <algorithm>
#include <set>
#include <sstream>

#include "tests/mvc_clips/AccessUnitReader.h"
#include "tests/mvc_clips/BitWriter.h"
#include "tests/mvc_clips/InterViewPictureWriter.h"
#include "tests/mvc_clips/MvcSliceRewriter.h"
#include "tests/mvc_clips/PictureParameterSet.h"
#include "tests/mvc_clips/SubsetSpsWriter.h"

namespace qivo::mvc {

namespace {

constexpr std::uint32_t kBaseViewId = 0;
constexpr std::uint32_t kDependentViewId = 1;
// Upper bound checked in Build; its error text spells out 1024 itself, so the two must change
// together.
constexpr std::uint32_t kMaxViews = 1024;

void Append(Bytes& out, const std::vector<NalUnit>& units) {
    for (const NalUnit& u : units) u.AppendTo(out);
}

// Writes the 3-bit primary_pic_type and trailing bits with nal_ref_idc 0; the same layout serves
// both the access unit delimiter and the dependent view delimiter.
NalUnit Delimiter(int type, std::uint32_t primaryPicType) {
    BitWriter w;
    w.U(3, primaryPicType);
    w.TrailingBits();
    return NalUnit::FromRbsp(0, type, w.Data());
}

}  // namespace

std::string InterViewClip::DescribeDependentView() const {
    std::ostringstream text;
    text << "coded " << codedWidth << ' ' << codedHeight << " crop " << crop[0] << ' ' << crop[1] << ' ' << crop[2]
         << ' ' << crop[3] << '\n';
    for (bool s : shifted) text << (s ? "shifted" : "base") << '\n';
    return text.str();
}

// The scan starts at 1, so the leading IDR does not flush an empty period. Stable sorting keeps
// decoding order for equal POCs. Example: IDRs at 0 and 4, POCs 0,6,2,4 | 0,… gives 0,2,3,1,4,…;
// an empty input gives an empty order.
std::vector<std::size_t> InterViewClipBuilder::OutputOrder(const std::vector<AccessUnit>& units) {
    std::vector<std::size_t> order;
    std::size_t periodStart = 0;
    auto flush = [&](std::size_t end) {
        std::vector<std::size_t> period;
        for (std::size_t i = periodStart; i < end; ++i) period.push_back(i);
        std::stable_sort(period.begin(), period.end(),
                         [&](std::size_t a, std::size_t b) { return units[a].poc < units[b].poc; });
        order.insert(order.end(), period.begin(), period.end());
        periodStart = end;
    };
    for (std::size_t i = 1; i < units.size(); ++i)
        if (units[i].idr) flush(i);
    flush(units.size());
    return order;
}

bool InterViewClipBuilder::CheckBackwardReferences(const std::vector<AccessUnit>& units, std::string* error) {
    constexpr std::uint32_t kB = 1;
    std::vector<std::int64_t> referencePocs;
    // Only reference pictures decoded since the last IDR count. An IDR clears the list before its
    // own check, and each picture is added after its check, so it never counts as its own later
    // reference. Example: IDR poc 0, then B poc 2 leaves {0}, nothing above 2, so it is refused.
    for (std::size_t i = 0; i < units.size(); ++i) {
        const AccessUnit& u = units[i];
        if (u.idr) referencePocs.clear();
        if (u.header.sliceType == kB &&
            std::none_of(referencePocs.begin(), referencePocs.end(), [&](std::int64_t poc) { return poc > u.poc; })) {
            *error = "encode: B picture " + std::to_string(i) +
                     " has no later reference picture (encode with closed GOPs that end in a P picture)";
            return false;
        }
        if (u.refIdc != 0) referencePocs.push_back(u.poc);
    }
    return true;
}

// Picks the smallest id no parsable PPS of the encode uses, e.g. used {0,1,3} gives 2. This keeps
// the copy/shift PPS from replacing a PPS the verbatim slices rely on.
std::uint32_t InterViewClipBuilder::UnusedPpsId(const std::vector<AccessUnit>& units) {
    std::set<std::uint32_t> used;
    for (const AccessUnit& u : units)
        for (const NalUnit& pps : u.pps)
            if (auto parsed = PictureParameterSet::Parse(pps.Rbsp())) used.insert(parsed->id);
    std::uint32_t id = 0;
    while (used.count(id)) ++id;
    return id;
}

bool InterViewClipBuilder::Build(const Bytes& encode, InterViewClip* result, std::string* error) const {
    if (options_.views < 2 || options_.views > kMaxViews) {
        *error = "a two-view clip declares 2 to 1024 views, not " + std::to_string(options_.views);
        return false;
    }
    std::vector<AccessUnit> units;
    std::string reason;
    if (!AccessUnitReader::Read(encode, &units, &reason)) {
        *error = "encode: " + reason;
        return false;
    }
    // The dependent view must open with a copy, and copies are made only on IDR pictures.
    if (!units.front().idr) {
        *error = "encode: the first picture is not an IDR picture";
        return false;
    }
    if (!CheckBackwardReferences(units, error)) return false;
    const std::uint32_t ppsId = UnusedPpsId(units);
    // Base pictures serve view 1 as inter-view references, so their prefix units say so.
    const MvcSliceRewriter baseView(kBaseViewId, true), dependentView(kDependentViewId);
    const MvcSequenceExtension views =
        MvcSequenceExtension::PredictedFromBaseView(0, options_.views);  // level 0: the SPS's own

    InterViewClip out;
    std::vector<bool> shiftedInDecodingOrder;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const AccessUnit& u = units[i];
        // The copy and shift slices are coded against this unit's active SPS and refer to the
        // unused PPS id.
        const InterViewPictureWriter pictures(u.activeSps, ppsId);
        std::vector<NalUnit> subsetSps, ownPps, baseSlices, dependentSlices;
        for (const NalUnit& sps : u.sps) {
            auto subset = SubsetSpsWriter::Rewrite(sps, views);
            if (!subset) {
                *error = "encode: picture " + std::to_string(i) + " has an SPS that cannot be rewritten";
                return false;
            }
            subsetSps.push_back(std::move(*subset));
        }
        // The extra PPS goes out only in access units that carry encode PPSs, so it travels
        // alongside them.
        if (!u.pps.empty()) ownPps.push_back(pictures.Pps());
        for (const NalUnit& slice : u.slices) {
            if (options_.prefixUnits) baseSlices.push_back(baseView.PrefixFor(slice));
            baseSlices.push_back(slice);
        }
        // IDR pictures are never shifted, since they always become copies.
        const bool shift = options_.shiftNonReference && u.refIdc == 0 && !u.idr;
        if (u.idr) {
            dependentSlices.push_back(pictures.ForView(InterViewPictureWriter::Kind::kCopy, u, kDependentViewId));
        } else if (shift) {
            dependentSlices.push_back(pictures.ForView(InterViewPictureWriter::Kind::kShift, u, kDependentViewId));
        } else {
            for (const NalUnit& slice : u.slices) dependentSlices.push_back(dependentView.ToSliceExtension(slice));
        }
        // Recorded in decoding order, then reordered to output order after the loop.
        shiftedInDecodingOrder.push_back(shift);
        // Copies and shifts are P pictures; the others keep the base picture's slice types.
        const std::uint32_t dependentPicType = u.idr || shift ? 1 : u.primaryPicType;
        const NalUnit baseDelimiter = Delimiter(NalUnit::kAccessUnitDelimiter, u.primaryPicType);
        const NalUnit dependentDelimiter = Delimiter(NalUnit::kDependentViewDelimiter, dependentPicType);

        // The base stream carries no subset SPS and no copy PPS, so on its own it decodes as the
        // encode.
        Bytes combined, base, dependent;
        baseDelimiter.AppendTo(combined);
        Append(combined, u.sps);
        Append(combined, subsetSps);
        Append(combined, u.pps);
        Append(combined, ownPps);
        Append(combined, u.sei);
        Append(combined, baseSlices);
        dependentDelimiter.AppendTo(combined);
        Append(combined, dependentSlices);

        baseDelimiter.AppendTo(base);
        Append(base, u.sps);
        Append(base, u.pps);
        Append(base, u.sei);
        Append(base, baseSlices);

        // The base view's picture parameter sets serve the dependent view's verbatim slices too
        // (through the subset SPS of their SPS id), so the dependent stream repeats them.
        dependentDelimiter.AppendTo(dependent);
        Append(dependent, subsetSps);
        Append(dependent, u.pps);
        Append(dependent, ownPps);
        Append(dependent, dependentSlices);

        out.clip.combined.push_back(std::move(combined));
        out.clip.base.push_back(std::move(base));
        out.clip.dependent.push_back(std::move(dependent));
        out.clip.randomAccess.push_back(u.idr);
    }
    // Maps each output-order index back to its decoding-order flag.
    for (std::size_t i : OutputOrder(units)) out.shifted.push_back(shiftedInDecodingOrder[i]);
    const SequenceParameterSet& sps = units.front().activeSps;
    // When fields may be coded, a map unit covers two macroblock rows.
    const std::uint32_t frameHeightInMbs = sps.heightInMapUnits * (sps.frameMbsOnly ? 1 : 2);
    out.codedWidth = sps.widthInMbs * 16;
    out.codedHeight = frameHeightInMbs * 16;
    // 4:2:0 crops in pairs of samples, and in pairs of field lines when fields may be coded.
    const std::uint32_t unitY = 2 * (sps.frameMbsOnly ? 1 : 2);
    // Example: an HD SPS with 120×68 macroblocks, frames only, and bottom crop 4 gives 1920×1088
    // coded and crop[3] = 8, leaving 1080 visible lines.
    out.crop[0] = sps.crop[0] * 2;
    out.crop[1] = sps.crop[1] * 2;
    out.crop[2] = sps.crop[2] * unitY;
    out.crop[3] = sps.crop[3] * unitY;
    out.clip.times = PresentationTimes::ForStream(sps).Compute(units);
    *result = std::move(out);
    return true;
}

}  // namespace qivo::mvc
