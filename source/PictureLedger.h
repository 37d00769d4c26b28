#pragma once
// What decoding the stream from its start delivered, picture by picture: a fingerprint of each
// picture and how far into the stream the decoder had read when it came out. A decoder started
// later in the stream is placed by these fingerprints, never by what its stream seems to say,
// so a restarted decoder can only serve a picture under the number sequential decoding gave it.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qivo {

class PictureLedger {
public:
    static std::uint64_t Fingerprint(const std::uint8_t* bytes, std::size_t size);

    void Clear();
    // The next picture of sequential decoding: its number is Count().
    void Append(std::uint64_t fingerprint, std::uint64_t bytesTaken);
    std::int32_t Count() const { return static_cast<std::int32_t>(fingerprints_.size()); }
    std::uint64_t FingerprintOf(std::int32_t frame) const { return fingerprints_[static_cast<std::size_t>(frame)]; }
    // Every picture coded before this byte of the stream had come out by frame `frame`.
    std::uint64_t BytesTakenBy(std::int32_t frame) const { return bytesTaken_[static_cast<std::size_t>(frame)]; }

private:
    std::vector<std::uint64_t> fingerprints_;
    std::vector<std::uint64_t> bytesTaken_;
};

// Places the pictures of a decoder started at some byte of the stream among the pictures of the
// ledger. Pictures it cannot place before the first match (a decoder's leading pictures whose
// references lie before its start) are passed over; once one numbering remains, each further
// picture must be the ledger's next one.
class RestartAlignment {
public:
    // The decoder's pictures can only be numbered above `after` (its start follows the bytes of
    // that frame) and below the ledger's count; -1 for a decoder started at the stream's start,
    // whose first picture must be frame 0.
    RestartAlignment(const PictureLedger& ledger, std::int32_t after);

    enum class Step { kUnplaced, kPlaced, kLost };
    // The next picture of the restarted decoder. kPlaced: Frame() is its number. kUnplaced: not
    // known yet. kLost: it contradicts the ledger, or too many pictures went unplaced.
    Step Next(std::uint64_t fingerprint);
    std::int32_t Frame() const { return frame_; }

private:
    static constexpr int kMostUnplaced = 300;

    const PictureLedger& ledger_;
    std::int32_t after_;
    std::vector<std::int32_t> candidates_;  // numbers of the first matched picture still possible
    std::int32_t matched_ = 0;              // pictures since the first match
    std::int32_t frame_ = -1;
    int unplaced_ = 0;
};

}  // namespace qivo
