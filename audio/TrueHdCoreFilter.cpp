/*
 * Drops the AC-3 units that lie between the TrueHD units by looking at each unit's first two
 * bytes, which may arrive in two pieces: a unit's lone first byte is held until the next piece
 * shows its second. Pass is called for each piece in order, then Finish once at the end.
 */
#include "audio/TrueHdCoreFilter.h"

namespace qivo {
namespace {

bool IsAc3Sync(std::uint8_t first, std::uint8_t second) { return first == 0x0B && second == 0x77; }

}  // namespace

int TrueHdCoreFilter::Pass(const AudioUnitReader::Piece& piece, Part (&parts)[2]) {
    int count = 0;
    if (holding_) {
        holding_ = false;
        // A unit of one byte passes as it is; otherwise this piece's first byte decides.
        skipping_ = !piece.unitStart && piece.size > 0 && IsAc3Sync(held_, piece.data[0]);
        if (skipping_) return 0;
        parts[count++] = Part{&held_, 1, heldOffset_};
    }
    if (piece.unitStart) {
        if (piece.size == 1) {
            holding_ = true;
            held_ = piece.data[0];
            heldOffset_ = piece.offset;
            return count;
        }
        // skipping_ stays set for every piece until the next unit start, so an AC-3 unit is
        // dropped whole.
        skipping_ = piece.size >= 2 && IsAc3Sync(piece.data[0], piece.data[1]);
    }
    if (!skipping_ && piece.size > 0) parts[count++] = Part{piece.data, piece.size, piece.offset};
    return count;
}

int TrueHdCoreFilter::Finish(Part (&parts)[2]) {
    if (!holding_) return 0;
    holding_ = false;
    parts[0] = Part{&held_, 1, heldOffset_};
    return 1;
}

}  // namespace qivo
