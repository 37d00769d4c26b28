/*
 * Reads an AVI file's RIFF chunks through a RiffReader. ReadHeaders finds the top-level header
 * list, passing over other chunks by their size, and the list parsers take the number, rate and
 * format of the first video and the first audio stream from it. Next then walks the movie data,
 * going into AVI and AVIX forms and movi and rec lists, until it finds a chunk whose id names the
 * wanted stream. The walker remembers the chunk it gave last, so that each Next first leaves it,
 * and it keeps an odd chunk's padding byte in case a writer left the padding out. ReadHeaders must
 * run before Next, which needs the stream numbers.
 */
#include "input/AviRiffWalker.h"

#include <algorithm>
#include <cstring>

namespace qivo {
namespace {

// Packs four characters in file order into the value Le32 reads from the same bytes, so that
// "RIFF" equals the id a chunk header holds.
constexpr std::uint32_t Fourcc(const char (&text)[5]) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[0])) |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[1])) << 8 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[2])) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[3])) << 24;
}

constexpr std::uint32_t kRiff = Fourcc("RIFF"), kList = Fourcc("LIST"), kAvi = Fourcc("AVI "),
                        kAvix = Fourcc("AVIX"), kHeaderList = Fourcc("hdrl"), kMovie = Fourcc("movi"),
                        kRecord = Fourcc("rec "), kStreamList = Fourcc("strl"), kStreamHeader = Fourcc("strh"),
                        kStreamFormat = Fourcc("strf"), kVideoType = Fourcc("vids"), kAudioType = Fourcc("auds");

// A header list of ordinary files takes a few kilobytes; one claiming more is damaged.
constexpr std::uint32_t kMaxHeaderList = 16u << 20;

std::uint32_t Le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Chunk ids are four printable characters; anything else is not where a header should be.
bool Printable(const std::uint8_t* id) {
    return std::all_of(id, id + 4, [](std::uint8_t c) { return c >= 0x20 && c <= 0x7E; });
}

// "00dc", "01wb": the stream number in two decimal digits, then the kind of data.
std::uint32_t StreamChunkId(int number, const char (&kind)[3]) {
    // Needs a number from 0 to 99; stream 7 with "wb" gives "07wb".
    const char text[5] = {static_cast<char>('0' + number / 10), static_cast<char>('0' + number % 10), kind[0], kind[1], 0};
    return Fourcc(text);
}

}  // namespace

bool AviRiffWalker::StartsAvi(const std::uint8_t* bytes, std::size_t size) {
    return size >= 12 && Le32(bytes) == kRiff && Le32(bytes + 8) == kAvi;
}

bool AviRiffWalker::ReadHeaders() {
    std::uint8_t head[12];
    if (reader_.Read(head, sizeof head) < sizeof head || !StartsAvi(head, sizeof head)) {
        problem_ = "is not an AVI file (it does not start with a RIFF AVI header)";
        return false;
    }
    for (;;) {
        std::uint8_t header[12];
        if (reader_.Read(header, 8) < 8) break;
        const std::uint32_t id = Le32(header), size = Le32(header + 4);
        // A chunk of odd size is followed by a padding byte, so a 9-byte chunk is passed over as
        // 10.
        std::uint64_t skip = std::uint64_t{size} + (size & 1);
        if (id == kList) {
            // A list too short to hold its type ends the walk, as does a file that ends before the
            // type.
            if (size < 4 || reader_.Read(header + 8, 4) < 4) break;
            const std::uint32_t type = Le32(header + 8);
            // Movie data before the header list means there is no header list to find.
            if (type == kMovie) break;
            if (type == kHeaderList) {
                // size is at least 4 here, so size - 4 cannot wrap; only the list's body after its
                // type is read.
                if (size - 4 > kMaxHeaderList) {
                    problem_ = "has a damaged header list (" + std::to_string(size) + " bytes)";
                    return false;
                }
                std::vector<std::uint8_t> list(size - 4);
                if (reader_.Read(list.data(), list.size()) < list.size()) {
                    problem_ = "ends inside its header list";
                    return false;
                }
                // Leaves the reader at the chunk after the header list, which is where Next later
                // starts walking toward the movie data.
                if (size & 1) reader_.Skip(1);
                ParseHeaderList(list.data(), list.size());
                return true;
            }
            // The list's type has already been read, so four fewer bytes remain to skip.
            skip -= 4;
        }
        if (!reader_.Skip(skip)) break;
    }
    problem_ = "has no header list (\"hdrl\") before its movie data";
    return false;
}

void AviRiffWalker::ParseHeaderList(const std::uint8_t* bytes, std::size_t size) {
    int number = 0;
    // A length that claims more than is left is cut to what is left, so a damaged size ends the
    // walk inside the buffer, and at never passes size.
    for (std::size_t at = 0; size - at >= 8;) {
        const std::uint32_t id = Le32(bytes + at);
        const std::size_t length = std::min<std::size_t>(Le32(bytes + at + 4), size - at - 8);
        const std::uint8_t* body = bytes + at + 8;
        // Streams are numbered by the order of their "strl" lists from 0, the number their chunk
        // ids carry.
        if (id == kList && length >= 4 && Le32(body) == kStreamList) ParseStreamList(body + 4, length - 4, number++);
        at += 8 + length;
        if (length & 1 && at < size) ++at;
    }
}

void AviRiffWalker::ParseStreamList(const std::uint8_t* bytes, std::size_t size, int number) {
    // Chunk ids have two digits for the stream's number: later streams cannot be named.
    if (number > 99) return;
    std::uint32_t type = 0, scale = 0, rate = 0;
    const std::uint8_t* format = nullptr;
    std::size_t formatSize = 0;
    for (std::size_t at = 0; size - at >= 8;) {
        const std::uint32_t id = Le32(bytes + at);
        const std::size_t length = std::min<std::size_t>(Le32(bytes + at + 4), size - at - 8);
        if (id == kStreamHeader && length >= 4) type = Le32(bytes + at + 8);
        // fccType, fccHandler, dwFlags, wPriority, wLanguage, dwInitialFrames, then dwScale
        // and dwRate.
        if (id == kStreamHeader && length >= 28) {
            scale = Le32(bytes + at + 8 + 20);
            rate = Le32(bytes + at + 8 + 24);
        }
        // Only the first format chunk is kept; it points into the caller's buffer and is copied
        // below.
        if (id == kStreamFormat && !format) {
            format = bytes + at + 8;
            formatSize = length;
        }
        at += 8 + length;
        if (length & 1 && at < size) ++at;
    }
    // Only the first stream of each kind is taken; the chunks of later ones are passed over by
    // Next.
    if (type == kVideoType && videoStream_ < 0) {
        videoStream_ = number;
        videoRate_ = rate;
        videoScale_ = scale;
    }
    if (type == kAudioType && audioStream_ < 0) {
        audioStream_ = number;
        // With no format chunk, this assigns an empty range.
        audioFormat_.assign(format, format + formatSize);
    }
}

bool AviRiffWalker::LeaveChunk() {
    if (!inChunk_) return true;
    inChunk_ = false;
    afterPad_ = false;
    // A reader already past the payload's end cannot be moved back here, so the walk stops.
    if (reader_.Position() > chunkEnd_) return false;
    if (!reader_.Skip(chunkEnd_ - reader_.Position())) return false;
    // The padding follows a payload that ends at an odd file byte: a payload at byte 100 holding 5
    // bytes ends at 105.
    if (chunkEnd_ & 1) {
        // Kept: a writer that leaves out the padding put the next header's first byte here.
        if (reader_.Read(&padByte_, 1) < 1) return false;
        afterPad_ = true;
    }
    return true;
}

bool AviRiffWalker::Announces(const std::uint8_t* header, std::uint32_t first, std::uint32_t second) const {
    const std::uint32_t id = Le32(header);
    return id == first || id == second;
}

bool AviRiffWalker::Resync(std::uint64_t from, std::uint32_t first, std::uint32_t second, Header* found) {
    // Tries each file byte from `from` on, moving the reader back or forward to it and reading
    // eight bytes there. It gives up only at the end of the file, and on a match it leaves the
    // reader at the payload of the header it found.
    for (std::uint64_t at = from;; ++at) {
        const std::uint64_t position = reader_.Position();
        if (!(at < position ? reader_.Back(position - at) : reader_.Skip(at - position))) return false;
        std::uint8_t bytes[8];
        if (reader_.Read(bytes, 8) < 8) return false;
        if (Announces(bytes, first, second)) {
            *found = Header{Le32(bytes), Le32(bytes + 4), at};
            return true;
        }
    }
}

bool AviRiffWalker::Next(Stream stream, AviChunk* chunk) {
    const int number = stream == Stream::kVideo ? videoStream_ : audioStream_;
    if (number < 0 || !LeaveChunk()) return false;
    // Video chunks may end in "dc" or "db"; audio has only "wb", so both ids are the same.
    const std::uint32_t first = StreamChunkId(number, stream == Stream::kVideo ? "dc" : "wb");
    const std::uint32_t second = stream == Stream::kVideo ? StreamChunkId(number, "db") : first;
    for (;;) {
        std::uint8_t bytes[8];
        Header header;
        header.at = reader_.Position();
        if (reader_.Read(bytes, 8) < 8) return false;
        header.id = Le32(bytes);
        header.size = Le32(bytes + 4);
        // A writer that leaves out the padding of odd chunks began this header a byte earlier,
        // with the byte taken for padding, which is never 0 then.
        const std::uint8_t shifted[4] = {padByte_, bytes[0], bytes[1], bytes[2]};
        // For stream 0, a pad byte '0' read before "0dc" makes "00dc"; Resync then finds the
        // header at once at the pad byte and reads it from there.
        if (afterPad_ && padByte_ != 0 && Announces(shifted, first, second)) {
            if (!Resync(header.at - 1, first, second, &header)) return false;
        } else if (!Printable(bytes) && !Resync(header.at + 1, first, second, &header)) {
            return false;
        }
        afterPad_ = false;
        // One too short to hold its type is passed over as any chunk is.
        if ((header.id == kRiff || header.id == kList) && header.size >= 4) {
            std::uint8_t type[4];
            if (reader_.Read(type, 4) < 4) return false;
            const std::uint32_t form = Le32(type);
            // Into the data, wherever it is; around lists of anything else.
            if ((header.id == kRiff && (form == kAvi || form == kAvix)) ||
                (header.id == kList && (form == kMovie || form == kRecord)))
                continue;
        }
        // The reader stands at the payload here, whether the header came from the plain read or
        // from Resync. A list that is not walked into is treated as a chunk, and its type bytes
        // lie inside the part LeaveChunk skips.
        const std::uint64_t payload = header.at + 8;
        chunkEnd_ = payload + header.size;
        inChunk_ = true;
        if (header.id == first || header.id == second) {
            chunk->offset = payload;
            chunk->size = header.size;
            chunk->present = header.size;
            // present is cut to what the file holds: a payload at byte 1000 claiming 500 bytes in
            // a 1200-byte file gives 200. When the reader knows no size, present stays the
            // announced size.
            if (const auto size = reader_.Size())
                chunk->present = static_cast<std::uint32_t>(std::min<std::uint64_t>(header.size, *size > payload ? *size - payload : 0));
            return true;
        }
        // Other chunks are skipped by their size before the next header is read.
        if (!LeaveChunk()) return false;
    }
}

}  // namespace qivo
