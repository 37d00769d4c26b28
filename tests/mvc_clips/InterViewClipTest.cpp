// The clips whose dependent view predicts from the base view, checked without a decoder of such
// streams: the copy and shift pictures' slice data decodes as stated when coded as a plain P
// slice, the base view is the encode, and the dependent view's units are what its pictures need.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "tests/mvc_clips/AccessUnitReader.h"
#include "tests/mvc_clips/InterViewPictureWriter.h"
#include "tests/mvc_clips/MvcMedia.h"
#include "tests/mvc_clips/MvcNalHeader.h"
#include "tests/mvc_clips/MvcSequenceExtension.h"
#include "tests/mvc_clips/NalUnit.h"
#include "tests/mvc_clips/ParameterSets.h"
#include "tests/mvc_clips/PictureParameterSet.h"
#include "tests/mvc_clips/RbspReader.h"
#include "tests/mvc_clips/SequenceParameterSet.h"
#include "tests/support/FfmpegReference.h"

namespace qivo::mvc {
namespace {

using qivo_test::FfmpegReference;
using Kind = InterViewPictureWriter::Kind;

std::string Variant(const std::string& variant, const std::string& file) {
    return test::MediaPath("interview/" + variant + "/" + file);
}

std::vector<AccessUnit> ReadUnits(const std::string& path) {
    std::vector<AccessUnit> units;
    std::string error;
    if (!AccessUnitReader::Read(test::ReadFile(path), &units, &error)) ADD_FAILURE() << path << ": " << error;
    return units;
}

// ffmpeg's pictures of a stream, whole coded pictures (no cropping), planar 4:2:0.
Bytes CodedPictures(const std::string& path) {
    const std::string out = test::Run("ffmpeg -nostdin -loglevel error -flags2 +ignorecrop -i '" + path +
                                      "' -fps_mode passthrough -f rawvideo -pix_fmt yuv420p -");
    return Bytes(out.begin(), out.end());
}

// The picture moved left by the shift, its right edge repeated.
Bytes Shifted(const Bytes& picture, std::size_t width, std::size_t height) {
    Bytes out(picture.size());
    std::size_t offset = 0;
    for (int plane = 0; plane < 3; ++plane) {
        const std::size_t w = plane ? width / 2 : width, h = plane ? height / 2 : height;
        const std::size_t by = plane ? InterViewPictureWriter::kShiftLumaSamples / 2
                                     : InterViewPictureWriter::kShiftLumaSamples;
        for (std::size_t y = 0; y < h; ++y)
            for (std::size_t x = 0; x < w; ++x)
                out[offset + y * w + x] = picture[offset + y * w + std::min(x + by, w - 1)];
        offset += w * h;
    }
    return out;
}

struct PlainCase {
    const char* variant;
    Kind kind;
};

class InterViewPicture : public ::testing::TestWithParam<PlainCase> {};

// The encode's first (IDR) picture, then the copy or shift coded as a plain P slice predicting
// from it: ffmpeg's second picture is the first one itself, or moved left by 8 luma samples
// over the whole coded width.
TEST_P(InterViewPicture, CodedAsAPlainSliceDecodesAsStated) {
    const auto units = ReadUnits(Variant(GetParam().variant, "encode.264"));
    ASSERT_FALSE(units.empty());
    const AccessUnit& idr = units.front();
    ASSERT_TRUE(idr.idr);
    const SequenceParameterSet& sps = idr.activeSps;
    const InterViewPictureWriter writer(sps, 7);
    Bytes stream;
    for (const auto* group : {&idr.sps, &idr.pps, &idr.slices}) {
        if (group == &idr.slices) writer.Pps().AppendTo(stream);
        for (const NalUnit& u : *group) u.AppendTo(stream);
    }
    writer.Plain(GetParam().kind, 1, 2).AppendTo(stream);
    const std::string path = test::TempDir("plain") + "/plain.264";
    test::WriteFile(path, stream);

    const std::size_t width = sps.widthInMbs * 16;
    const std::size_t height = sps.heightInMapUnits * (sps.frameMbsOnly ? 1 : 2) * 16;
    const std::size_t size = width * height * 3 / 2;
    const Bytes pictures = CodedPictures(path);
    ASSERT_EQ(pictures.size(), 2 * size);
    const Bytes first(pictures.begin(), pictures.begin() + static_cast<std::ptrdiff_t>(size));
    const Bytes second(pictures.begin() + static_cast<std::ptrdiff_t>(size), pictures.end());
    EXPECT_EQ(second, GetParam().kind == Kind::kCopy ? first : Shifted(first, width, height));
    if (GetParam().kind == Kind::kShift) {
        EXPECT_NE(second, first);
    }
}

INSTANTIATE_TEST_SUITE_P(Builder, InterViewPicture,
                         ::testing::Values(PlainCase{"cavlc", Kind::kCopy}, PlainCase{"cavlc", Kind::kShift},
                                           PlainCase{"cabac", Kind::kCopy}, PlainCase{"cabac", Kind::kShift},
                                           PlainCase{"hd", Kind::kCopy}, PlainCase{"hd", Kind::kShift},
                                           PlainCase{"mbaff", Kind::kCopy}, PlainCase{"mbaff", Kind::kShift}),
                         [](const auto& info) {
                             return std::string(info.param.variant) +
                                    (info.param.kind == Kind::kCopy ? "_copy" : "_shift");
                         });

struct VariantCase {
    const char* name;
    const char* encoding;  // the folder of its encode
    bool shifts;
    bool prefixUnits;
    std::uint32_t views;
};

const VariantCase kVariants[] = {
    {"cavlc", "cavlc", true, false, 2},   {"cabac", "cabac", true, true, 2},
    {"pyramid", "pyramid", false, false, 2}, {"weightp", "weightp", false, false, 2},
    {"slices", "slices", true, false, 2}, {"hd", "hd", true, false, 2},
    {"weightb", "weightb", false, false, 2}, {"temporal", "temporal", false, false, 2},
    {"temporal_refs", "temporal_refs", false, false, 2},
    {"mbaff", "mbaff", true, false, 2},   {"three_views", "cavlc", true, false, 3},
};

class InterViewClip : public ::testing::TestWithParam<VariantCase> {
protected:
    std::string Path(const std::string& file) const { return Variant(GetParam().name, file); }
    std::string Encode() const { return Variant(GetParam().encoding, "encode.264"); }
};

// A plain decoder passes over everything of view 1 and gives the encode's pictures, from the
// combined stream, the base view's own stream and its transport streams.
TEST_P(InterViewClip, BaseViewDecodesAsTheEncode) {
    const auto encode = FfmpegReference::FrameMd5(Encode(), "yuv420p");
    ASSERT_FALSE(encode.empty());
    for (const char* file : {"combined.264", "base.264", "base.ts", "base.m2ts"})
        EXPECT_EQ(FfmpegReference::FrameMd5(Path(file), "yuv420p"), encode) << file;
}

MvcNalHeader HeaderOf(const NalUnit& unit) {
    Bytes rbsp = unit.Rbsp();
    RbspReader r(rbsp);
    return MvcNalHeader::Read(r).value_or(MvcNalHeader{true, 0, 999, 0, true, true});
}

Bytes SliceRbsp(const NalUnit& extension) {
    Bytes rbsp = extension.Rbsp();
    return Bytes(rbsp.begin() + MvcNalHeader::kSize, rbsp.end());
}

std::vector<std::vector<NalUnit>> SplitAt(const Bytes& stream, int delimiterType) {
    std::vector<std::vector<NalUnit>> units;
    for (NalUnit& u : NalUnit::Split(stream)) {
        if (u.Type() == delimiterType || units.empty()) units.emplace_back();
        units.back().push_back(std::move(u));
    }
    return units;
}

// The subset SPS: Stereo High, the base SPS's id, and every view after the base view predicting
// from view 0 in list 0 of anchor and non-anchor pictures.
TEST_P(InterViewClip, SubsetSpsDeclaresPredictionFromTheBaseView) {
    std::size_t found = 0;
    for (const NalUnit& u : NalUnit::Split(test::ReadFile(Path("combined.264")))) {
        if (u.Type() != NalUnit::kSubsetSps) continue;
        ++found;
        const Bytes rbsp = u.Rbsp();
        RbspReader r(rbsp);
        auto sps = SequenceParameterSet::Read(r);
        ASSERT_TRUE(sps);
        EXPECT_EQ(sps->profileIdc, 128u);
        EXPECT_EQ(sps->id, 0u);
        ASSERT_TRUE(r.Flag());  // bit_equal_to_one
        auto views = MvcSequenceExtension::Read(r);
        ASSERT_TRUE(views);
        std::vector<std::uint32_t> ids;
        for (std::uint32_t i = 0; i < GetParam().views; ++i) ids.push_back(i);
        EXPECT_EQ(views->viewIds, ids);
        for (std::size_t v = 1; v < views->viewIds.size(); ++v) {
            const auto& refs = views->references[v];
            EXPECT_EQ(refs.anchorL0, std::vector<std::uint32_t>{0});
            EXPECT_EQ(refs.nonAnchorL0, std::vector<std::uint32_t>{0});
            EXPECT_TRUE(refs.anchorL1.empty());
            EXPECT_TRUE(refs.nonAnchorL1.empty());
        }
    }
    EXPECT_GT(found, 0u);
}

// Per access unit, view 1 holds: on the encode's IDR pictures one P slice of the copy PPS, an
// IDR and anchor picture of the base picture's reference kind, frame_num 0 and the base's POC
// lsb; on non-reference base pictures of a shifting variant one non-reference P slice of the
// copy PPS with the base's frame_num and POC lsb; elsewhere the base picture's slices bit for
// bit. Never an inter-view reference itself. dependent_pictures.txt lists the shifted pictures.
TEST_P(InterViewClip, DependentViewHoldsCopiesShiftsAndTheBaseSlices) {
    const auto encode = ReadUnits(Encode());
    const auto combined = SplitAt(test::ReadFile(Path("combined.264")), NalUnit::kAccessUnitDelimiter);
    ASSERT_EQ(combined.size(), encode.size());
    ParameterSets sets;
    std::uint32_t copyPps = 999;
    std::vector<std::pair<std::int64_t, bool>> shiftedByPoc;  // per IDR period, ordered below
    std::vector<std::string> expectedList;
    auto flushPeriod = [&] {
        std::stable_sort(shiftedByPoc.begin(), shiftedByPoc.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& p : shiftedByPoc) expectedList.push_back(p.second ? "shifted" : "base");
        shiftedByPoc.clear();
    };
    for (std::size_t i = 0; i < combined.size(); ++i) {
        SCOPED_TRACE("access unit " + std::to_string(i));
        const AccessUnit& base = encode[i];
        if (base.idr) flushPeriod();
        std::vector<NalUnit> prefixes, dependent;
        bool dependentPart = false;
        for (const NalUnit& u : combined[i]) {
            if (u.Type() == NalUnit::kSps || u.Type() == NalUnit::kPps) {
                ASSERT_TRUE(sets.Add(u));
            }
            dependentPart = dependentPart || u.Type() == NalUnit::kDependentViewDelimiter;
            if (dependentPart && u.Type() == NalUnit::kSliceExtension) dependent.push_back(u);
            if (u.Type() == NalUnit::kPrefix) prefixes.push_back(u);
            if (u.Type() == NalUnit::kPps && base.idr && u.Escaped() != base.pps.front().Escaped())
                copyPps = PictureParameterSet::Parse(u.Rbsp())->id;
        }
        EXPECT_EQ(prefixes.size(), GetParam().prefixUnits ? base.slices.size() : 0u);
        for (const NalUnit& p : prefixes) {
            EXPECT_EQ(HeaderOf(p).viewId, 0u);
            EXPECT_TRUE(HeaderOf(p).interView);
            EXPECT_EQ(HeaderOf(p).anchorPic, base.idr);
        }
        ASSERT_FALSE(dependent.empty());
        const bool shifted = GetParam().shifts && !base.idr && base.refIdc == 0;
        shiftedByPoc.emplace_back(base.poc, shifted);
        for (const NalUnit& u : dependent) {
            const MvcNalHeader h = HeaderOf(u);
            EXPECT_EQ(h.viewId, 1u);
            EXPECT_FALSE(h.interView);
            EXPECT_EQ(h.anchorPic, base.idr);
            EXPECT_EQ(h.nonIdr, !base.idr);
        }
        if (base.idr || shifted) {
            ASSERT_EQ(dependent.size(), 1u);
            EXPECT_EQ(dependent[0].RefIdc(), shifted ? 0 : base.refIdc);
            auto header = SliceHeader::Parse(SliceRbsp(dependent[0]), base.idr, sets);
            ASSERT_TRUE(header);
            EXPECT_EQ(header->sliceType, 0u);  // P
            EXPECT_EQ(header->ppsId, copyPps);
            EXPECT_EQ(header->frameNum, base.header.frameNum);
            EXPECT_EQ(header->pocLsb, base.header.pocLsb);
            if (base.idr) {
                EXPECT_EQ(header->idrPicId, base.header.idrPicId);
            }
        } else {
            ASSERT_EQ(dependent.size(), base.slices.size());
            for (std::size_t s = 0; s < dependent.size(); ++s) {
                EXPECT_EQ(dependent[s].RefIdc(), base.slices[s].RefIdc());
                EXPECT_EQ(SliceRbsp(dependent[s]), base.slices[s].Rbsp());
            }
        }
    }
    flushPeriod();
    ASSERT_NE(copyPps, 999u);
    if (GetParam().shifts) {
        EXPECT_NE(std::find(expectedList.begin(), expectedList.end(), "shifted"), expectedList.end());
    }

    std::istringstream described(std::string(
        [&] { Bytes b = test::ReadFile(Path("dependent_pictures.txt")); return std::string(b.begin(), b.end()); }()));
    std::string line;
    std::getline(described, line);
    std::vector<std::string> listed;
    while (std::getline(described, line)) listed.push_back(line);
    EXPECT_EQ(listed, expectedList);
}

// With every copy replaced by the base IDR picture it copies and the shifted pictures left out
// (no picture refers to them), the dependent view made plain again decodes to the encode's
// pictures but the shifted ones: its verbatim slices predict as the base view's do.
TEST_P(InterViewClip, DependentViewWithCopiesUndoneDecodesAsTheEncode) {
    const auto encode = ReadUnits(Encode());
    const auto dependent = SplitAt(test::ReadFile(Path("dependent.264")), NalUnit::kDependentViewDelimiter);
    ASSERT_EQ(dependent.size(), encode.size());
    Bytes plain;
    for (std::size_t i = 0; i < dependent.size(); ++i) {
        const AccessUnit& base = encode[i];
        const bool shifted = GetParam().shifts && !base.idr && base.refIdc == 0;
        for (const NalUnit& u : base.sps) u.AppendTo(plain);
        for (const NalUnit& u : dependent[i]) {
            if (u.Type() == NalUnit::kPps) u.AppendTo(plain);
            if (u.Type() == NalUnit::kSliceExtension && !base.idr && !shifted)
                NalUnit::FromRbsp(u.RefIdc(), NalUnit::kSlice, SliceRbsp(u)).AppendTo(plain);
        }
        if (base.idr)
            for (const NalUnit& u : base.slices) u.AppendTo(plain);
    }
    const std::string path = test::TempDir("undone") + "/plain.264";
    test::WriteFile(path, plain);

    std::vector<std::string> expected = FfmpegReference::FrameMd5(Encode(), "yuv420p");
    Bytes text = test::ReadFile(Path("dependent_pictures.txt"));
    std::istringstream described(std::string(text.begin(), text.end()));
    std::string line;
    std::getline(described, line);
    std::vector<std::string> kept;
    for (std::size_t i = 0; std::getline(described, line) && i < expected.size(); ++i)
        if (line == "base") kept.push_back(expected[i]);
    EXPECT_EQ(FfmpegReference::FrameMd5(path, "yuv420p"), kept);
}

INSTANTIATE_TEST_SUITE_P(Builder, InterViewClip, ::testing::ValuesIn(kVariants),
                         [](const auto& info) { return std::string(info.param.name); });

// The cavlc encode without its first P picture: the B pictures after it have no reference that
// follows them, so list 1 would start with the IDR picture, whose copy moves differently.
std::string EncodeWithoutFirstP(const std::string& dir) {
    const auto units = ReadUnits(Variant("cavlc", "encode.264"));
    Bytes stream;
    bool dropped = false;
    for (const AccessUnit& u : units) {
        for (const auto* group : {&u.sps, &u.pps, &u.sei}) {
            for (const NalUnit& n : *group) n.AppendTo(stream);
        }
        if (!dropped && u.header.sliceType == 0) {
            dropped = true;
            continue;
        }
        for (const NalUnit& n : u.slices) n.AppendTo(stream);
    }
    test::WriteFile(dir + "/no_first_p.264", stream);
    return dir + "/no_first_p.264";
}

struct RefusalCase {
    const char* name;
    const char* arguments;  // {encode}: the cavlc encode, {dir}: a scratch folder
    int status;
    const char* message;
};

class InterViewBuilderRefuses : public ::testing::TestWithParam<RefusalCase> {};

// What cannot become an inter-view clip gives its reason and no file at all.
TEST_P(InterViewBuilderRefuses, WithItsReasonAndNoFile) {
    const std::string scratch = test::TempDir(std::string(GetParam().name) + "_input");
    const std::string out = test::TempDir(GetParam().name);
    std::string arguments = GetParam().arguments;
    const std::pair<std::string, std::string> values[] = {
        {"{encode}", Variant("cavlc", "encode.264")},
        {"{stereo}", Variant("cavlc", "combined.264")},
        {"{no_first_p}", arguments.find("{no_first_p}") != std::string::npos ? EncodeWithoutFirstP(scratch) : ""},
        {"{missing}", scratch + "/missing.264"},
    };
    for (const auto& [key, value] : values)
        for (auto at = arguments.find(key); at != std::string::npos; at = arguments.find(key))
            arguments.replace(at, key.size(), "'" + value + "'");
    int status = 0;
    const std::string message =
        test::Run("'" + test::BuilderPath() + "' " + arguments + " '" + out + "' 2>&1", &status);
    EXPECT_EQ(status, GetParam().status) << message;
    EXPECT_NE(message.find(GetParam().message), std::string::npos) << message;
    EXPECT_TRUE(std::filesystem::is_empty(out));
}

INSTANTIATE_TEST_SUITE_P(
    Builder, InterViewBuilderRefuses,
    ::testing::Values(
        RefusalCase{"already_stereo", "--inter-view {stereo}", 1, "not a plain H.264 stream: NAL unit type 15"},
        RefusalCase{"no_later_reference", "--inter-view {no_first_p}", 1, "has no later reference picture"},
        RefusalCase{"one_view", "--inter-view --views 1 {encode}", 1, "declares 2 to 1024 views, not 1"},
        RefusalCase{"missing_file", "--inter-view {missing}", 1, "cannot read"},
        RefusalCase{"shift_without_inter_view", "--shift {encode} {encode}", 2, "usage:"},
        RefusalCase{"two_encodes", "--inter-view {encode} {encode}", 2, "usage:"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qivo::mvc
