#pragma once
// Reads a clip descriptor into the clip record and its frame source's settings, and says what
// in it the reader could not take as written.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/DescriptorKeys.h"
#include "common/DescriptorPath.h"
#include "importer/ClipRecord.h"

namespace qivo {

// What the reader noticed beyond the record's fields.
struct DescriptorNotes {
    // One line each for the clip's log, without "WARNING: ": keys it does not know, words and
    // numbers it cannot read as written, and what it used instead.
    std::vector<std::string> warnings;
    // The texts of the keys a compressed stream states for itself; empty when not given.
    std::string width, height, frameRate, fieldType, par;
    // "counted_size", or -1 when absent.
    std::int64_t countedSize = -1;
};

// Reads the descriptor at record.descriptorPath. Missing or malformed keys take their
// defaults; needs record.frameSource, and record.timeSuite for the frame rate. A named file
// whose resolved path does not fit the host's 260-unit buffers is not cut to another name:
// the descriptor is refused by leaving videoPath empty, so that no open of the clip succeeds.
// Returns 0, or kNameTooLong when that happened. `notes`, when given, gets the reader's remarks.
inline constexpr int kNameTooLong = 1;
int ReadDescriptor(ClipRecord& record, DescriptorNotes* notes = nullptr);

// Host ticks per frame for a "frame_rate" text ("num/den" or "num"); 0 when it gives no rate.
std::int64_t TicksPerFrameFor(std::string_view frameRate, std::int64_t ticksPerSecond);

// Stores the clip's frame count in the descriptor's "num_frames", and then, when mediaSize is
// not negative, the size of the media file it was counted in as "counted_size" (a count without
// its size is trusted; a size beside an old count would make it look current). False with errno
// on failure.
bool WriteFrameCount(const ClipRecord& record, std::int32_t frameCount, std::int64_t mediaSize = -1);

}  // namespace qivo
