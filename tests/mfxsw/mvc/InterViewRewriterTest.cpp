// The whole rewrite of the conformance stream's second view, decoded by libavcodec: every
// inserted picture comes out as the base picture it holds, sample for sample; the view's
// pictures are the ones the suite holds the runtime to; and a changed base picture changes the
// view's pictures, so they do predict through the inserted one.
#include "mfxsw/LibavPtr.h"
#include "mfxsw/PacketTag.h"
#include "mfxsw/mvc/InterViewRewriter.h"
#include "mfxsw/mvc/MvcViewSplitter.h"
#include "tests/support/FfmpegReference.h"
#include "tests/support/MvcConformance.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace mfxsw {
namespace {

struct Picture {
    int64_t pos = 0;
    int width = 0, height = 0;     // as decoded, cropping not applied
    std::vector<uint8_t> coded;    // planar 4:2:0 of the whole decoded picture
    std::string visibleMd5;        // of the picture as its cropping shows it
};

// A single-threaded libavcodec H.264 decoder that keeps every picture it gives, with the
// tag of the packet it came from.
class Decoder264 {
public:
    // `reorder`: the pictures to hold for display when the stream does not say (libavcodec
    // drops what comes out of order before it has learnt the depth).
    explicit Decoder264(int reorder = 0) : context_(avcodec_alloc_context3(avcodec_find_decoder(AV_CODEC_ID_H264))),
                   packet_(av_packet_alloc()), frame_(av_frame_alloc()) {
        context_->thread_count = 1;
        context_->apply_cropping = 0;
        context_->has_b_frames = reorder;
        PacketTag::Enable(*context_);
        opened_ = avcodec_open2(context_.get(), context_->codec, nullptr) == 0;
    }
    bool Opened() const { return opened_; }

    void Send(const std::vector<uint8_t>& bytes, int64_t pos) {
        std::vector<uint8_t> padded(bytes);
        padded.resize(bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        packet_->data = padded.data();
        packet_->size = static_cast<int>(bytes.size());
        PacketTag::Set(*packet_, pos);
        EXPECT_EQ(avcodec_send_packet(context_.get(), packet_.get()), 0);
        packet_->data = nullptr;
        packet_->size = 0;
        Receive();
    }
    void Drain() {
        avcodec_send_packet(context_.get(), nullptr);
        Receive();
    }
    std::vector<Picture> pictures;

private:
    void Receive() {
        while (avcodec_receive_frame(context_.get(), frame_.get()) == 0) {
            const AVFrame& f = *frame_;
            Picture p;
            p.pos = PacketTag::Of(f);
            p.width = f.width;
            p.height = f.height;
            std::vector<uint8_t> visible;
            for (int plane = 0; plane < 3; ++plane) {
                const int shift = plane ? 1 : 0;
                for (int y = 0; y < (f.height >> shift); ++y) {
                    const uint8_t* row = f.data[plane] + y * f.linesize[plane];
                    p.coded.insert(p.coded.end(), row, row + (f.width >> shift));
                    const int top = static_cast<int>(f.crop_top) >> shift;
                    const int bottom = (f.height - static_cast<int>(f.crop_bottom)) >> shift;
                    if (y >= top && y < bottom)
                        visible.insert(visible.end(), row + (f.crop_left >> shift),
                                       row + ((f.width - static_cast<int>(f.crop_right)) >> shift));
                }
            }
            p.visibleMd5 = qivo_test::Md5Hex(visible);
            pictures.push_back(std::move(p));
            av_frame_unref(frame_.get());
        }
    }

    CodecContextPtr context_;
    PacketPtr packet_;
    FramePtr frame_;
    bool opened_ = false;
};

std::vector<uint8_t> ReadSample(const std::string& name) {
    std::ifstream in(std::string(QIVO_SAMPLES_DIR) + "/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Access units as libavcodec's parser cuts them, which is how the runtime receives them.
std::vector<std::vector<uint8_t>> AccessUnits(const std::vector<uint8_t>& stream) {
    std::vector<std::vector<uint8_t>> units;
    ParserPtr parser(av_parser_init(AV_CODEC_ID_H264));
    CodecContextPtr context(avcodec_alloc_context3(avcodec_find_decoder(AV_CODEC_ID_H264)));
    size_t pos = 0;
    for (;;) {
        uint8_t* out = nullptr;
        int outSize = 0;
        const bool end = pos == stream.size();
        const int taken = av_parser_parse2(parser.get(), context.get(), &out, &outSize,
                                           end ? nullptr : stream.data() + pos,
                                           static_cast<int>(stream.size() - pos), AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
        pos += static_cast<size_t>(taken);
        if (outSize) units.emplace_back(out, out + outSize);
        if (end && !outSize) return units;
    }
}

struct Rewrite {
    std::vector<Picture> inserted;  // with the access unit in `pos`
    std::vector<Picture> view;
    std::map<int64_t, Picture> base;
};

// Splits the stream, decodes its base view, rewrites the second view and decodes that; the base
// picture of `changedUnit` goes in inverted.
Rewrite RewriteAndDecode(const std::vector<uint8_t>& stream, int64_t changedUnit) {
    Rewrite result;
    MvcViewSplitter splitter;
    InterViewRewriter rewriter;
    Decoder264 baseDecoder(16);
    EXPECT_TRUE(baseDecoder.Opened());
    struct Written {
        int64_t unit;
        RewrittenPicture picture;
        uint32_t widthMbs, heightMbs;
    };
    std::vector<Written> written;
    int64_t baseUnits = 0, secondUnits = 0;
    std::vector<uint8_t> packet;
    for (const auto& unit : AccessUnits(stream)) {
        EXPECT_EQ(splitter.Split(unit.data(), unit.size()), MvcViewSplitter::Result::kOk);
        while (splitter.TakePicture(0, packet)) baseDecoder.Send(packet, baseUnits++);
        while (splitter.TakePicture(1, packet)) {
            Written w;
            const auto r = rewriter.Rewrite(packet.data(), packet.size(), splitter.BaseInterView(), w.picture);
            EXPECT_EQ(r, InterViewRewriter::Result::kPicture) << rewriter.Reason();
            w.unit = secondUnits++;
            w.widthMbs = rewriter.Sequence()->widthMbs;
            w.heightMbs = rewriter.Sequence()->HeightMbs();
            written.push_back(std::move(w));
        }
    }
    baseDecoder.Drain();
    for (Picture& p : baseDecoder.pictures) result.base[p.pos] = std::move(p);

    Decoder264 second;
    for (Written& w : written) {
        RewrittenPicture& picture = w.picture;
        if (picture.insert) {
            std::vector<uint8_t> samples = result.base.at(w.unit).coded;
            if (w.unit == changedUnit)
                for (uint8_t& s : samples) s = static_cast<uint8_t>(255 - s);
            const size_t luma = size_t(w.widthMbs) * 16 * w.heightMbs * 16;
            PlanarPicture planes;
            planes.planes[0] = samples.data();
            planes.planes[1] = samples.data() + luma;
            planes.planes[2] = samples.data() + luma + luma / 4;
            planes.strides[0] = w.widthMbs * 16;
            planes.strides[1] = planes.strides[2] = w.widthMbs * 8;
            PcmPictureWriter::AppendPicture(picture.inserted, true, w.widthMbs, w.heightMbs, planes,
                                            picture.parameterSets);
            second.Send(picture.parameterSets, -2 - w.unit);
            second.Send(picture.slices, w.unit);
        } else {
            picture.parameterSets.insert(picture.parameterSets.end(), picture.slices.begin(), picture.slices.end());
            second.Send(picture.parameterSets, w.unit);
        }
    }
    second.Drain();
    for (Picture& p : second.pictures) {
        if (p.pos <= -2) {
            p.pos = -2 - p.pos;
            result.inserted.push_back(std::move(p));
        } else {
            result.view.push_back(std::move(p));
        }
    }
    return result;
}

TEST(InterViewRewriter, TheConformanceStreamDecodesThroughInsertedBasePictures) {
    const std::vector<uint8_t> stream = ReadSample("MVCDS-4.264");
    ASSERT_FALSE(stream.empty());
    const Rewrite rewrite = RewriteAndDecode(stream, -1);
    ASSERT_EQ(rewrite.base.size(), 9u);
    ASSERT_FALSE(rewrite.inserted.empty());
    for (const Picture& inserted : rewrite.inserted)
        EXPECT_TRUE(inserted.coded == rewrite.base.at(inserted.pos).coded) << "unit " << inserted.pos;
    std::vector<std::string> view;
    for (const Picture& p : rewrite.view) view.push_back(p.visibleMd5);
    EXPECT_EQ(view, qivo_test::SecondViewOfTheMvcConformanceSample());
}

TEST(InterViewRewriter, AChangedBasePictureChangesTheViewThatPredictsFromIt) {
    const std::vector<uint8_t> stream = ReadSample("MVCDS-4.264");
    const Rewrite rewrite = RewriteAndDecode(stream, 1);  // the anchor P picture's base picture
    const auto& reference = qivo_test::SecondViewOfTheMvcConformanceSample();
    ASSERT_EQ(rewrite.view.size(), reference.size());
    size_t changed = 0;
    for (size_t i = 0; i < reference.size(); ++i) changed += rewrite.view[i].visibleMd5 != reference[i];
    // The IDR's picture comes first and predicts from its own base picture, untouched; every
    // other picture predicts, directly or through another, from the anchor picture.
    EXPECT_EQ(rewrite.view[0].visibleMd5, reference[0]);
    EXPECT_EQ(changed, reference.size() - 1);
}

}  // namespace
}  // namespace mfxsw
