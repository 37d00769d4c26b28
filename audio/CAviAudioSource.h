#pragma once
// A clip's audio from the PCM audio stream of an AVI file: the payloads of the stream's chunks
// laid end to end are the sample stream, in the format the stream's "strf" states. An index of
// the chunks (their place in the file and in the sample stream, 16 bytes each) is built once
// at Start by walking the file's chunk headers, so that any sample frame is read straight from
// the file.

#include <cstdint>
#include <string>
#include <vector>

#include "audio/CAudioSource.h"
#include "platform/FileHandle.h"

namespace qivo {

class CAviAudioSource : public CAudioSource {
public:
    // Opens the file, takes the format from its audio stream (the format given to Open is
    // replaced) and indexes the stream's chunks. 0; -1 when the file cannot be opened (Refusal()
    // empty) or holds no audio this source reads (Refusal() says why).
    int Start() override;
    // Closes the file and empties the window. 0.
    int Stop() override;
    const std::string& Refusal() const { return refusal_; }
    // The loudspeakers an extensible format names; 0 for the others.
    std::uint64_t ChannelMask() const override { return channelMask_; }

protected:
    // As the raw source's Read, over the chunks' payloads. A chunk cut short by the end of the
    // file gives the bytes it holds.
    int ReadStream(std::int64_t first, std::uint32_t count) override;

private:
    struct Piece {
        std::uint64_t streamOffset;  // the chunk's first byte in the sample stream
        std::uint64_t fileOffset;    // and in the file
    };

    // Takes the format from a WAVEFORMATEX; false, with refusal_ set, unless it is PCM this
    // source reads.
    bool TakeFormat(const std::vector<std::uint8_t>& format);
    bool Refuse(const std::string& why);
    // Copies stream bytes from offset into buffer_ (sized already). The count copied.
    std::uint64_t CopyStream(std::uint64_t offset);

    platform::FileHandle file_;
    std::vector<Piece> index_;
    std::uint64_t streamBytes_ = 0;
    std::uint64_t channelMask_ = 0;
    std::string refusal_;
};

}  // namespace qivo
