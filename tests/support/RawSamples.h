#pragma once
// The audio oracle: the integer samples of a raw PCM file, as the clip's source holds them.
#include <cstdint>
#include <string>
#include <vector>

namespace qivo_test {

enum class SampleFormat { kS16Le, kS24Be, kS24Le };

// Interleaved samples of a raw file, sign-extended; within each frame of `channels` samples
// the channels are taken in the order given (identity when empty).
std::vector<std::int32_t> ReadRawSamples(const std::string& path, SampleFormat format, int channels,
                                         const std::vector<int>& order);

}  // namespace qivo_test
