#pragma once
// Takes the dependent view out of a two-view stream as a plain H.264 stream, the way a decoder
// of only plain H.264 can be fed it: subset SPS units become SPS units (High profile), the view's
// picture parameter sets stay, slice extensions become slices of type 5 (IDR) or 1, and
// everything of the base view and every delimiter is left out.
#include "tests/mvc_clips/Bytes.h"

namespace qivo::mvc {

class DependentViewExtractor {
public:
    // Empty when a subset SPS or a slice extension cannot be read.
    static Bytes Extract(const Bytes& stream);
};

}  // namespace qivo::mvc
