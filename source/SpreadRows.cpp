#include "source/SpreadRows.h"

#include <cstring>

namespace qivo {

void SpreadRows(const std::uint8_t* source, std::uint8_t* destination, std::int32_t pitch,
                std::int32_t bytesPerSample, std::int32_t samplesPerRow, std::int32_t rows) {
    const std::int64_t rowBytes = static_cast<std::int64_t>(bytesPerSample) * samplesPerRow;
    if (rowBytes <= 0 || rows <= 0 || rowBytes >= pitch) return;
    // A row's new place lies at or after its packed place, so going from the last row up never
    // overwrites a row that has yet to move; a row may still overlap its own new place.
    for (std::int64_t r = rows - 1; r >= 0; --r)
        std::memmove(destination + r * pitch, source + r * rowBytes, static_cast<std::size_t>(rowBytes));
}

}  // namespace qivo
