/*
 * Checks the files the clip builder produced from a left and a right encode. Each access unit of
 * the combined stream, with and without prefix units, is checked against the right encode's
 * pictures as read by AccessUnitReader. The base and dependent elementary streams are checked
 * against the two halves of the combined stream. The builder, run as a process, must refuse
 * encodes that do not pair. Units are grouped into access units by a delimiter type and compared
 * by type, ref idc, MVC header and parameter set id.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/mvc_clips/AccessUnitReader.h"
#include "tests/mvc_clips/MvcMedia.h"
#include "tests/mvc_clips/MvcNalHeader.h"
#include "tests/mvc_clips/NalUnit.h"
#include "tests/mvc_clips/PictureParameterSet.h"
#include "tests/mvc_clips/RbspReader.h"
#include "tests/mvc_clips/SequenceParameterSet.h"

namespace qivo::mvc {
namespace {

// The picture count of each encode, and so the number of access units in every built stream.
constexpr std::size_t kPictures = 24;

// Each delimiter opens a group, and units before the first delimiter get a group of their own, so
// a stray leading unit shows up as an extra access unit.
std::vector<std::vector<NalUnit>> SplitAt(const Bytes& stream, int delimiterType) {
    std::vector<std::vector<NalUnit>> units;
    for (NalUnit& u : NalUnit::Split(stream)) {
        if (u.Type() == delimiterType || units.empty()) units.emplace_back();
        units.back().push_back(std::move(u));
    }
    return units;
}

MvcNalHeader HeaderOf(const NalUnit& unit) {
    Bytes rbsp = unit.Rbsp();
    RbspReader r(rbsp);
    // viewId 999 matches neither view 0 nor view 1, so a header that fails to read fails the view
    // checks.
    return MvcNalHeader::Read(r).value_or(MvcNalHeader{true, 0, 999, 0, true, true});
}

// Puts parameter set ids in one number space: PPS ids as they are (99 when unreadable), SPS ids as
// they are, subset SPS ids plus 100. The caller adds 1000 to PPS ids, so SPS 0, subset SPS 1, PPS
// 0 and PPS 1 become 0, 101, 1000 and 1001.
std::uint32_t IdOf(const NalUnit& unit) {
    Bytes rbsp = unit.Rbsp();
    if (unit.Type() == NalUnit::kPps) return PictureParameterSet::Parse(rbsp).value_or(PictureParameterSet{99, 99}).id;
    RbspReader r(rbsp);
    return SequenceParameterSet::Read(r).value_or(SequenceParameterSet{}).id + (unit.Type() == NalUnit::kSps ? 0 : 100);
}

class CombinedStream : public ::testing::TestWithParam<const char*> {};

// Each access unit: delimiter 9, the parameter sets (SPS 0, subset SPS 1, PPS 0, PPS 1) where the
// encodes have them, base-view slices (each after its prefix unit when asked for), then delimiter
// 24 and the right encode's slices as type 20 of view 1: an anchor exactly where the right
// encode has an IDR picture, of the same reference kind, and never an inter-view reference.
TEST_P(CombinedStream, EveryAccessUnitHoldsBothViewsInOrder) {
    const std::string folder = GetParam();
    // The empty folder names the plain build; the prefix/ folder holds the build with prefix
    // units.
    const bool prefixes = !folder.empty();
    std::vector<AccessUnit> right;
    std::string error;
    // The right encode gives, per picture, its IDR flag and its slices, the yardstick for both
    // views.
    ASSERT_TRUE(AccessUnitReader::Read(test::ReadFile(test::MediaPath("right.264")), &right, &error)) << error;
    auto units = SplitAt(test::ReadFile(test::MediaPath(folder + "combined.264")), NalUnit::kAccessUnitDelimiter);
    ASSERT_EQ(units.size(), kPictures);
    ASSERT_EQ(right.size(), kPictures);

    for (std::size_t i = 0; i < units.size(); ++i) {
        SCOPED_TRACE("access unit " + std::to_string(i));
        const auto& au = units[i];
        ASSERT_EQ(au.front().Type(), NalUnit::kAccessUnitDelimiter);
        // at walks the access unit in the order the builder must write it: parameter sets, SEI,
        // base slices, the dependent view delimiter, then dependent slices.
        std::size_t at = 1;
        std::vector<std::uint32_t> parameterSets;
        for (; at < au.size() && (au[at].Type() == NalUnit::kSps || au[at].Type() == NalUnit::kSubsetSps ||
                                  au[at].Type() == NalUnit::kPps);
             ++at)
            parameterSets.push_back(IdOf(au[at]) + (au[at].Type() == NalUnit::kPps ? 1000 : 0));
        // Parameter sets appear exactly at the right encode's IDR pictures and nowhere else.
        if (right[i].idr) EXPECT_EQ(parameterSets, (std::vector<std::uint32_t>{0, 101, 1000, 1001}));
        else EXPECT_TRUE(parameterSets.empty());
        while (at < au.size() && au[at].Type() == NalUnit::kSei) ++at;

        std::size_t baseSlices = 0;
        for (; at < au.size() && au[at].Type() != NalUnit::kDependentViewDelimiter; ++at) {
            // In the prefix build each base slice follows a prefix unit of view 0 that has the
            // slice's ref idc and is an anchor exactly at IDR pictures.
            if (prefixes) {
                ASSERT_EQ(au[at].Type(), NalUnit::kPrefix);
                MvcNalHeader h = HeaderOf(au[at]);
                ASSERT_LT(at + 1, au.size());
                EXPECT_EQ(au[at].RefIdc(), au[at + 1].RefIdc());
                EXPECT_EQ(h.viewId, 0u);
                EXPECT_EQ(h.anchorPic, right[i].idr);
                ++at;
            }
            // The base slice type follows the right encode's IDR flag, so the left encode must
            // have its IDR pictures at the same places.
            EXPECT_EQ(au[at].Type(), right[i].idr ? NalUnit::kIdrSlice : NalUnit::kSlice);
            ++baseSlices;
        }
        // Both encodes must cut each picture into the same number of slices.
        EXPECT_EQ(baseSlices, right[i].slices.size());
        ASSERT_LT(at, au.size()) << "no dependent view delimiter";
        // Skips the delimiter; everything after it must be the right picture's slices, one for
        // one.
        ++at;
        ASSERT_EQ(au.size() - at, right[i].slices.size());
        for (std::size_t s = 0; at < au.size(); ++at, ++s) {
            ASSERT_EQ(au[at].Type(), NalUnit::kSliceExtension);
            MvcNalHeader h = HeaderOf(au[at]);
            EXPECT_EQ(h.viewId, 1u);
            EXPECT_EQ(h.nonIdr, !right[i].idr);
            EXPECT_EQ(h.anchorPic, right[i].idr);
            EXPECT_FALSE(h.interView);
            EXPECT_EQ(h.temporalId, 0u);
            // nal_ref_idc is carried over slice by slice from the right encode, in order.
            EXPECT_EQ(au[at].RefIdc(), right[i].slices[s].RefIdc());
        }
    }
}

// The empty folder runs as "plain", the prefix/ folder as "prefix_units".
INSTANTIATE_TEST_SUITE_P(Builder, CombinedStream, ::testing::Values("", "prefix/"),
                         [](const auto& info) { return std::string(*info.param ? "prefix_units" : "plain"); });

// The elementary streams are the combined stream's two halves: the base view with its own
// parameter sets, the dependent view from its delimiter on with the subset SPS and its PPS.
TEST(ElementaryStreams, SplitTheCombinedStreamByView) {
    // Base access units open at type 9 and dependent ones at type 24, so each file splits into
    // groups aligned with those of the combined stream.
    auto combined = SplitAt(test::ReadFile(test::MediaPath("combined.264")), NalUnit::kAccessUnitDelimiter);
    auto base = SplitAt(test::ReadFile(test::MediaPath("base.264")), NalUnit::kAccessUnitDelimiter);
    auto dependent = SplitAt(test::ReadFile(test::MediaPath("dependent.264")), NalUnit::kDependentViewDelimiter);
    ASSERT_EQ(base.size(), kPictures);
    ASSERT_EQ(dependent.size(), kPictures);
    for (std::size_t i = 0; i < kPictures; ++i) {
        std::vector<Bytes> expectedBase, expectedDependent, gotBase, gotDependent;
        bool dependentPart = false;
        for (const NalUnit& u : combined[i]) {
            // dependentPart stays set once the delimiter has passed. Before it, the subset SPS and
            // PPS 1 already belong to the dependent view, although they sit in the base part of
            // the combined unit.
            dependentPart = dependentPart || u.Type() == NalUnit::kDependentViewDelimiter;
            const bool ofDependentView = dependentPart || u.Type() == NalUnit::kSubsetSps ||
                                         (u.Type() == NalUnit::kPps && IdOf(u) == 1);
            (ofDependentView ? expectedDependent : expectedBase).push_back(u.Escaped());
        }
        // In the dependent stream the delimiter opens the access unit.
        auto delimiter = std::find_if(expectedDependent.begin(), expectedDependent.end(),
                                      [](const Bytes& b) { return (b[0] & 0x1F) == NalUnit::kDependentViewDelimiter; });
        // Moves the delimiter to the front and keeps the order of the dependent units before and
        // after it.
        std::rotate(expectedDependent.begin(), delimiter, delimiter + 1);
        for (const NalUnit& u : base[i]) gotBase.push_back(u.Escaped());
        for (const NalUnit& u : dependent[i]) gotDependent.push_back(u.Escaped());
        EXPECT_EQ(gotBase, expectedBase) << "access unit " << i;
        EXPECT_EQ(gotDependent, expectedDependent) << "access unit " << i;
    }
}

struct RefusalCase {
    const char* name;
    const char* left;
    const char* right;
    const char* reason;
};

class BuilderRefuses : public ::testing::TestWithParam<RefusalCase> {};

// Encodes that do not pair picture for picture give an error and no file at all.
TEST_P(BuilderRefuses, EncodesThatDoNotPair) {
    // The builder must leave this output folder empty when it refuses.
    const std::string out = test::TempDir(GetParam().name);
    auto path = [&](const std::string& name) {
        if (name == "right_first_gop.264") {
            // The right encode cut before its second IDR picture's SPS: 12 pictures of 24.
            Bytes right = test::ReadFile(test::MediaPath("right.264"));
            const Bytes sps = {0, 0, 0, 1, 0x67};
            // Starting one byte in skips a match at offset 0. The cut drops everything from the
            // next four-byte start code followed by an SPS header byte.
            auto second = std::search(right.begin() + 1, right.end(), sps.begin(), sps.end());
            right.erase(second, right.end());
            // Written beside the output folder, not in it, so the emptiness check still holds.
            test::WriteFile(out + "/../" + name, right);
            return out + "/../" + name;
        }
        // missing.264 points into the empty output folder, so the builder cannot read it.
        return name == "missing.264" ? out + "/missing.264" : test::MediaPath(name);
    };
    int status = 0;
    // Every path is single-quoted for the shell, and 2>&1 puts the builder's error text into the
    // captured message.
    std::string message = test::Run("'" + test::BuilderPath() + "' '" + path(GetParam().left) + "' '" +
                                        path(GetParam().right) + "' '" + out + "' 2>&1",
                                    &status);
    EXPECT_EQ(status, 1) << message;
    EXPECT_NE(message.find(GetParam().reason), std::string::npos) << message;
    // A refusal must leave no partial output behind.
    EXPECT_TRUE(std::filesystem::is_empty(out));
}

// Each reason only has to appear somewhere in the message. Type 15 is the subset SPS that an
// already combined stream carries.
INSTANTIATE_TEST_SUITE_P(
    Builder, BuilderRefuses,
    ::testing::Values(
        RefusalCase{"another_gop", "left.264", "right_gop6.264", "in decoding order does not pair"},
        RefusalCase{"fewer_pictures", "left.264", "right_first_gop.264", "the left encode has 24 pictures, the right one 12"},
        RefusalCase{"same_ids", "left.264", "left.264", "same parameter set ids"},
        RefusalCase{"already_stereo", "left.264", "combined.264", "not a plain H.264 stream: NAL unit type 15"},
        RefusalCase{"missing_file", "left.264", "missing.264", "cannot read"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qivo::mvc
