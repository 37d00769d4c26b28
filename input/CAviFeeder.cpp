/*
 * Feeds an AVI file's video chunks as blocks. OpenSource opens the file, reads its headers and
 * publishes the first picture chunk, and each Refill publishes the next one, noting a time mark at
 * its stream offset so that ReadUnit yields it as one unit. The reader, walker and buffer carry
 * over between calls. A chunk cut short by the end of the file drops the walker, so every later
 * Refill ends the stream.
 */
#include "input/CAviFeeder.h"

#include "common/FileAccess.h"
#include "input/TimeMark.h"

namespace qivo {

CAviFeeder::~CAviFeeder() { CAviFeeder::CloseSource(); }

bool CAviFeeder::IsAviFile(const std::string& path) {
    if (IsPipePath(path)) return false;
    platform::FileHandle file = OpenForReading(path);
    std::uint8_t head[12];
    return file.Valid() && file.ReadFull(head, sizeof head) == static_cast<std::int64_t>(sizeof head) &&
           AviRiffWalker::StartsAvi(head, sizeof head);
}

// Chunks above kMaxChunkBytes are passed over like empty ones, so a damaged size never sizes the
// buffer.
bool CAviFeeder::NextPictureChunk(AviRiffWalker& walker, AviChunk* chunk) {
    // Empty chunks stand for pictures a camera dropped; they hold nothing to decode.
    while (walker.Next(AviRiffWalker::Stream::kVideo, chunk))
        if (chunk->size != 0 && chunk->size <= kMaxChunkBytes) return true;
    return false;
}

std::int64_t CAviFeeder::CountPictures(const std::string& path) {
    RiffReader reader;
    if (!reader.Open(path)) return -1;
    AviRiffWalker walker(reader);
    if (!walker.ReadHeaders() || walker.VideoStream() < 0) return -1;
    // Counts the way Refill gives pictures: the first chunk that is cut short ends the count and
    // is not counted.
    std::int64_t count = 0;
    AviChunk chunk;
    while (NextPictureChunk(walker, &chunk) && chunk.present == chunk.size) ++count;
    return count;
}

int CAviFeeder::OpenSource() {
    endReason_.clear();
    streamOffset_ = 0;
    // With no file name, or a file that cannot be opened, it fails without an end reason.
    if (!FileName() || !reader_.Open(*FileName())) return 0;
    walker_ = std::make_unique<AviRiffWalker>(reader_);
    if (!walker_->ReadHeaders()) {
        endReason_ = "The file " + *FileName() + " " + walker_->Problem() + ".";
        return 0;
    }
    if (walker_->VideoStream() < 0) {
        endReason_ = "The AVI file " + *FileName() + " has no video stream.";
        return 0;
    }
    // Publishes the first picture, so the stream has data as soon as it opens.
    return Refill();
}

int CAviFeeder::Refill() {
    AviChunk chunk;
    if (!walker_ || !NextPictureChunk(*walker_, &chunk)) {
        ClearBlock();
        return 1;
    }
    chunk_.resize(chunk.size);
    // A chunk known to be cut short is not read; got is then what the file holds. A whole chunk
    // can still come up short when the reader meets an end it did not know of.
    const std::size_t got = chunk.present == chunk.size ? reader_.Read(chunk_.data(), chunk.size) : chunk.present;
    if (got < chunk.size) {
        endReason_ = "The AVI file " + *FileName() + " ends inside the video chunk at byte " +
                     std::to_string(chunk.offset - 8) + " (" + std::to_string(got) + " of its " +
                     std::to_string(chunk.size) + " bytes); that picture is left out.";
        // With no walker, every later Refill ends the stream at once.
        walker_.reset();
        ClearBlock();
        return 1;
    }
    NoteTimeMark(TimeMark{streamOffset_, kNoTimeStamp, chunk.offset});
    // Chunks of 4000 and 3500 bytes get marks at stream bytes 0 and 4000, so ReadUnit ends each
    // unit where the next chunk starts.
    streamOffset_ += chunk.size;
    PublishBlock(chunk_.data(), chunk.size);
    return 1;
}

int CAviFeeder::CloseSource() {
    ClearBlock();
    // The walker is dropped before the reader it refers to is closed.
    walker_.reset();
    reader_.Close();
    return 1;
}

}  // namespace qivo
