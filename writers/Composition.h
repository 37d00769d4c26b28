#pragma once
// How the decoded-frame writer composes the two views of a stereo picture.

#include <cstdint>

namespace qivo {

inline constexpr std::uint16_t kWriterSideBySide = 1;
inline constexpr std::uint16_t kWriterTopBottom = 2;
inline constexpr std::uint16_t kWriterSwapViews = 8;

}  // namespace qivo
