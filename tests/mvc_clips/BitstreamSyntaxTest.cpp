/*
 * Checks the bit-level pieces of the clip builder against each other and against units taken from
 * other encoders. Fields written by BitWriter must read back through RbspReader, and emulation
 * prevention must round-trip. Start-code splitting is tested, and the MVC NAL header and the
 * subset SPS must read the conformance units correctly. SubsetSpsWriter must rewrite x264 SPS
 * units into subset SPS units that keep their sequence data.
 */
#include <gtest/gtest.h>

#include <climits>
#include <variant>

#include "tests/mvc_clips/BitWriter.h"
#include "tests/mvc_clips/MvcNalHeader.h"
#include "tests/mvc_clips/MvcSequenceExtension.h"
#include "tests/mvc_clips/NalUnit.h"
#include "tests/mvc_clips/RbspReader.h"
#include "tests/mvc_clips/SequenceParameterSet.h"
#include "tests/mvc_clips/SubsetSpsWriter.h"

namespace qivo::mvc {
namespace {

// Units of other encoders, as hand-copied byte fixtures.
// x264 (High profile, VUI with timing, sps-id 0 and 1) and x264 Baseline (sps-id 3, 64x48).
const Bytes kX264HighSps0 = {0x67, 0x64, 0x00, 0x0d, 0xac, 0xd9, 0x41, 0x41, 0xfb, 0x01, 0x10, 0x00, 0x00,
                             0x03, 0x00, 0x10, 0x00, 0x00, 0x03, 0x03, 0x20, 0xf1, 0x42, 0x99, 0x60};
const Bytes kX264HighSps1 = {0x67, 0x64, 0x00, 0x0d, 0x4b, 0x36, 0x50, 0x50, 0x7e, 0xc0, 0x44, 0x00, 0x00,
                             0x03, 0x00, 0x04, 0x00, 0x00, 0x03, 0x00, 0xc8, 0x3c, 0x50, 0xa6, 0x58};
const Bytes kX264BaselineSps3 = {0x67, 0x42, 0xc0, 0x0a, 0x25, 0x90, 0x47, 0xb0, 0x11, 0x00, 0x00, 0x03,
                                 0x00, 0x01, 0x00, 0x00, 0x03, 0x00, 0x32, 0x0f, 0x12, 0x26, 0x48};
// The multiview conformance stream MVCDS-4 (tests/data/samples): its subset SPS (Multiview High, views
// 0 and 2), the prefix unit of its first base-view slice, and the first bytes of the slice
// extensions of its first two second-view pictures.
const Bytes kConformanceSubsetSps = {0x6f, 0x76, 0x04, 0x1e, 0x4b, 0x0d, 0x31, 0xe0,
                                     0xa0, 0x3d, 0x95, 0x6b, 0xe3, 0xf6, 0xad, 0x10};
// Each fixture is a whole escaped unit, its NAL header byte included, so tests pass it through
// NalUnit to get the RBSP before reading.
const Bytes kConformancePrefix = {0x6e, 0x00, 0x00, 0x07};
const Bytes kConformanceAnchorSlice = {0x74, 0x04, 0x00, 0x85, 0xd0, 0x02, 0x00, 0xf3};
const Bytes kConformanceSecondSlice = {0x54, 0x44, 0x00, 0x85, 0xd0, 0x04, 0x11, 0xe6};

// One struct per alternative of Field, so a single list drives both the writer and the reader in
// step.
struct U {
    unsigned bits;
    std::uint32_t value;
};
struct Ue {
    std::uint32_t value;
};
struct Se {
    std::int32_t value;
};
using Field = std::variant<U, Ue, Se>;

// Fields of every kind and size, at every bit offset the sequence happens to put them.
TEST(BitWriter, FieldsReadBackAsWrittenUpToTheStopBit) {
    // Lengths vary so that later fields start at many different bit offsets. Ue{0xFFFFFFFE}, the
    // largest value that has a code, gives a 63-bit code. Se{INT32_MAX} and Se{-INT32_MAX} map to
    // codes just below it.
    const std::vector<Field> fields = {
        U{1, 1},        Ue{0},          U{3, 5},          Ue{1},           Ue{2},        Se{0},
        Se{1},          Se{-1},         U{32, 0xFFFFFFFF}, Ue{7},          Ue{8},        U{7, 0},
        Ue{65535},      Ue{0xFFFFFFFE}, Se{INT32_MAX},    Se{-INT32_MAX},  U{32, 0},     U{13, 0x1ABC},
        Se{-2},         Ue{255},
    };
    BitWriter w;
    for (const Field& f : fields)
        std::visit([&](auto v) {
            if constexpr (std::is_same_v<decltype(v), U>) w.U(v.bits, v.value);
            else if constexpr (std::is_same_v<decltype(v), Ue>) w.Ue(v.value);
            else w.Se(v.value);
        }, f);
    // Taken before TrailingBits so that the reader's position and stop-bit position are checked
    // against the end of the data, not the end of the padding.
    const std::size_t dataBits = w.BitCount();
    w.TrailingBits();
    ASSERT_TRUE(w.Aligned());

    const Bytes bytes = w.Data();
    RbspReader r(bytes);
    for (std::size_t i = 0; i < fields.size(); ++i)
        std::visit([&](auto v) {
            if constexpr (std::is_same_v<decltype(v), U>) EXPECT_EQ(r.U(v.bits), v.value) << "field " << i;
            else if constexpr (std::is_same_v<decltype(v), Ue>) EXPECT_EQ(r.Ue(), v.value) << "field " << i;
            else EXPECT_EQ(r.Se(), v.value) << "field " << i;
        }, fields[i]);
    EXPECT_EQ(r.Position(), dataBits);
    // The reader finding the stop bit exactly here shows that TrailingBits placed it right after
    // the last field.
    EXPECT_EQ(r.StopBitPosition(), dataBits);
    EXPECT_FALSE(r.Overrun());
}

// Exp-Golomb codes as the syntax defines them, not merely as this writer and reader agree:
// ue 3 = 00100, se -2 = 00101, then the stop bit.
TEST(BitWriter, WritesTheStandardCodes) {
    BitWriter w;
    w.Ue(3);
    w.Se(-2);
    w.TrailingBits();
    // ue 3 and se -2 take five bits each; with the stop bit that makes eleven bits, padded with
    // zeros to two bytes.
    EXPECT_EQ(w.Data(), (Bytes{0x21, 0x60}));
    // Both refuse before writing any bit, since the checks come before the call to U.
    EXPECT_THROW(w.Ue(0xFFFFFFFF), std::invalid_argument);
    EXPECT_THROW(w.Se(INT32_MIN), std::invalid_argument);
}

TEST(RbspReader, MarksReadsPastTheEndAndOverlongCodes) {
    const Bytes one = {0xFF};
    RbspReader r(one);
    EXPECT_EQ(r.U(8), 0xFFu);
    EXPECT_FALSE(r.Overrun());
    // A read past the last byte gives 0 and sets Overrun instead of throwing.
    EXPECT_EQ(r.U(1), 0u);
    EXPECT_TRUE(r.Overrun());

    const Bytes zeros = {0, 0, 0, 0, 0xFF};  // 32 leading zeros: no 32-bit value
    RbspReader z(zeros);
    // A ue with 32 leading zeros would need a 33-bit value, so the reader flags an overrun even
    // though a closing one-bit is in the buffer.
    z.Ue();
    EXPECT_TRUE(z.Overrun());
}

struct EscapeCase {
    Bytes rbsp;
    Bytes escaped;
};

TEST(NalUnit, EmulationPreventionRoundTrips) {
    // Escape inserts 03 after two zero bytes whenever the next byte is 00 to 03, including a
    // literal 03; 04 needs none. In the four-zero case one 03 is enough, because the zero count
    // restarts after it. Unescape must undo each case exactly.
    const std::vector<EscapeCase> cases = {
        {{0x00, 0x00, 0x01}, {0x00, 0x00, 0x03, 0x01}},
        {{0x00, 0x00, 0x03, 0x80}, {0x00, 0x00, 0x03, 0x03, 0x80}},
        {{0x00, 0x00, 0x04}, {0x00, 0x00, 0x04}},
        {{0x00, 0x00, 0x00, 0x00, 0x80}, {0x00, 0x00, 0x03, 0x00, 0x00, 0x80}},
        {{0x25, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01},
         {0x25, 0x00, 0x00, 0x03, 0x02, 0x00, 0x00, 0x03, 0x00, 0x01}},
        // Ends in a zero word: the final 03 keeps the unit from ending in a zero byte.
        {{0x80, 0x00, 0x00}, {0x80, 0x00, 0x00, 0x03}},
    };
    for (const EscapeCase& c : cases) {
        EXPECT_EQ(NalUnit::Escape(c.rbsp), c.escaped);
        EXPECT_EQ(NalUnit::Unescape(c.escaped.data(), c.escaped.size()), c.rbsp);
    }
}

TEST(NalUnit, SplitFindsUnitsBehindEitherStartCodeWithoutTheirTrailingZeros) {
    // The leading 0xAB before the first start code belongs to no unit. The zeros ahead of the
    // four-byte start code are padding, not data of the second unit. The third unit keeps its 03
    // in Escaped and loses it in Rbsp.
    const Bytes stream = {0xAB, 0x00, 0x00, 0x00, 0x01, 0x09, 0xF0, 0x00, 0x00, 0x01, 0x67,
                          0x42, 0x00, 0x00, 0x00, 0x00, 0x01, 0x68, 0xCE, 0x00, 0x00, 0x03, 0x01};
    auto units = NalUnit::Split(stream);
    ASSERT_EQ(units.size(), 3u);
    EXPECT_EQ(units[0].Escaped(), (Bytes{0x09, 0xF0}));
    EXPECT_EQ(units[1].Escaped(), (Bytes{0x67, 0x42}));
    EXPECT_EQ(units[2].Escaped(), (Bytes{0x68, 0xCE, 0x00, 0x00, 0x03, 0x01}));
    EXPECT_EQ(units[2].Rbsp(), (Bytes{0xCE, 0x00, 0x00, 0x01}));
    // Type and RefIdc come from the header byte 0x68: its low five bits give type 8, and its two
    // bits above them give nal_ref_idc 3.
    EXPECT_EQ(units[2].Type(), NalUnit::kPps);
    EXPECT_EQ(units[2].RefIdc(), 3);
}

// On a failed read the test is marked failed and a default header is returned, so the caller's
// checks still run.
MvcNalHeader ReadHeader(const Bytes& unit) {
    Bytes rbsp = NalUnit(unit).Rbsp();
    RbspReader r(rbsp);
    auto h = MvcNalHeader::Read(r);
    EXPECT_TRUE(h.has_value());
    return h.value_or(MvcNalHeader{});
}

// The reader agrees with a foreign encoder's units; the writer then with the reader.
TEST(MvcNalHeader, ReadsTheConformanceStreamAndWritesWhatItReads) {
    // Prefix units and slice extensions carry the same header, so one reader serves both types.
    MvcNalHeader prefix = ReadHeader(kConformancePrefix);
    EXPECT_EQ(prefix.viewId, 0u);
    EXPECT_FALSE(prefix.nonIdr);
    EXPECT_TRUE(prefix.anchorPic);
    EXPECT_TRUE(prefix.interView);

    MvcNalHeader anchor = ReadHeader(kConformanceAnchorSlice);
    EXPECT_EQ(anchor.viewId, 2u);
    EXPECT_EQ(anchor.priorityId, 4u);
    EXPECT_FALSE(anchor.nonIdr);
    EXPECT_TRUE(anchor.anchorPic);
    EXPECT_FALSE(anchor.interView);
    EXPECT_EQ(anchor.temporalId, 0u);

    MvcNalHeader second = ReadHeader(kConformanceSecondSlice);
    EXPECT_EQ(second.viewId, 2u);
    EXPECT_TRUE(second.nonIdr);

    // The read headers, plus one with each field at the top of its width (priority 6 bits, view
    // 10, temporal 3), must survive Write and then Read. The size check pins the written header to
    // kSize whole bytes.
    for (const MvcNalHeader& h : {prefix, anchor, second,
                                  MvcNalHeader{true, 63, 1023, 7, false, true}}) {
        BitWriter w;
        h.Write(w);
        ASSERT_EQ(w.Data().size(), MvcNalHeader::kSize);
        RbspReader r(w.Data());
        auto back = MvcNalHeader::Read(r);
        ASSERT_TRUE(back);
        EXPECT_EQ(std::tie(back->nonIdr, back->priorityId, back->viewId, back->temporalId, back->anchorPic,
                           back->interView),
                  std::tie(h.nonIdr, h.priorityId, h.viewId, h.temporalId, h.anchorPic, h.interView));
    }
}

// Reads a subset SPS through to its stop bit: sequence data, bit_equal_to_one, the view
// extension, no view VUI, no further extension.
MvcSequenceExtension ReadSubsetSps(const Bytes& rbsp, SequenceParameterSet* sps) {
    RbspReader r(rbsp);
    auto data = SequenceParameterSet::Read(r);
    EXPECT_TRUE(data);
    // sps is filled only when the sequence data reads; otherwise an empty extension goes back, so
    // the caller's expectations fail instead of reading garbage.
    if (!data) return {};
    *sps = *data;
    EXPECT_TRUE(r.Flag()) << "bit_equal_to_one";
    auto extension = MvcSequenceExtension::Read(r);
    EXPECT_TRUE(extension);
    EXPECT_FALSE(r.Flag()) << "mvc_vui_parameters_present_flag";
    EXPECT_FALSE(r.Flag()) << "additional_extension2_flag";
    // Position equal to the stop bit shows that nothing is left unread between the last flag and
    // the trailing bits.
    EXPECT_EQ(r.Position(), r.StopBitPosition());
    return extension.value_or(MvcSequenceExtension{});
}

TEST(MvcSequenceExtension, ReadsTheConformanceStreamsViewsAndReferences) {
    SequenceParameterSet sps;
    MvcSequenceExtension e = ReadSubsetSps(NalUnit(kConformanceSubsetSps).Rbsp(), &sps);
    // 118 is the Multiview High profile_idc; picture size is checked as macroblock and map-unit
    // counts times 16.
    EXPECT_EQ(sps.profileIdc, 118u);
    EXPECT_EQ(sps.widthInMbs * 16, 640u);
    EXPECT_EQ(sps.heightInMapUnits * 16, 480u);
    EXPECT_EQ(e.viewIds, (std::vector<std::uint32_t>{0, 2}));
    ASSERT_EQ(e.references.size(), 2u);
    // references[1] belongs to view 2: it predicts from view 0 in anchor pictures only.
    EXPECT_EQ(e.references[1].anchorL0, (std::vector<std::uint32_t>{0}));
    EXPECT_TRUE(e.references[1].nonAnchorL0.empty());
}

struct SpsCase {
    const char* name;
    Bytes unit;
};

class SubsetSpsRewrite : public ::testing::TestWithParam<SpsCase> {};

// The subset SPS keeps the encode's sequence data under the Stereo High profile (adding the
// 4:2:0 8-bit fields a Baseline encode leaves implied) and states two views, neither predicted
// from the other, as one operation point at the encode's level.
TEST_P(SubsetSpsRewrite, KeepsTheSequenceAndStatesTwoIndependentViews) {
    // The source's own sequence data is the yardstick for every field that the rewrite must keep.
    const NalUnit source(GetParam().unit);
    const Bytes sourceRbsp = source.Rbsp();
    RbspReader sr(sourceRbsp);
    auto original = SequenceParameterSet::Read(sr);
    ASSERT_TRUE(original);

    auto subset = SubsetSpsWriter::Rewrite(source);
    ASSERT_TRUE(subset);
    EXPECT_EQ(subset->Type(), NalUnit::kSubsetSps);
    // The subset SPS takes its nal_ref_idc from the source SPS unit.
    EXPECT_EQ(subset->RefIdc(), source.RefIdc());
    SequenceParameterSet sps;
    MvcSequenceExtension e = ReadSubsetSps(subset->Rbsp(), &sps);

    EXPECT_EQ(sps.profileIdc, SubsetSpsWriter::kStereoHigh);
    EXPECT_EQ(sps.chromaFormatIdc, 1u);
    EXPECT_EQ(std::tie(sps.constraintFlags, sps.levelIdc, sps.id, sps.log2MaxFrameNum, sps.pocType,
                       sps.log2MaxPocLsb, sps.maxNumRefFrames, sps.timingInfo, sps.numUnitsInTick, sps.timeScale),
              std::tie(original->constraintFlags, original->levelIdc, original->id, original->log2MaxFrameNum,
                       original->pocType, original->log2MaxPocLsb, original->maxNumRefFrames, original->timingInfo,
                       original->numUnitsInTick, original->timeScale));
    EXPECT_TRUE(sps.SamePictureSize(*original));

    // View ids are always 0 and 1, whatever the source SPS id (0, 1 or 3 across the cases).
    EXPECT_EQ(e.viewIds, (std::vector<std::uint32_t>{0, 1}));
    ASSERT_EQ(e.references.size(), 2u);
    const auto& refs = e.references[1];
    EXPECT_TRUE(refs.anchorL0.empty() && refs.anchorL1.empty() && refs.nonAnchorL0.empty() &&
                refs.nonAnchorL1.empty());
    // One level entry with one operation point, temporal id 0, that targets both views together.
    ASSERT_EQ(e.levels.size(), 1u);
    EXPECT_EQ(e.levels[0].levelIdc, original->levelIdc);
    ASSERT_EQ(e.levels[0].operationPoints.size(), 1u);
    const auto& op = e.levels[0].operationPoints[0];
    EXPECT_EQ(op.temporalId, 0u);
    EXPECT_EQ(op.targetViewIds, (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(op.numViews, 2u);
}

// The name generator makes each instance carry its case's name, such as baseline_id3.
INSTANTIATE_TEST_SUITE_P(X264, SubsetSpsRewrite,
                         ::testing::Values(SpsCase{"high_id0", kX264HighSps0}, SpsCase{"high_id1", kX264HighSps1},
                                           SpsCase{"baseline_id3", kX264BaselineSps3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SubsetSpsWriter, RefusesWhatItCannotRewriteWhole) {
    // A unit cut to eight bytes cannot be read through to a stop bit, so the rewrite must refuse
    // it.
    Bytes truncated(kX264HighSps1.begin(), kX264HighSps1.begin() + 8);
    Bytes extraBits = kX264HighSps1;
    extraBits.back() = 0x5A;  // the stop bit moves: bits after the sequence data
    EXPECT_FALSE(SubsetSpsWriter::Rewrite(NalUnit(truncated)));
    EXPECT_FALSE(SubsetSpsWriter::Rewrite(NalUnit(extraBits)));
    // A unit of another type is refused as well.
    EXPECT_FALSE(SubsetSpsWriter::Rewrite(NalUnit(Bytes{0x68, 0xCE, 0x38, 0x80}))) << "a PPS";
}

}  // namespace
}  // namespace qivo::mvc
