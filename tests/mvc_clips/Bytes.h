#pragma once
// The byte buffer every piece of the clip builder passes around.
#include <cstdint>
#include <vector>

namespace qivo::mvc {

using Bytes = std::vector<std::uint8_t>;

}  // namespace qivo::mvc
