/*
 * Keeps a fingerprint and a bytes-taken count for each picture that sequential decoding delivers,
 * and places a restarted decoder's pictures against them. The two vectors grow only together in
 * Append, so index n in either one is frame n. RestartAlignment reads the ledger by reference: it
 * first gathers every frame number the first picture could be, narrows them with each picture that
 * follows, and once one remains, checks each further picture against the ledger's next frame.
 */
#include "source/PictureLedger.h"

#include <cstring>

namespace qivo {

// Lane a mixes each word by xor and multiply, lane b by add and multiply, and each lane folds its
// high bits down after every word.
std::uint64_t PictureLedger::Fingerprint(const std::uint8_t* bytes, std::size_t size) {
    // Two independent 64-bit lanes over 8-byte words: fast enough to take for every picture,
    // and wide enough that two different pictures of one clip never meet.
    std::uint64_t a = 0x9E3779B97F4A7C15ull ^ size, b = 0xC2B2AE3D27D4EB4Full;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        a = (a ^ word) * 0xFF51AFD7ED558CCDull;
        a ^= a >> 29;
        b = (b + word) * 0xC4CEB9FE1A85EC53ull;
        b ^= b >> 31;
    }
    // Bytes that do not fill a whole 8-byte word go into lane a only, one at a time.
    for (; i < size; ++i) a = (a ^ bytes[i]) * 0x100000001B3ull;
    // Both lanes are folded into one value, and the low bit is then set so that 0 can stand for a
    // record that holds no picture.
    const std::uint64_t mixed = a ^ (b * 0x9E3779B97F4A7C15ull) ^ (b >> 17);
    return mixed | 1;  // never 0
}

void PictureLedger::Clear() {
    fingerprints_.clear();
    bytesTaken_.clear();
}

void PictureLedger::Append(std::uint64_t fingerprint, std::uint64_t bytesTaken) {
    fingerprints_.push_back(fingerprint);
    bytesTaken_.push_back(bytesTaken);
}

RestartAlignment::RestartAlignment(const PictureLedger& ledger, std::int32_t after)
    : ledger_(ledger), after_(after) {}

RestartAlignment::Step RestartAlignment::Next(std::uint64_t fingerprint) {
    // Once placed, each picture must be exactly the ledger's next frame; going past Count() also
    // counts as lost, because sequential decoding has no fingerprint there yet.
    if (frame_ >= 0) {
        ++frame_;
        if (frame_ >= ledger_.Count() || ledger_.FingerprintOf(frame_) != fingerprint) return Step::kLost;
        return Step::kPlaced;
    }
    // No candidates and no matches yet: either this is the first picture, or every earlier one
    // went unplaced, so the scan runs again.
    if (candidates_.empty() && matched_ == 0) {
        // A decoder started at the stream's start must deliver frame 0 first.
        if (after_ < 0) {
            if (ledger_.Count() == 0 || ledger_.FingerprintOf(0) != fingerprint) return Step::kLost;
            candidates_.push_back(0);
        } else {
            // Every frame after `after_` with this fingerprint is a candidate; repeated pictures
            // give several. Example: after_ = 9, and the fingerprint equals frames 12 and 40:
            // candidates {12, 40}.
            for (std::int32_t n = after_ + 1; n < ledger_.Count(); ++n) {
                if (ledger_.FingerprintOf(n) == fingerprint) candidates_.push_back(n);
            }
            // The 301st picture in a row that matches nothing is lost.
            if (candidates_.empty()) return ++unplaced_ > kMostUnplaced ? Step::kLost : Step::kUnplaced;
        }
    } else {
        // Example continued: the next picture is compared with frames 13 and 41; if only 13
        // matches, candidates become {12} and frame_ = 12 + 1 = 13.
        ++matched_;
        std::vector<std::int32_t> kept;
        for (std::int32_t c : candidates_) {
            const std::int32_t n = c + matched_;
            if (n < ledger_.Count() && ledger_.FingerprintOf(n) == fingerprint) kept.push_back(c);
        }
        candidates_.swap(kept);
        if (candidates_.empty()) return Step::kLost;
    }
    if (candidates_.size() > 1) return Step::kUnplaced;
    frame_ = candidates_.front() + matched_;
    return Step::kPlaced;
}

}  // namespace qivo
