// A decoder on its own thread answers as the decoder itself, one packet later: the pictures of
// each packet, the same bytes, the end of the stream; and at once for a packet marked urgent.

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TestMedia.h"
#include "mfxsw/CodecWorker.h"

namespace {

using mfxsw::CodecContextPtr;
using mfxsw::CodecWorker;
using mfxsw::FramePtr;
using mfxsw::PacketPtr;

// What came out after one send: each picture's time stamp (its packet's number) and luma rows.
struct Picture {
    int64_t pts;
    std::vector<uint8_t> luma;
    bool operator==(const Picture&) const = default;
};
using Outputs = std::vector<std::vector<Picture>>;  // per send; the last one is the drain's

CodecContextPtr OpenMpeg2() {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_MPEG2VIDEO);
    CodecContextPtr context(avcodec_alloc_context3(codec));
    context->thread_count = 2;
    context->thread_type = FF_THREAD_SLICE;
    EXPECT_EQ(avcodec_open2(context.get(), codec, nullptr), 0);
    return context;
}

Picture Keep(const AVFrame& frame) {
    Picture picture{frame.pts, {}};
    for (int y = 0; y < frame.height; ++y)
        picture.luma.insert(picture.luma.end(), frame.data[0] + y * frame.linesize[0],
                            frame.data[0] + y * frame.linesize[0] + frame.width);
    return picture;
}

// Sends every packet of the stream, then its end, receiving after each send until the decoder
// has nothing more, as the runtime does; `send` and `receive` are the decoder's or the worker's.
template <typename Send, typename Receive>
Outputs DecodeAll(const std::vector<uint8_t>& stream, Send send, Receive receive) {
    Outputs outputs;
    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    auto drain = [&] {
        std::vector<Picture> got;
        for (int result; (result = receive(*frame)) != AVERROR(EAGAIN) && result != AVERROR_EOF;) {
            EXPECT_EQ(result, 0);
            got.push_back(Keep(*frame));
            av_frame_unref(frame.get());
        }
        outputs.push_back(std::move(got));
    };
    size_t at = 0;
    int64_t number = 0;
    for (size_t size : mfxsw_test::PacketSizes(mfxsw_test::Fixture("mpeg2_progressive.m2v"))) {
        packet->data = const_cast<uint8_t*>(stream.data() + at);
        packet->size = static_cast<int>(size);
        packet->pts = number++;
        EXPECT_EQ(send(packet.get()), 0);
        at += size;
        drain();
    }
    EXPECT_EQ(send(nullptr), 0);
    drain();
    EXPECT_EQ(receive(*frame), AVERROR_EOF);
    return outputs;
}

std::vector<uint8_t> Stream() {
    std::ifstream in(mfxsw_test::Fixture("mpeg2_progressive.m2v"), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    bytes.resize(bytes.size() + AV_INPUT_BUFFER_PADDING_SIZE);  // libavcodec reads past the end
    return bytes;
}

Outputs Direct(const std::vector<uint8_t>& stream) {
    CodecContextPtr context = OpenMpeg2();
    return DecodeAll(
        stream, [&](const AVPacket* p) { return avcodec_send_packet(context.get(), p); },
        [&](AVFrame& f) { return avcodec_receive_frame(context.get(), &f); });
}

Outputs ThroughWorker(const std::vector<uint8_t>& stream, bool urgent) {
    CodecContextPtr context = OpenMpeg2();
    std::unique_ptr<CodecWorker> worker = CodecWorker::Start(*context);
    if (!worker) return {};
    return DecodeAll(
        stream, [&](const AVPacket* p) { return worker->Send(p, urgent); },
        [&](AVFrame& f) { return worker->Receive(f); });
}

size_t Count(const Outputs& outputs) {
    size_t pictures = 0;
    for (const auto& got : outputs) pictures += got.size();
    return pictures;
}

TEST(CodecWorker, GivesEachPacketsPicturesAfterTheNextSendAsTheDecoderWould) {
    const std::vector<uint8_t> stream = Stream();
    const Outputs direct = Direct(stream);
    ASSERT_EQ(Count(direct), 30u);
    for (int round = 0; round < 3; ++round) {  // the same on every run, whatever the thread's pace
        const Outputs worker = ThroughWorker(stream, false);
        ASSERT_EQ(worker.size(), direct.size());
        EXPECT_TRUE(worker[0].empty()) << "the first packet's pictures wait for the second send";
        // Send k's pictures come after send k + 1; the drain gives the last packet's and the end's.
        for (size_t k = 0; k + 2 < direct.size(); ++k) EXPECT_EQ(worker[k + 1], direct[k]) << "send " << k;
        std::vector<Picture> last = direct[direct.size() - 2];
        last.insert(last.end(), direct.back().begin(), direct.back().end());
        EXPECT_EQ(worker.back(), last);
    }
}

TEST(CodecWorker, GivesAnUrgentPacketsPicturesAtOnce) {
    const std::vector<uint8_t> stream = Stream();
    EXPECT_EQ(ThroughWorker(stream, true), Direct(stream));
}

}  // namespace
