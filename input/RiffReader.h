#pragma once
// Reads a RIFF file, or a named pipe as a client, forward through a buffer. Bytes that are not
// wanted are passed over by positioning a file and by reading a pipe on.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/FileHandle.h"

namespace qivo {

class RiffReader {
public:
    // Opens the file (a pipe name waits for its server). False with errno set when it cannot.
    bool Open(const std::string& path);
    void Close();

    // Copies up to count bytes; fewer only at the end of the file or on a read error.
    std::size_t Read(std::uint8_t* destination, std::size_t count);
    // Moves count bytes on. False when the end of the file comes first.
    bool Skip(std::uint64_t count);
    // Steps back over bytes read: always possible in a regular file, in a pipe only while they
    // are still in the buffer. False when it cannot.
    bool Back(std::uint64_t count);
    // Bytes of the file before the next one Read gives.
    std::uint64_t Position() const { return position_; }
    // The size of a regular file; none for a pipe, whose end is known only when it comes.
    std::optional<std::uint64_t> Size() const { return size_; }

private:
    platform::FileHandle file_;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::size_t fill_ = 0;
    std::size_t next_ = 0;
    std::uint64_t position_ = 0;
    std::optional<std::uint64_t> size_;
};

}  // namespace qivo
