#pragma once
// Cuts the application's byte stream into the pictures libavcodec decodes one packet at a time.
// An SDK decoder takes every byte it is given before it asks for more, so a framer keeps what
// it has taken of a picture whose end has not arrived yet.
#include "LibavPtr.h"

#include <climits>
#include <cstddef>
#include <cstdint>

namespace mfxsw {

// The largest picture libavcodec takes as one packet: its size is an int, padding included.
inline constexpr size_t kMaxPictureBytes = INT_MAX - AV_INPUT_BUFFER_PADDING_SIZE;

// A whole picture (or the headers and picture that open a stream), with the time stamp of the
// buffer its first byte came in. The bytes stay valid until the framer's next call.
struct FramedPicture {
    const uint8_t* data = nullptr;
    size_t size = 0;
    int64_t pts = 0;
    // Decoding can start with this picture (as far as the framer's parser tells).
    bool key = false;
};

class Framer {
public:
    virtual ~Framer() = default;

    // Takes bytes from the front of `data` (stamped `pts`) and returns how many it took; sets
    // `picture` when one ended within them. Every call either takes bytes or gives a picture.
    virtual size_t Take(const uint8_t* data, size_t size, int64_t pts, FramedPicture& picture) = 0;
    // The data ends here: what is held becomes the last picture. False when nothing was held.
    virtual bool Flush(FramedPicture& picture) = 0;
    // Some bytes of a picture have been taken and not given out yet.
    virtual bool Holds() const = 0;
};

}  // namespace mfxsw
