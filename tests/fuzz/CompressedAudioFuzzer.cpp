// Compressed audio out of a damaged transport stream, read as a host asks for it: windows at
// positions that go forward, jump ahead and go back, on a timeline shifted against the stream.
// The first bytes choose the stream, the shift and the requests; the rest is the file.
#include <cstdint>

#include "FuzzFile.h"
#include "audio/CCompressedAudioSource.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kControl = 10;
    if (size < kControl) return 0;
    const std::uint8_t* control = data;
    qivo_fuzz::FuzzFile file(data + kControl, size - kControl);
    if (file.path().empty()) return 0;

    qivo::CCompressedAudioSource source;
    source.Open(file.path(), 48000, 2, 16, false);
    // Bit 7: a PID of the next 13 bits; else the program's first compressed audio stream.
    if (control[0] & 0x80) source.SelectPid(static_cast<std::uint16_t>(((control[0] & 0x1F) << 8) | control[1]));
    if (source.Start() != 0) return 0;
    source.SetStartOffset(static_cast<std::int8_t>(control[2]) * 300);
    std::int64_t position = 0;
    for (std::size_t i = 3; i < kControl; ++i) {
        const std::uint32_t count = 1u + (control[i] & 0x0F) * 700u;
        switch (control[i] >> 6) {
            case 0: position += count; break;                               // the next block
            case 1: position += (control[i] & 0x30) * 2000; break;          // a jump ahead
            case 2: position = position > 30000 ? position - 30000 : 0; break;  // back: a restart
            default: break;                                                 // the same block again
        }
        if (source.Read(position, count) == 0) {
            for (std::uint32_t c = 0; c < source.ChannelCount(); ++c) (void)source.Sample(c, source.Count() - 1);
        }
    }
    source.Stop();
    return 0;
}
