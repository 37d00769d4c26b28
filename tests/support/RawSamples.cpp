/*
 * Decodes raw PCM bytes into sign-extended 32-bit integers and can then reorder the channels
 * within each frame.
 */
#include "tests/support/RawSamples.h"

#include "tests/support/TestFiles.h"

namespace qivo_test {

std::vector<std::int32_t> ReadRawSamples(const std::string& path, SampleFormat format, int channels,
                                         const std::vector<int>& order) {
    const std::string bytes = ReadFile(path);
    const std::size_t width = format == SampleFormat::kS16Le ? 2 : 3;
    std::vector<std::int32_t> samples;
    // A tail shorter than one sample is ignored; 7 bytes of s16le give 3 samples.
    for (std::size_t pos = 0; pos + width <= bytes.size(); pos += width) {
        const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.data()) + pos;
        std::int32_t value = 0;
        switch (format) {
            case SampleFormat::kS16Le: value = static_cast<std::int16_t>(b[0] | b[1] << 8); break;
            // The three bytes go into the top of an int32, and the shift right by 8 carries the
            // sign down: FF FF FE becomes 0xFFFFFE00 >> 8 = -2.
            case SampleFormat::kS24Be: value = static_cast<std::int32_t>(b[0] << 24 | b[1] << 16 | b[2] << 8) >> 8; break;
            case SampleFormat::kS24Le: value = static_cast<std::int32_t>(b[2] << 24 | b[1] << 16 | b[0] << 8) >> 8; break;
        }
        samples.push_back(value);
    }
    if (order.empty() || channels <= 0) return samples;
    const auto perFrame = static_cast<std::size_t>(channels);
    // Samples that do not fill a whole frame are dropped before reordering, so every index
    // computed below stays inside its frame.
    samples.resize(samples.size() - samples.size() % perFrame);  // whole frames only
    std::vector<std::int32_t> reordered(samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const std::size_t frame = i / perFrame;
        // order[k] names the source channel for slot k; with 2 channels and order {1, 0}, the
        // samples [a, b, c, d] become [b, a, d, c].
        reordered[i] = samples[frame * perFrame + static_cast<std::size_t>(order[i % perFrame])];
    }
    return reordered;
}

}  // namespace qivo_test
