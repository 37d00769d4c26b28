// An AVI file, damaged anywhere, walked as the importer walks it: the video stream's chunks read
// in parts of any size, the audio chunks indexed and read at positions that jump about, and
// the pictures counted. The first byte chooses how much of each chunk is read; the rest is the
// file.
#include <cstdint>
#include <vector>

#include "FuzzFile.h"
#include "audio/CAviAudioSource.h"
#include "input/AviRiffWalker.h"
#include "input/CAviFeeder.h"
#include "input/RiffReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t control = data[0];
    qivo_fuzz::FuzzFile file(data + 1, size - 1);
    if (file.path().empty()) return 0;

    qivo::RiffReader reader;
    if (reader.Open(file.path())) {
        qivo::AviRiffWalker walker(reader);
        if (walker.ReadHeaders()) {
            std::vector<std::uint8_t> payload(4096);
            qivo::AviChunk chunk;
            const auto stream = control & 1 ? qivo::AviRiffWalker::Stream::kAudio : qivo::AviRiffWalker::Stream::kVideo;
            while (walker.Next(stream, &chunk)) {
                // None, a part, or all of the payload before the next chunk is asked for.
                const std::size_t want = (control >> 1) % 3 == 0 ? 0 : (control >> 1) % 3 == 1 ? 7 : payload.size();
                reader.Read(payload.data(), std::min<std::size_t>(want, chunk.present));
            }
        }
    }
    (void)qivo::CAviFeeder::CountPictures(file.path());

    qivo::CAviAudioSource audio;
    audio.Open(file.path(), 0, 0, 0, false);
    if (audio.Start() == 0) {
        std::int64_t position = 0;
        for (int i = 0; i < 6; ++i) {
            position = i % 2 ? position + 1000 + control * 13 : position / 3;
            if (audio.Read(position, 1 + static_cast<std::uint32_t>(control) * 9) == 0)
                (void)audio.Sample(audio.ChannelCount() - 1, audio.Count() - 1);
        }
    }
    return 0;
}
