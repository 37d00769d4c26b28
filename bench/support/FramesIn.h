#pragma once
// The picture count of a file's first video stream as ffprobe reads it: the count a decode is
// checked against, independent of our runtime.

#include <string>

namespace qivo_bench {

// -1 when ffprobe cannot tell.
long FramesIn(const std::string& path);

}  // namespace qivo_bench
