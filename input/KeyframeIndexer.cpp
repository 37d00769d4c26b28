#include "input/KeyframeIndexer.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "common/FileAccess.h"
#include "input/CTSDemuxFeeder.h"
#include "input/StreamTypes.h"

namespace qivo {
namespace {

constexpr std::uint32_t kPassBlock = 1048576;
constexpr std::int64_t kStampWrap = std::int64_t{1} << 33;

// The distance between two 33-bit stamps, the short way round the wrap.
std::int64_t StampDistance(std::int64_t a, std::int64_t b) {
    std::int64_t d = (a - b) % kStampWrap;
    if (d < 0) d += kStampWrap;
    return d > kStampWrap / 2 ? kStampWrap - d : d;
}

}  // namespace

KeyframeIndexer::KeyframeIndexer(mfxU32 codec, bool transportStream)
    : counter_(codec), transportStream_(transportStream) {}

bool KeyframeIndexer::Build(const std::string& path, mfxU32 codec, bool transportStream, KeyframeIndex* index,
                            std::string* error, std::int64_t* units) {
    KeyframeIndexer indexer(codec, transportStream);
    std::vector<std::uint8_t> block(kPassBlock);
    if (transportStream) {
        CTSDemuxFeeder feeder;
        feeder.SetTsStream(path, StreamTypeOf(codec));
        feeder.SetBlockSize(CDataFeeder::kBlockSize);
        feeder.KeepTimeMarks(true);
        if (!feeder.Start()) {
            const int cause = errno;
            *error = "Cannot read " + path + " to index its keyframes: " +
                     (feeder.EndReason().empty() ? std::strerror(cause) : feeder.EndReason());
            errno = cause;
            return false;
        }
        // Read a block at a time: damage is placed no closer than the read it was found in.
        std::uint32_t got = 0;
        std::uint64_t read = 0;
        while (feeder.Read(block.data(), CDataFeeder::kBlockSize, &got) && got > 0) {
            TimeMark mark;
            while (feeder.TakeTimeMark(&mark)) indexer.Mark(mark);
            if (feeder.DamageCount() > 0) indexer.NoteDamage(read);
            indexer.Take(block.data(), got);
            read += got;
        }
        indexer.index_.pid = feeder.SelectedPid();
        indexer.index_.packetSize = feeder.PacketSize();
        feeder.Stop();
        if (units) *units = feeder.countedFrames;
    } else {
        platform::FileHandle file = OpenForReading(path);
        if (!file) {
            const int cause = errno;
            *error = "Cannot read " + path + " to index its keyframes: " + std::strerror(cause);
            errno = cause;
            return false;
        }
        for (;;) {
            const std::int64_t got = file.Read(block.data(), block.size());
            if (got < 0) {
                const int cause = errno;
                *error = "Cannot read " + path + " to index its keyframes: " + std::strerror(cause);
                errno = cause;
                return false;
            }
            if (got == 0) break;
            indexer.Take(block.data(), static_cast<std::size_t>(got));
        }
    }
    *index = indexer.Finish();
    return true;
}

void KeyframeIndexer::Take(const std::uint8_t* data, std::size_t size) {
    taken_ += size;
    counter_.Take(data, size);
    PlaceTaken();
}

void KeyframeIndexer::NoteDamage(std::uint64_t streamOffset) {
    // The demultiplexer gathers up to a block of payload ahead of what it has handed out.
    const std::uint64_t from = streamOffset - std::min<std::uint64_t>(streamOffset, CDataFeeder::kBlockSize);
    damagedFrom_ = std::min(damagedFrom_, from);
}

void KeyframeIndexer::Mark(const TimeMark& mark) {
    // The stamps of decoding order go back and forth by a few pictures; one missing, or far from
    // all before it, makes decoding from the start number by order from there on.
    if (mark.pts == kNoTimeStamp ||
        (latestStamp_ != kNoTimeStamp && StampDistance(mark.pts, latestStamp_) > kLongestStampJump))
        irregularFrom_ = std::min(irregularFrom_, mark.offset);
    if (mark.pts != kNoTimeStamp) latestStamp_ = mark.pts;
    marks_.push_back(mark);
}

KeyframeIndex KeyframeIndexer::Finish() {
    counter_.Finish();
    PlaceTaken();
    index_.pictures = counter_.Count();
    return std::move(index_);
}

void KeyframeIndexer::PlaceTaken() {
    for (const EsPictureCounter::AccessPoint& point : counter_.TakeAccessPoints()) Place(point);
    // Units that end before any byte a point may still need are done with; the last of them
    // may hold the next point's start.
    const std::uint64_t oldest = counter_.OldestPendingOffset();
    while (marks_.size() > 1 && marks_[1].offset <= oldest) marks_.pop_front();
}

void KeyframeIndexer::Place(const EsPictureCounter::AccessPoint& point) {
    KeyframePoint placed;
    placed.picture = point.picture;
    placed.proven = point.proven;
    if (!transportStream_) {
        placed.filePosition = point.streamOffset;
    } else {
        // The unit holding the point's first byte: a reader started at its packet hands out the
        // unit from its start, and the decoder passes over the bytes before the point.
        const TimeMark* unit = nullptr;
        for (const TimeMark& mark : marks_) {
            if (mark.offset > point.streamOffset) break;
            unit = &mark;
        }
        if (!unit) return;
        placed.filePosition = unit->filePosition;
        // Its number counts every picture up to the bytes taken so far (an open GOP's leading
        // pictures come after the point): they must all lie before any damage or odd stamp.
        placed.proven = placed.proven && taken_ <= irregularFrom_ && taken_ <= damagedFrom_;
    }
    // Two points in one unit: a start there reaches the first one first.
    if (!index_.points.empty() && index_.points.back().filePosition == placed.filePosition) return;
    if (!index_.points.empty() && index_.points.back().picture >= placed.picture) return;
    index_.points.push_back(placed);
}

}  // namespace qivo
