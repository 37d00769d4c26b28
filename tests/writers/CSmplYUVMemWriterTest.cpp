/*
 * Tests a writer that turns decoded NV12 surfaces into planar pictures laid out luma, Cb, Cr,
 * cropped to each surface's crop window. It hands them to a FrameRecord, either in the record's
 * own buffer or in a slot the record is aimed at. TestSurface builds surfaces whose every sample
 * encodes its view, row and column. Visible and Compose rebuild, from the same formulas, the bytes
 * the writer should produce for one view alone, views side by side or views stacked. Table tests
 * follow the record's pictures, ready flag and count surface by surface; others cover metadata,
 * StoreFrame calls seen through a subclass, initialisation, bad input, refused geometries and
 * buffer reuse.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "common/CEnvFile.h"
#include "writers/CSmplYUVMemWriter.h"
#include "writers/Composition.h"
#include "writers/FrameRecord.h"

namespace {

using qivo::CSmplYUVMemWriter;
using qivo::FrameRecord;
using Bytes = std::vector<std::uint8_t>;

// A decoder surface as the runtime hands it over: allocated size, pitch and crop window.
struct Geometry {
    // The default surface is 16 x 8 samples stored with a 32-byte pitch, with a 12 x 6 crop window
    // at (2, 2). That gives 108-byte pictures per view: 72 luma, 18 Cb and 18 Cr bytes.
    mfxU16 width = 16;
    mfxU16 height = 8;
    std::size_t pitch = 32;
    mfxU16 cropX = 2;
    mfxU16 cropY = 2;
    mfxU16 cropW = 12;
    mfxU16 cropH = 6;
};

// Recognisable samples: a luma byte of a 16-wide surface reads 0xYX (row, column), a chroma
// pair of row r, pair i reads Cb 0xRI and Cr 0xRI + 0x40, and view 1 sets the top bit. Bytes
// outside the planes' width (the pitch's padding) are 0xEE.
std::uint8_t LumaValue(std::uint32_t view, std::size_t x, std::size_t y) {
    // Only seven bits hold the position, so values repeat beyond 8 rows of 16. For example, view 0
    // at (2, 2) reads 0x22 and view 1 there reads 0xA2.
    return static_cast<std::uint8_t>(view * 0x80 + ((y * 16 + x) & 0x7F));
}
std::uint8_t CbValue(std::uint32_t view, std::size_t pair, std::size_t row) {
    // Six bits for the position leave room for the Cr offset of 0x40: row 1, pair 1 gives Cb 0x11
    // and Cr 0x51.
    return static_cast<std::uint8_t>(view * 0x80 + ((row * 16 + pair) & 0x3F));
}
std::uint8_t CrValue(std::uint32_t view, std::size_t pair, std::size_t row) {
    return static_cast<std::uint8_t>(CbValue(view, pair, row) + 0x40);
}
constexpr std::uint8_t kPadding = 0xEE;

class TestSurface {
public:
    explicit TestSurface(std::uint32_t view, const Geometry& g = {}, mfxU32 fourCC = MFX_FOURCC_NV12)
        : luma_(g.pitch * g.height, kPadding), chroma_(g.pitch * (g.height / 2), kPadding) {
        for (std::size_t y = 0; y < g.height; ++y)
            for (std::size_t x = 0; x < std::min<std::size_t>(g.width, g.pitch); ++x) luma_[y * g.pitch + x] = LumaValue(view, x, y);
        for (std::size_t row = 0; row < g.height / 2u; ++row)
            for (std::size_t pair = 0; pair < g.width / 2u && 2 * pair + 1 < g.pitch; ++pair) {
                chroma_[row * g.pitch + 2 * pair] = CbValue(view, pair, row);
                chroma_[row * g.pitch + 2 * pair + 1] = CrValue(view, pair, row);
            }
        mfxFrameInfo& info = surface.Info;
        info.FourCC = fourCC;
        info.ChromaFormat = MFX_CHROMAFORMAT_YUV420;
        info.Width = g.width;
        info.Height = g.height;
        info.CropX = g.cropX;
        info.CropY = g.cropY;
        info.CropW = g.cropW;
        info.CropH = g.cropH;
        info.FrameId.ViewId = static_cast<mfxU16>(view);
        info.FrameRateExtN = 30000;
        info.FrameRateExtD = 1001;
        info.PicStruct = MFX_PICSTRUCT_PROGRESSIVE;
        surface.Data.Y = luma_.data();
        surface.Data.UV = chroma_.data();
        // The pitch is split into 16-bit halves; 32 gives a high half of 0 and a low half of 32.
        surface.Data.PitchHigh = static_cast<mfxU16>(g.pitch >> 16);
        surface.Data.PitchLow = static_cast<mfxU16>(g.pitch & 0xFFFF);
    }

    // Fill overwrites the padding too, so a later count sees only the three given values.
    void Fill(std::uint8_t y, std::uint8_t cb, std::uint8_t cr) {
        std::fill(luma_.begin(), luma_.end(), y);
        for (std::size_t i = 0; i + 1 < chroma_.size(); i += 2) {
            chroma_[i] = cb;
            chroma_[i + 1] = cr;
        }
    }

    mfxFrameSurface1 surface{};

private:
    Bytes luma_;
    Bytes chroma_;
};

// The visible rows of one view, as the eye sees the crop window.
struct Planes {
    std::vector<Bytes> y, cb, cr;
};

// In chroma the window starts at half of CropX and CropY, rounded down, and spans half its width
// and height. Crop(4, 3, 10, 4) therefore reads chroma rows 1 and 2, pairs 2 to 6.
Planes Visible(std::uint32_t view, const Geometry& g) {
    Planes p;
    for (std::size_t r = 0; r < g.cropH; ++r) {
        Bytes row;
        for (std::size_t c = 0; c < g.cropW; ++c) row.push_back(LumaValue(view, g.cropX + c, g.cropY + r));
        p.y.push_back(row);
    }
    for (std::size_t r = 0; r < g.cropH / 2u; ++r) {
        Bytes cb, cr;
        for (std::size_t c = 0; c < g.cropW / 2u; ++c) {
            cb.push_back(CbValue(view, g.cropX / 2u + c, g.cropY / 2u + r));
            cr.push_back(CrValue(view, g.cropX / 2u + c, g.cropY / 2u + r));
        }
        p.cb.push_back(cb);
        p.cr.push_back(cr);
    }
    return p;
}

enum class Layout { kSideBySide, kStacked };

// Side by side: each output row is the same row of every view, left to right. Stacked: each
// area holds the views' whole blocks one after another (a single view is a stack of one).
Bytes Compose(Layout layout, const std::vector<std::uint32_t>& viewsInPlace, const Geometry& g) {
    std::vector<Planes> views;
    for (std::uint32_t v : viewsInPlace) views.push_back(Visible(v, g));
    Bytes out;
    // Planes follow each other as luma, Cb, Cr, and within each plane the views are arranged by
    // the layout. Two default views side by side give 6 luma rows of 24 bytes, then 3 Cb and 3 Cr
    // rows of 12, 216 bytes in all.
    for (auto plane : {&Planes::y, &Planes::cb, &Planes::cr}) {
        // The row count is taken from the first view; every view uses the same geometry g.
        const std::size_t rows = (views.front().*plane).size();
        if (layout == Layout::kSideBySide) {
            for (std::size_t r = 0; r < rows; ++r)
                for (const Planes& v : views) out.insert(out.end(), (v.*plane)[r].begin(), (v.*plane)[r].end());
        } else {
            for (const Planes& v : views)
                for (const Bytes& row : v.*plane) out.insert(out.end(), row.begin(), row.end());
        }
    }
    return out;
}

struct Picture {
    Layout layout;
    std::vector<std::uint32_t> viewsInPlace;  // left to right, or top to bottom
};

struct PackingCase {
    std::string name;
    // viewCount and flags go to the writer's constructor. The flags choose side by side or
    // top-bottom composition and whether the views swap places.
    std::uint32_t viewCount;
    std::uint16_t flags;
    Geometry geometry;
    std::vector<std::uint32_t> deliveredViews;  // view ids in decoding order
    std::vector<bool> readyAfter;               // the record's flag after each surface
    std::vector<Picture> pictures;              // what the record holds, in order
};

Geometry Crop(mfxU16 x, mfxU16 y, mfxU16 w, mfxU16 h) {
    Geometry g;
    g.cropX = x;
    g.cropY = y;
    g.cropW = w;
    g.cropH = h;
    return g;
}

// Rows wide enough for whole blocks of the chroma split as well as single pairs after them.
Geometry Wide() {
    Geometry g;
    // Width 48 with pitch 64 leaves 16 bytes of padding per row. The 40-wide crop at column 4
    // reads 20 chroma pairs per row, starting at pair 2.
    g.width = 48;
    g.pitch = 64;
    g.cropX = 4;
    g.cropW = 40;
    return g;
}

// In the composed cases the first surface of a pair leaves the record not ready and the second
// completes it. Swapping puts view 1 first in place while the views still arrive in order 0, 1.
const PackingCase kPackingCases[] = {
    {"SingleView", 1, 0, {}, {0}, {true}, {{Layout::kStacked, {0}}}},
    {"WholeSurface", 1, 0, Crop(0, 0, 16, 8), {0}, {true}, {{Layout::kStacked, {0}}}},
    // An odd CropY starts the chroma at row CropY / 2.
    {"OddCropRow", 1, 0, Crop(4, 3, 10, 4), {0}, {true}, {{Layout::kStacked, {0}}}},
    {"WideRows", 1, 0, Wide(), {0}, {true}, {{Layout::kStacked, {0}}}},
    {"WideRowsSideBySideSwapped", 2, qivo::kWriterSideBySide | qivo::kWriterSwapViews, Wide(), {0, 1}, {false, true},
     {{Layout::kSideBySide, {1, 0}}}},
    {"SideBySide", 2, qivo::kWriterSideBySide, {}, {0, 1}, {false, true}, {{Layout::kSideBySide, {0, 1}}}},
    {"SideBySideSwapped", 2, qivo::kWriterSideBySide | qivo::kWriterSwapViews, {}, {0, 1}, {false, true},
     {{Layout::kSideBySide, {1, 0}}}},
    {"TopBottom", 2, qivo::kWriterTopBottom, {}, {0, 1}, {false, true}, {{Layout::kStacked, {0, 1}}}},
    {"TopBottomSwapped", 2, qivo::kWriterTopBottom | qivo::kWriterSwapViews, {}, {0, 1}, {false, true},
     {{Layout::kStacked, {1, 0}}}},
    {"TwoComposedPictures", 2, qivo::kWriterSideBySide, {}, {0, 1, 0, 1}, {false, true, false, true},
     {{Layout::kSideBySide, {0, 1}}, {Layout::kSideBySide, {0, 1}}}},
    // Without a stereo layout every view is a picture of its own, in the decoder's order.
    {"MvcPairWithoutComposition", 2, 0, {}, {0, 1, 1, 0}, {true, true, true, true},
     {{Layout::kStacked, {0}}, {Layout::kStacked, {1}}, {Layout::kStacked, {1}}, {Layout::kStacked, {0}}}},
};

class Packing : public testing::TestWithParam<PackingCase> {};

TEST_P(Packing, RecordHoldsPackedPictures) {
    const PackingCase& c = GetParam();
    FrameRecord record;
    // The first argument supplies no environment; Init alone makes this writer usable.
    CSmplYUVMemWriter writer({}, c.viewCount, record, c.flags);
    ASSERT_EQ(writer.Init(MFX_FOURCC_YV12), MFX_ERR_NONE);

    std::vector<Bytes> pictures;
    for (std::size_t i = 0; i < c.deliveredViews.size(); ++i) {
        TestSurface surface(c.deliveredViews[i], c.geometry);
        ASSERT_EQ(writer.WriteSurface(&surface.surface), MFX_ERR_NONE) << "surface " << i;
        EXPECT_EQ(record.IsReady(), c.readyAfter[i]) << "surface " << i;
        if (record.IsReady()) {
            pictures.push_back(record.data);
            EXPECT_EQ(record.width, c.geometry.cropW);  // one view, also when composed
            EXPECT_EQ(record.height, c.geometry.cropH);
            // Clearing lets the next completed picture set the flag anew, so each picture is
            // collected once.
            record.ClearReady();
        }
    }
    ASSERT_EQ(pictures.size(), c.pictures.size());
    for (std::size_t i = 0; i < pictures.size(); ++i)
        EXPECT_EQ(pictures[i], Compose(c.pictures[i].layout, c.pictures[i].viewsInPlace, c.geometry))
            << "picture " << i;
    // count grows by one for each completed picture and is not reset by ClearReady.
    EXPECT_EQ(record.count, c.pictures.size());
}

// Aimed at a slot, the record takes every picture there, the same bytes it would hold in its own
// buffer, which stays untouched.
TEST_P(Packing, AnAimedRecordHoldsThePicturesInItsSlot) {
    const PackingCase& c = GetParam();
    FrameRecord record;
    CSmplYUVMemWriter writer({}, c.viewCount, record, c.flags);
    ASSERT_EQ(writer.Init(MFX_FOURCC_YV12), MFX_ERR_NONE);
    // Without flags each view is a picture of its own, so the slot holds one view; with a layout
    // it holds all of them.
    const std::size_t views = c.flags != 0 ? c.viewCount : 1;
    // Each view takes 3 x W x H / 2 bytes, 108 for 12 x 6. The slot starts as padding, so any byte
    // the writer leaves unwritten would show in the comparison.
    Bytes slot(views * (3u * c.geometry.cropW * c.geometry.cropH / 2), kPadding);
    record.AimAt(slot.data(), slot.size());

    std::vector<Bytes> pictures;
    for (std::size_t i = 0; i < c.deliveredViews.size(); ++i) {
        TestSurface surface(c.deliveredViews[i], c.geometry);
        ASSERT_EQ(writer.WriteSurface(&surface.surface), MFX_ERR_NONE) << "surface " << i;
        if (record.IsReady()) {
            // picture and pictureRoom describe the slot, not the record's own data.
            EXPECT_EQ(record.picture, slot.data());
            EXPECT_EQ(record.pictureRoom, slot.size());
            pictures.push_back(slot);
            record.ClearReady();
        }
    }
    // The record's own buffer is never filled while every picture fits the slot.
    EXPECT_TRUE(record.data.empty());
    ASSERT_EQ(pictures.size(), c.pictures.size());
    for (std::size_t i = 0; i < pictures.size(); ++i)
        EXPECT_EQ(pictures[i], Compose(c.pictures[i].layout, c.pictures[i].viewsInPlace, c.geometry))
            << "picture " << i;
}

INSTANTIATE_TEST_SUITE_P(Writers, Packing, testing::ValuesIn(kPackingCases),
                         [](const testing::TestParamInfo<PackingCase>& info) { return info.param.name; });

// A picture larger than the slot the record is aimed at goes into the record's own buffer, and
// the slot keeps its bytes.
TEST(CSmplYUVMemWriter, APictureLargerThanTheSlotGoesIntoTheRecord) {
    FrameRecord record;
    CSmplYUVMemWriter writer({}, 1, record, 0);
    writer.Init(MFX_FOURCC_YV12);
    TestSurface surface(0);  // a 12 x 6 picture: 108 bytes
    // One byte short of the 108 the picture needs.
    Bytes slot(107, kPadding);
    record.AimAt(slot.data(), slot.size());
    ASSERT_EQ(writer.WriteSurface(&surface.surface), MFX_ERR_NONE);
    ASSERT_TRUE(record.IsReady());
    // The record falls back to its own buffer and points picture at it.
    EXPECT_EQ(record.picture, record.data.data());
    EXPECT_EQ(record.data, Compose(Layout::kStacked, {0}, Geometry{}));
    EXPECT_EQ(slot, Bytes(107, kPadding));
}

// The crop window by its literal bytes, independent of the composing helper above.
TEST(CSmplYUVMemWriter, CropOffsetsSelectTheWindow) {
    FrameRecord record;
    CSmplYUVMemWriter writer({}, 1, record, 0);
    writer.Init(MFX_FOURCC_YV12);
    TestSurface surface(0);  // 16 x 8, crop 12 x 6 at (2, 2), pitch 32
    ASSERT_EQ(writer.WriteSurface(&surface.surface), MFX_ERR_NONE);
    const Bytes& d = record.data;
    // The picture is 72 luma bytes, then 3 rows of 6 Cb bytes and 3 rows of 6 Cr bytes.
    ASSERT_EQ(d.size(), 12u * 6 + 2 * 6 * 3);
    // Output row 0 is surface row 2, columns 2 to 13.
    EXPECT_EQ(Bytes(d.begin(), d.begin() + 12), (Bytes{0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2A, 0x2B, 0x2C, 0x2D}));
    // The next output row starts at row 3, column 2, with no padding between rows.
    EXPECT_EQ(d[12], 0x32);
    // The last luma byte is row 7, column 13: 7 x 16 + 13 = 0x7D.
    EXPECT_EQ(d[71], 0x7D);
    // Cb from chroma row 1, pairs 1 to 6; then Cr the same.
    EXPECT_EQ(Bytes(d.begin() + 72, d.begin() + 78), (Bytes{0x11, 0x12, 0x13, 0x14, 0x15, 0x16}));
    // The last Cb byte is chroma row 3, pair 6.
    EXPECT_EQ(d[89], 0x36);
    EXPECT_EQ(Bytes(d.begin() + 90, d.begin() + 96), (Bytes{0x51, 0x52, 0x53, 0x54, 0x55, 0x56}));
    // The last Cr byte is that Cb value, 0x36, plus 0x40.
    EXPECT_EQ(d[107], 0x76);
}

TEST(CSmplYUVMemWriter, FullHdPictureAreas) {
    Geometry g;
    g.width = 1920;
    // 1088 rows are allocated and rows are 2048 bytes apart, but only the 1920 x 1080 window may
    // count toward the picture's size.
    g.height = 1088;
    g.pitch = 2048;
    g.cropX = g.cropY = 0;
    g.cropW = 1920;
    g.cropH = 1080;
    TestSurface surface(0, g);
    surface.Fill(0x10, 0x80, 0xF0);
    FrameRecord record;
    CSmplYUVMemWriter writer({}, 1, record, 0);
    writer.Init(MFX_FOURCC_YV12);
    ASSERT_EQ(writer.WriteSurface(&surface.surface), MFX_ERR_NONE);
    const Bytes& d = record.data;
    // 1920 x 1080 = 2073600 luma bytes, then two planes of 960 x 540 = 518400 chroma bytes:
    // 3110400 in all.
    ASSERT_EQ(d.size(), 3110400u);
    EXPECT_EQ(std::count(d.begin(), d.begin() + 2073600, 0x10), 2073600);
    EXPECT_EQ(std::count(d.begin() + 2073600, d.begin() + 2592000, 0x80), 518400);
    EXPECT_EQ(std::count(d.begin() + 2592000, d.end(), 0xF0), 518400);
}

TEST(CSmplYUVMemWriter, RecordFieldsComeFromTheLastView) {
    FrameRecord record;
    CSmplYUVMemWriter writer({}, 2, record, qivo::kWriterTopBottom);
    writer.Init(MFX_FOURCC_YV12);
    TestSurface left(0), right(1);
    for (TestSurface* s : {&left, &right}) {
        s->surface.Info.FrameRateExtN = 24000;
        s->surface.Info.FrameRateExtD = 1001;
        s->surface.Info.PicStruct = MFX_PICSTRUCT_FIELD_TFF;
        s->surface.Info.AspectRatioW = 4;
        s->surface.Info.AspectRatioH = 3;
    }
    // Only the aspect ratio differs between the views, so a 16:11 record shows its fields were
    // taken from the second, last surface.
    right.surface.Info.AspectRatioW = 16;
    right.surface.Info.AspectRatioH = 11;

    ASSERT_EQ(writer.WriteSurface(&left.surface), MFX_ERR_NONE);
    EXPECT_FALSE(record.IsReady());
    // Nothing reaches the record until the picture's last view arrives.
    EXPECT_EQ(record.count, 0u);
    EXPECT_TRUE(record.data.empty());
    ASSERT_EQ(writer.WriteSurface(&right.surface), MFX_ERR_NONE);
    ASSERT_TRUE(record.IsReady());
    EXPECT_EQ(record.count, 1u);
    EXPECT_EQ(record.rateNumerator, 24000u);
    EXPECT_EQ(record.rateDenominator, 1001u);
    EXPECT_EQ(record.width, 12);
    EXPECT_EQ(record.height, 6);
    EXPECT_EQ(record.picStruct, MFX_PICSTRUCT_FIELD_TFF);
    EXPECT_EQ(record.aspectWidth, 16);
    EXPECT_EQ(record.aspectHeight, 11);
    // Two views of 108 bytes each.
    EXPECT_EQ(record.data.size(), 2u * (12 * 6 + 2 * 6 * 3));
}

// What the base class hands to StoreFrame, seen through a writer of its own.
class RecordingWriter : public qivo::CSmplYUVWriter {
public:
    using CSmplYUVWriter::CSmplYUVWriter;
    // The picture bytes are ignored. Only the surface's view id, the index and the byte count are
    // recorded, and result decides the call's outcome.
    int StoreFrame(const mfxFrameSurface1& surface, std::uint32_t viewIndex, const std::uint8_t*,
                   std::uint32_t count) override {
        calls.push_back({surface.Info.FrameId.ViewId, viewIndex, count});
        return result;
    }
    struct Call {
        std::uint32_t surfaceView, viewIndex, count;
        bool operator==(const Call&) const = default;
    };
    std::vector<Call> calls;
    int result = 0;
};

void PrintTo(const RecordingWriter::Call& c, std::ostream* os) {
    *os << "{view " << c.surfaceView << ", index " << c.viewIndex << ", " << c.count << " bytes}";
}

TEST(CSmplYUVWriter, StoreFrameGetsViewIndexAndPictureBytes) {
    struct Case {
        std::uint32_t viewCount;
        std::uint16_t flags;
        Geometry geometry;
        std::vector<std::uint32_t> deliveredViews;
        std::vector<RecordingWriter::Call> calls;
    };
    // Without a layout each view is stored alone under its own index. A composed picture is stored
    // once, after the last surface, with index 0 and both views' bytes. The surface passed is that
    // last one even when the views swap. A 13 x 7 crop gives 3 x 13 x 7 / 2 = 136 bytes, against
    // 91 + 2 x 18 = 127 packed.
    const Case cases[] = {
        {2, 0, {}, {0, 1}, {{0, 0, 108}, {1, 1, 108}}},
        {2, qivo::kWriterSideBySide, {}, {0, 1}, {{1, 0, 216}}},
        {2, qivo::kWriterTopBottom | qivo::kWriterSwapViews, {}, {0, 1}, {{1, 0, 216}}},
        // Odd sizes: 3 x W x H / 2 per view, a little more than the packed planes.
        {1, 0, Crop(2, 1, 13, 7), {0}, {{0, 0, 136}}},
        {2, qivo::kWriterTopBottom, Crop(2, 1, 13, 7), {0, 1}, {{1, 0, 272}}},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // This constructor takes no record; StoreFrame receives the pictures instead.
        RecordingWriter writer({}, c.viewCount, c.flags);
        writer.Init(MFX_FOURCC_YV12);
        for (std::uint32_t view : c.deliveredViews) {
            TestSurface surface(view, c.geometry);
            EXPECT_EQ(writer.WriteSurface(&surface.surface), MFX_ERR_NONE) << "case " << i;
        }
        EXPECT_EQ(writer.calls, c.calls) << "case " << i;
    }
}

TEST(CSmplYUVWriter, FailedStoreFrame) {
    RecordingWriter writer({}, 1, 0);
    writer.Init(MFX_FOURCC_YV12);
    // A nonzero StoreFrame result makes WriteSurface report MFX_ERR_UNDEFINED_BEHAVIOR after the
    // single call.
    writer.result = 1;
    TestSurface surface(0);
    EXPECT_EQ(writer.WriteSurface(&surface.surface), MFX_ERR_UNDEFINED_BEHAVIOR);
    EXPECT_EQ(writer.calls.size(), 1u);
}

TEST(CSmplYUVMemWriter, NotInitialisedIsReportedOnce) {
    qivo::CEnvFile env;
    FrameRecord record;
    // The supplier hands the writer an environment whose collected error text is checked below.
    CSmplYUVMemWriter writer([&env]() -> qivo::CEnvironment* { return &env; }, 1, record, 0);
    TestSurface surface(0);
    // The output format reads as YV12 even before Init.
    EXPECT_EQ(writer.OutputFourCC(), static_cast<mfxU32>(MFX_FOURCC_YV12));
    EXPECT_EQ(writer.WriteSurface(&surface.surface), MFX_ERR_NOT_INITIALIZED);
    EXPECT_EQ(env.ErrorText(), "ERROR: member function called before initialization (-8),\tsrc\\qivo_utils (1785)\n\n");
    EXPECT_FALSE(record.IsReady());
    EXPECT_EQ(record.count, 0u);

    // Close makes it uninitialised again; Init of an initialised writer starts afresh.
    writer.Init(MFX_FOURCC_YV12);
    // A second Init on an initialised writer is accepted, and the write after it succeeds.
    writer.Init(MFX_FOURCC_YV12);
    ASSERT_EQ(writer.WriteSurface(&surface.surface), MFX_ERR_NONE);
    record.ClearReady();
    writer.Close();
    EXPECT_FALSE(writer.Initialised());
    // After Close a write is refused again, and the record's count keeps the one picture written
    // before.
    EXPECT_EQ(writer.WriteSurface(&surface.surface), MFX_ERR_NOT_INITIALIZED);
    EXPECT_EQ(record.count, 1u);
}

TEST(CSmplYUVMemWriter, NotInitialisedWithoutEnvironment) {
    FrameRecord record;
    TestSurface surface(0);
    // Neither an empty supplier nor one returning null changes the result: the uninitialised
    // writer still reports MFX_ERR_NOT_INITIALIZED.
    CSmplYUVMemWriter noSource({}, 1, record, 0);
    EXPECT_EQ(noSource.WriteSurface(&surface.surface), MFX_ERR_NOT_INITIALIZED);
    CSmplYUVMemWriter emptySlot([]() -> qivo::CEnvironment* { return nullptr; }, 1, record, 0);
    EXPECT_EQ(emptySlot.WriteSurface(&surface.surface), MFX_ERR_NOT_INITIALIZED);
}

TEST(CSmplYUVMemWriter, MissingSurfaceOrPlanes) {
    FrameRecord record;
    CSmplYUVMemWriter writer({}, 1, record, 0);
    writer.Init(MFX_FOURCC_YV12);
    // A null surface and surfaces missing either plane all return MFX_ERR_NULL_PTR and leave the
    // record untouched.
    EXPECT_EQ(writer.WriteSurface(nullptr), MFX_ERR_NULL_PTR);
    TestSurface noLuma(0), noChroma(0);
    noLuma.surface.Data.Y = nullptr;
    noChroma.surface.Data.UV = nullptr;
    EXPECT_EQ(writer.WriteSurface(&noLuma.surface), MFX_ERR_NULL_PTR);
    EXPECT_EQ(writer.WriteSurface(&noChroma.surface), MFX_ERR_NULL_PTR);
    EXPECT_FALSE(record.IsReady());
    EXPECT_EQ(record.count, 0u);
}

TEST(CSmplYUVMemWriter, OnlyNv12IntoYv12) {
    struct Case {
        mfxU32 outputFourCC;
        mfxU32 surfaceFourCC;
    };
    // Only an NV12 surface into YV12 output is supported. A YV12 or P010 surface into YV12 output
    // is refused, and so is NV12 into NV12 output.
    for (const Case& c : {Case{MFX_FOURCC_YV12, MFX_FOURCC_YV12}, Case{MFX_FOURCC_YV12, MFX_FOURCC_P010},
                          Case{MFX_FOURCC_NV12, MFX_FOURCC_NV12}}) {
        FrameRecord record;
        CSmplYUVMemWriter writer({}, 1, record, 0);
        writer.Init(c.outputFourCC);
        // OutputFourCC reports whatever Init was given, even a format the writer then refuses to
        // write.
        EXPECT_EQ(writer.OutputFourCC(), c.outputFourCC);
        TestSurface surface(0, {}, c.surfaceFourCC);
        EXPECT_EQ(writer.WriteSurface(&surface.surface), MFX_ERR_UNSUPPORTED) << c.outputFourCC << " " << c.surfaceFourCC;
        EXPECT_FALSE(record.IsReady());
        EXPECT_EQ(record.count, 0u);
    }
}

// Surfaces whose bytes would be read or placed outside a buffer are refused, and the record
// stays as it was. (Under the sanitizers any stray access fails the test as well.)
struct RefusalCase {
    std::string name;
    std::uint32_t viewCount;
    std::uint16_t flags;
    std::vector<std::pair<std::uint32_t, Geometry>> deliveries;  // all but the last succeed
};

Geometry Pitch(std::size_t pitch) {
    Geometry g;
    g.pitch = pitch;
    return g;
}

// Builds a surface with pitch equal to its width and a crop window at (2, 2) that is 4 columns
// narrower and 2 rows shorter; Size(64, 32) crops 60 x 30.
Geometry Size(mfxU16 width, mfxU16 height) {
    Geometry g;
    g.width = width;
    g.height = height;
    g.pitch = width;
    g.cropW = static_cast<mfxU16>(width - 4);
    g.cropH = static_cast<mfxU16>(height - 2);
    return g;
}

// Each case breaks one bound: a view id at or past viewCount, a later view arriving before view 0,
// or a later view bigger than view 0. The others are a crop window ending past the surface (6 + 12
// > 16 columns, 4 + 6 > 8 rows) and a pitch of 12 short of the window's right edge at column 14.
const RefusalCase kRefusalCases[] = {
    {"ViewIdBeyondViewCount", 2, qivo::kWriterSideBySide, {{0, {}}, {2, {}}}},
    {"SecondViewOfSingleViewClip", 1, qivo::kWriterTopBottom, {{1, {}}}},
    {"NoViewCountAtAll", 0, qivo::kWriterTopBottom, {{0, {}}}},
    {"LaterViewWithoutFirst", 2, qivo::kWriterTopBottom, {{1, {}}}},
    {"LaterViewLargerThanFirst", 2, qivo::kWriterSideBySide, {{0, {}}, {1, Size(64, 32)}}},
    {"CropBeyondWidth", 1, 0, {{0, Crop(6, 2, 12, 6)}}},
    {"CropBeyondHeight", 1, 0, {{0, Crop(2, 4, 12, 6)}}},
    {"PitchBelowCropWindow", 1, 0, {{0, Pitch(12)}}},
};

class Refusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(Refusal, NothingIsWritten) {
    const RefusalCase& c = GetParam();
    FrameRecord record;
    CSmplYUVMemWriter writer({}, c.viewCount, record, c.flags);
    writer.Init(MFX_FOURCC_YV12);
    for (std::size_t i = 0; i < c.deliveries.size(); ++i) {
        ASSERT_FALSE(record.IsReady()) << "surface " << i;  // a full record would wait forever
        TestSurface surface(c.deliveries[i].first, c.deliveries[i].second);
        // Every delivery but the last is accepted without completing a picture; the last is
        // refused with MFX_ERR_UNDEFINED_BEHAVIOR.
        const bool last = i + 1 == c.deliveries.size();
        EXPECT_EQ(writer.WriteSurface(&surface.surface), last ? MFX_ERR_UNDEFINED_BEHAVIOR : MFX_ERR_NONE)
            << "surface " << i;
    }
    // A refused surface leaves no picture behind, not even from a pair's accepted first view.
    EXPECT_FALSE(record.IsReady());
    EXPECT_EQ(record.count, 0u);
    EXPECT_TRUE(record.data.empty());
}

INSTANTIATE_TEST_SUITE_P(Writers, Refusal, testing::ValuesIn(kRefusalCases),
                         [](const testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// The record's buffer is made with the first picture and reused; a later, larger picture would
// not fit and is refused, a smaller one goes into the start of the same buffer.
TEST(CSmplYUVMemWriter, RecordBufferKeepsTheFirstSize) {
    FrameRecord record;
    CSmplYUVMemWriter writer({}, 1, record, 0);
    writer.Init(MFX_FOURCC_YV12);
    TestSurface first(0);
    ASSERT_EQ(writer.WriteSurface(&first.surface), MFX_ERR_NONE);
    // The buffer's address is kept to show that a later picture reuses it.
    const std::uint8_t* buffer = record.data.data();
    const Bytes firstPicture = record.data;
    record.ClearReady();

    // Size(32, 16) crops 28 x 14, which needs 588 bytes, far above the 108 of the first picture.
    TestSurface larger(0, Size(32, 16));
    EXPECT_EQ(writer.WriteSurface(&larger.surface), MFX_ERR_UNDEFINED_BEHAVIOR);
    ASSERT_FALSE(record.IsReady());
    // The refusal leaves the first picture's count, width and bytes in place.
    EXPECT_EQ(record.count, 1u);
    EXPECT_EQ(record.width, 12);
    EXPECT_EQ(record.data, firstPicture);

    // An 8 x 4 crop gives 32 luma bytes and 8 + 8 chroma bytes, 48 in all.
    const Geometry small = Crop(2, 2, 8, 4);
    TestSurface smaller(0, small);
    ASSERT_EQ(writer.WriteSurface(&smaller.surface), MFX_ERR_NONE);
    ASSERT_TRUE(record.IsReady());
    EXPECT_EQ(record.count, 2u);
    EXPECT_EQ(record.width, 8);
    EXPECT_EQ(record.data.data(), buffer);
    // The buffer keeps its 108 bytes; only the first 48 hold the new picture.
    ASSERT_EQ(record.data.size(), firstPicture.size());
    EXPECT_EQ(Bytes(record.data.begin(), record.data.begin() + 48), Compose(Layout::kStacked, {0}, small));
}

}  // namespace
