#pragma once
// Writes audio as a WAVE file of 32-bit IEEE float samples (format tag 3, with the fact chunk
// that non-PCM formats carry), channels interleaved. More than two channels of a known layout
// are written as WAVE_FORMAT_EXTENSIBLE with their channel mask, in the mask's order, so that
// players put each channel on its loudspeaker. The length is known before the first
// sample, so the header is written once and never patched: the file may be a pipe.

#include <cstdint>
#include <string>
#include <vector>

#include "host/OutputFile.h"

namespace host {

struct WavFormat {
    std::uint32_t sampleRate = 0;
    std::uint16_t channels = 0;
    std::uint64_t sampleFrames = 0;  // samples per channel in the whole file
    // The loudspeaker (WAVE channel mask bit) of each channel as they are handed to Write;
    // empty when not known.
    std::vector<int> positions;

    // Whether the file states the layout: a WAVE_FORMAT_EXTENSIBLE header.
    bool Extensible() const { return channels > 2 && positions.size() == channels; }
};

class WavWriter {
public:
    // Throws HostError when the format cannot be written as WAVE (no channels, no rate, or more
    // than its 32-bit sizes hold).
    WavWriter(OutputFile& out, const WavFormat& format);

    // The RIFF header up to the first sample.
    static std::string Header(const WavFormat& format);

    // `count` samples of each channel, one buffer per channel.
    void Write(const float* const* channels, std::uint32_t count);
    // Throws HostError unless exactly the announced number of samples was written.
    void Finish();

private:
    OutputFile& out_;
    WavFormat format_;
    std::uint64_t written_ = 0;
    std::vector<float> interleaved_;
    // For each channel of the file, the channel of Write's buffers it takes.
    std::vector<std::uint16_t> order_;
};

}  // namespace host
