#pragma once
// Frames start-code streams (H.264, MPEG-2, VC-1) with libavcodec's parser for the codec, the
// same framing ffmpeg's own decoding of an elementary stream uses.
#include "Framer.h"
#include "LibavPtr.h"

#include <memory>
#include <vector>

namespace mfxsw {

class ParserFramer : public Framer {
public:
    // Null when libavcodec has no parser for `codec` or memory runs out.
    static std::unique_ptr<ParserFramer> Create(const AVCodec& codec);

    size_t Take(const uint8_t* data, size_t size, int64_t pts, FramedPicture& picture) override;
    bool Flush(FramedPicture& picture) override;
    bool Holds() const override { return holds_; }

private:
    ParserFramer(CodecContextPtr context, ParserPtr parser);

    CodecContextPtr context_;  // the parser keeps its own view of the stream, as ffmpeg's does
    ParserPtr parser_;
    ParserPtr retired_;  // a flushed parser, holding the last picture it gave out
    // libavcodec's parsers read up to AV_INPUT_BUFFER_PADDING_SIZE bytes past the end of their
    // input, which the application's buffer need not have: input is parsed from a padded copy.
    std::vector<uint8_t> staged_;
    bool holds_ = false;
};

}  // namespace mfxsw
