#include "ParserFramer.h"

#include <algorithm>
#include <cstring>

namespace mfxsw {
namespace {

// Bytes parsed per call. A picture that ends inside them leaves the rest to be copied again
// on the next call, so this bounds the extra copying per picture.
constexpr size_t kStageBytes = 64 * 1024;

}  // namespace

ParserFramer::ParserFramer(CodecContextPtr context, ParserPtr parser)
    : context_(std::move(context)),
      parser_(std::move(parser)),
      staged_(kStageBytes + AV_INPUT_BUFFER_PADDING_SIZE) {}

std::unique_ptr<ParserFramer> ParserFramer::Create(const AVCodec& codec) {
    CodecContextPtr context(avcodec_alloc_context3(&codec));
    ParserPtr parser(av_parser_init(codec.id));
    if (!context || !parser) return nullptr;
    context->log_level_offset = AV_LOG_DEBUG - AV_LOG_ERROR;
    return std::unique_ptr<ParserFramer>(new ParserFramer(std::move(context), std::move(parser)));
}

size_t ParserFramer::Take(const uint8_t* data, size_t size, int64_t pts, FramedPicture& picture) {
    picture = FramedPicture{};
    retired_.reset();
    const size_t length = std::min(size, kStageBytes);
    std::memcpy(staged_.data(), data, length);
    std::memset(staged_.data() + length, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    for (int attempt = 0; attempt < 2; ++attempt) {
        uint8_t* out = nullptr;
        int outSize = 0;
        int taken = av_parser_parse2(parser_.get(), context_.get(), &out, &outSize, staged_.data(),
                                     static_cast<int>(length), pts, AV_NOPTS_VALUE, 0);
        if (outSize > 0) {
            picture.data = out;
            picture.size = static_cast<size_t>(outSize);
            picture.pts = parser_->pts;
            picture.key = parser_->key_frame == 1 || parser_->pict_type == AV_PICTURE_TYPE_I;
            // A picture that ends inside these bytes leaves nothing behind; one that ended in
            // bytes taken before leaves the start of the next picture in the parser.
            holds_ = taken == 0;
        } else if (taken > 0) {
            holds_ = true;
        }
        if (taken > 0 || outSize > 0) return static_cast<size_t>(taken);
        // A parser that finds the end of a picture of which it holds nothing takes and gives
        // nothing; a fresh parser starts a picture with these bytes.
        ParserPtr fresh(av_parser_init(context_->codec_id));
        if (!fresh) return 0;
        parser_ = std::move(fresh);
    }
    return 0;
}

bool ParserFramer::Flush(FramedPicture& picture) {
    picture = FramedPicture{};
    if (!holds_) return false;
    holds_ = false;
    uint8_t* out = nullptr;
    int outSize = 0;
    av_parser_parse2(parser_.get(), context_.get(), &out, &outSize, nullptr, 0, AV_NOPTS_VALUE,
                     AV_NOPTS_VALUE, 0);
    if (outSize > 0) {
        picture.data = out;
        picture.size = static_cast<size_t>(outSize);
        picture.pts = parser_->pts;
    }
    // A flushed parser still believes a picture has begun, so data after the flush goes to a
    // fresh one; the old one keeps the flushed picture's bytes until the next call.
    if (ParserPtr fresh{av_parser_init(context_->codec_id)}) {
        retired_ = std::move(parser_);
        parser_ = std::move(fresh);
    }
    return picture.size > 0;
}

}  // namespace mfxsw
