// LPCM audio out of a damaged transport stream, read as a host asks for it: windows at
// positions that go forward, jump ahead and go back. The first bytes choose the descriptor's
// format and the requests; the rest is the file.
#include <cstdint>

#include "FuzzFile.h"
#include "audio/CLPCMSource.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kControl = 8;
    if (size < kControl) return 0;
    const std::uint8_t* control = data;
    qivo_fuzz::FuzzFile file(data + kControl, size - kControl);
    if (file.path().empty()) return 0;

    static const std::uint32_t kRates[] = {0, 48000, 96000, 192000};
    static const std::uint32_t kBits[] = {0, 16, 24, 20};
    qivo::CLPCMSource source;
    source.Open(file.path(), kRates[control[0] & 3], (control[0] >> 2) & 7, kBits[(control[0] >> 5) & 3], false);
    if (source.Start() != 0) return 0;
    std::int64_t position = 0;
    for (std::size_t i = 1; i < kControl; ++i) {
        const std::uint32_t count = 1u + (control[i] & 0x0F) * 700u;
        switch (control[i] >> 6) {
            case 0: position += count; break;              // the next block
            case 1: position += (control[i] & 0x30) * 97; break;  // a jump ahead
            case 2: position = position > 500 ? position - 500 : 0; break;  // back: a restart
            default: break;                                 // the same block again
        }
        if (source.Read(position, count) == 0) {
            for (std::uint32_t c = 0; c < source.ChannelCount(); ++c)
                (void)source.Sample(c, source.Position() + source.Count() - 1);
        }
    }
    source.Stop();
    return 0;
}
