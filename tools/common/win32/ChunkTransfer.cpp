#include "tools/common/ChunkTransfer.h"

#include <algorithm>

namespace tools {

// Every chunk goes through the copy buffer: ReadFile and WriteFile move a chunk of a regular file
// as fast as the system copies one, and the same path serves files and pipes alike.
ChunkTransfer::ChunkTransfer(const platform::FileHandle& input, const platform::FileHandle& output,
                             const CopyBuffer& buffer)
    : input_(input), output_(output), buffer_(buffer) {}

std::int64_t ChunkTransfer::Read(std::size_t size) {
    return input_.Read(buffer_.Data(), std::min<std::size_t>(size, buffer_.Size()));
}

bool ChunkTransfer::Write(std::size_t count) { return output_.WriteAll(buffer_.Data(), count); }

}  // namespace tools
