#pragma once
// Walks the RIFF structure of an AVI file: its header list says which streams it holds, and its
// movie data is handed out one chunk of a chosen stream at a time, in file order. The movie
// lists of the OpenDML extensions ("RIFF AVIX") and the record lists inside movie lists are
// walked into; everything else ("JUNK", indexes, other streams' chunks) is passed over by its
// size. No index is read: indexes are often missing or wrong, and the chunks say all.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "input/RiffReader.h"

namespace qivo {

// A chunk of one stream's data.
struct AviChunk {
    // The file byte where its payload starts.
    std::uint64_t offset = 0;
    // Payload bytes its header announces.
    std::uint32_t size = 0;
    // Payload bytes the file holds: fewer than size only for the last chunk of a file cut short.
    // A pipe's chunks are taken as whole until reading them says otherwise.
    std::uint32_t present = 0;
};

class AviRiffWalker {
public:
    enum class Stream { kVideo, kAudio };

    explicit AviRiffWalker(RiffReader& reader) : reader_(reader) {}

    // True for the first twelve bytes of an AVI file: "RIFF", a size, "AVI ".
    static bool StartsAvi(const std::uint8_t* bytes, std::size_t size);

    // Reads the file's header and its header list, from the reader's start. False when the file
    // is not an AVI file or its header list cannot be read; Problem() then says why.
    bool ReadHeaders();
    const std::string& Problem() const { return problem_; }

    // Numbers of the first video and the first audio stream, -1 when the file has none.
    int VideoStream() const { return videoStream_; }
    int AudioStream() const { return audioStream_; }
    // The video stream's pictures per second as its header ("strh") states them, rate over
    // scale; 0 for either when it states none.
    std::uint32_t VideoRate() const { return videoRate_; }
    std::uint32_t VideoScale() const { return videoScale_; }
    // The audio stream's format ("strf") as the file holds it.
    const std::vector<std::uint8_t>& AudioFormat() const { return audioFormat_; }

    // The next chunk of the stream in file order, with the reader at its payload; the caller may
    // read any part of the payload before asking for the next chunk. False at the end of the
    // data; a chunk cut short by the end of the file is the last one given.
    bool Next(Stream stream, AviChunk* chunk);

private:
    struct Header {
        std::uint32_t id = 0;
        std::uint32_t size = 0;
        std::uint64_t at = 0;  // file byte of the header
    };

    void ParseHeaderList(const std::uint8_t* bytes, std::size_t size);
    void ParseStreamList(const std::uint8_t* bytes, std::size_t size, int number);
    // Moves the reader past the chunk given last, reading its padding byte.
    bool LeaveChunk();
    // After bytes that are no chunk header: looks for the header of a chunk of the wanted ids
    // from the file byte given on, byte by byte, and reads it.
    bool Resync(std::uint64_t from, std::uint32_t first, std::uint32_t second, Header* found);
    bool Announces(const std::uint8_t* header, std::uint32_t first, std::uint32_t second) const;

    RiffReader& reader_;
    std::string problem_;
    int videoStream_ = -1;
    int audioStream_ = -1;
    std::vector<std::uint8_t> audioFormat_;
    std::uint32_t videoRate_ = 0;
    std::uint32_t videoScale_ = 0;
    // Where the payload of the chunk given last ends, unpadded; 0 before the first.
    std::uint64_t chunkEnd_ = 0;
    bool inChunk_ = false;
    // The byte read as the padding of an odd chunk, and whether the last header followed one.
    std::uint8_t padByte_ = 0;
    bool afterPad_ = false;
};

}  // namespace qivo
