#pragma once
// Feeds the video of an AVI file: the payloads of its video stream's chunks, in file order, each
// published whole as a block of its own and noted as a unit, so that a consumer can hand the
// decoder one chunk (one picture, or the two fields of one) at a time. The file's other streams
// never reach the stream. A chunk that the end of the file cuts short is left out: its bytes
// are not a picture.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "input/AviRiffWalker.h"
#include "input/CFileFeeder.h"
#include "input/RiffReader.h"

namespace qivo {

class CAviFeeder : public CFileFeeder {
public:
    // The largest chunk taken for a picture; one that claims more is damage and passed over.
    static constexpr std::uint32_t kMaxChunkBytes = 64u << 20;

    CAviFeeder() = default;
    ~CAviFeeder() override;

    // True when the file starts as an AVI file does. A named pipe is not looked at: its first
    // bytes could not be read again.
    static bool IsAviFile(const std::string& path);
    // The video chunks an AVI file holds whole: the pictures a feeder gives. -1 when the file
    // cannot be read as an AVI file with a video stream.
    static std::int64_t CountPictures(const std::string& path);

    int OpenSource() override;
    int Refill() override;
    int CloseSource() override;
    std::string EndReason() const override { return endReason_; }

private:
    // The next chunk that is a picture's, or false at the end of the file's data.
    static bool NextPictureChunk(AviRiffWalker& walker, AviChunk* chunk);

    RiffReader reader_;
    std::unique_ptr<AviRiffWalker> walker_;
    // The chunk published last; it grows to the largest chunk and stays.
    std::vector<std::uint8_t> chunk_;
    std::uint64_t streamOffset_ = 0;
    std::string endReason_;
};

}  // namespace qivo
