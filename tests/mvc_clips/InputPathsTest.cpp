#include <gtest/gtest.h>

#include <algorithm>

#include "input/CMVCCombiner.h"
#include "input/CTSDemuxFeeder.h"
#include "tests/mvc_clips/DependentViewExtractor.h"
#include "tests/mvc_clips/MvcMedia.h"
#include "tests/mvc_clips/NalUnit.h"
#include "tests/support/FfmpegReference.h"

namespace qivo {
namespace {

using mvc::Bytes;
using mvc::NalUnit;
namespace test = mvc::test;
using qivo_test::FfmpegReference;

constexpr std::int64_t kPictures = 24;

// Everything a started feeder publishes, read in pieces of an awkward size.
Bytes Drain(CDataFeeder& feeder, std::uint32_t piece = 1000) {
    Bytes all, buffer(piece);
    std::uint32_t got = 0;
    while (feeder.Read(buffer.data(), piece, &got)) all.insert(all.end(), buffer.begin(), buffer.begin() + got);
    return all;
}

struct DemuxCase {
    const char* name;
    const char* file;
    std::uint8_t streamType;
    const char* elementaryStream;  // empty: nothing of that type in the file
};

class TransportStreamView : public ::testing::TestWithParam<DemuxCase> {};

// Each view's transport stream gives back exactly its elementary stream, one PES packet per
// access unit, to the stream type of its view and to no other.
TEST_P(TransportStreamView, GivesItsElementaryStreamToItsStreamTypeOnly) {
    CTSDemuxFeeder feeder;
    feeder.SetTsStream(test::MediaPath(GetParam().file), GetParam().streamType);
    ASSERT_TRUE(feeder.Start());
    Bytes published = Drain(feeder);
    feeder.Stop();
    const std::string expected = GetParam().elementaryStream;
    if (expected.empty()) {
        EXPECT_TRUE(published.empty());
        EXPECT_EQ(feeder.countedFrames, 0);
    } else {
        EXPECT_EQ(published, test::ReadFile(test::MediaPath(expected)));
        EXPECT_EQ(feeder.countedFrames, kPictures);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Builder, TransportStreamView,
    ::testing::Values(DemuxCase{"base_ts", "base.ts", 27, "base.264"},
                      DemuxCase{"dependent_ts", "dependent.ts", 32, "dependent.264"},
                      DemuxCase{"base_m2ts", "base.m2ts", 27, "base.264"},
                      DemuxCase{"dependent_m2ts", "dependent.m2ts", 32, "dependent.264"},
                      DemuxCase{"base_ts_asked_for_32", "base.ts", 32, ""},
                      DemuxCase{"dependent_ts_asked_for_27", "dependent.ts", 27, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The access units of a view, each opened by its delimiter.
std::vector<Bytes> AccessUnits(const Bytes& stream, int delimiter) {
    std::vector<Bytes> units;
    for (const NalUnit& u : NalUnit::Split(stream)) {
        if (u.Type() == delimiter || units.empty()) units.emplace_back();
        u.AppendTo(units.back());
    }
    return units;
}

struct CombineCase {
    const char* name;
    const char* base;
    const char* dependent;  // null: the base file is the whole clip
    bool transportStreams;
    // The encode of the base view, and of the dependent view when that decodes on its own (not
    // when it predicts from the base view).
    const char* baseEncode = "left.264";
    const char* dependentEncode = "right.264";
};

class StereoInput : public ::testing::TestWithParam<CombineCase> {};

// However the clip comes (one combined stream, two elementary streams, two transport streams),
// the combiner hands out one access unit of each view in turn, base view first, and the result
// decodes as the two encodes: the base view by a plain decoder, the dependent view once
// extracted (where it does not predict from the base view).
TEST_P(StereoInput, InterleavesTheViewsAccessUnitByAccessUnit) {
    const CombineCase& c = GetParam();
    CMVCCombiner combiner;
    const std::string base = test::MediaPath(c.base);
    const std::string dependent = c.dependent ? test::MediaPath(c.dependent) : "";
    if (c.transportStreams)
        combiner.SetTsFiles(base.c_str(), dependent.c_str());
    else
        combiner.SetFiles(base.c_str(), c.dependent ? dependent.c_str() : nullptr);
    ASSERT_TRUE(combiner.Start());
    Bytes combined = Drain(combiner);
    combiner.Stop();

    if (!c.dependent) {
        EXPECT_EQ(combined, test::ReadFile(base));
    } else {
        const std::string folder = std::string(c.base).substr(0, std::string(c.base).rfind('/') + 1);
        auto baseUnits = AccessUnits(test::ReadFile(test::MediaPath(folder + "base.264")), NalUnit::kAccessUnitDelimiter);
        auto dependentUnits =
            AccessUnits(test::ReadFile(test::MediaPath(folder + "dependent.264")), NalUnit::kDependentViewDelimiter);
        ASSERT_EQ(baseUnits.size(), static_cast<std::size_t>(kPictures));
        ASSERT_EQ(dependentUnits.size(), static_cast<std::size_t>(kPictures));
        Bytes expected;
        for (std::size_t i = 0; i < baseUnits.size(); ++i) {
            expected.insert(expected.end(), baseUnits[i].begin(), baseUnits[i].end());
            expected.insert(expected.end(), dependentUnits[i].begin(), dependentUnits[i].end());
        }
        EXPECT_EQ(combined, expected);
    }

    const std::string dir = test::TempDir(c.name);
    test::WriteFile(dir + "/combined.264", combined);
    EXPECT_EQ(FfmpegReference::FrameMd5(dir + "/combined.264", "yuv420p"),
              FfmpegReference::FrameMd5(test::MediaPath(c.baseEncode), "yuv420p"));
    if (!c.dependentEncode) return;
    test::WriteFile(dir + "/dependent.264", mvc::DependentViewExtractor::Extract(combined));
    EXPECT_EQ(FfmpegReference::FrameMd5(dir + "/dependent.264", "yuv420p"),
              FfmpegReference::FrameMd5(test::MediaPath(c.dependentEncode), "yuv420p"));
}

INSTANTIATE_TEST_SUITE_P(
    Builder, StereoInput,
    ::testing::Values(CombineCase{"combined", "combined.264", nullptr, false},
                      CombineCase{"elementary_streams", "base.264", "dependent.264", false},
                      CombineCase{"transport_streams", "base.ts", "dependent.ts", true},
                      CombineCase{"m2ts", "base.m2ts", "dependent.m2ts", true},
                      CombineCase{"prefix_elementary_streams", "prefix/base.264", "prefix/dependent.264", false},
                      CombineCase{"inter_view_elementary_streams", "interview/cabac/base.264",
                                  "interview/cabac/dependent.264", false, "interview/cabac/encode.264", nullptr},
                      CombineCase{"inter_view_transport_streams", "interview/cabac/base.ts",
                                  "interview/cabac/dependent.ts", true, "interview/cabac/encode.264", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qivo
