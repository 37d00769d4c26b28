#pragma once
// Keys of the clip descriptor that more than the importer writes: the importer when it stores
// a count, the probe when it writes a descriptor with one.

namespace qivo {

// The key beside "num_frames" that holds the media file's size in bytes when its pictures were
// counted: a file of another size since then is counted again.
inline constexpr char kCountedSizeKey[] = "counted_size";

}  // namespace qivo
