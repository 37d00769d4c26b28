#pragma once
// The known name a mistyped one most likely meant, for the descriptor's warnings: "feild_type"
// gives field_type, "framerate" frame_rate; a name nothing is near gives nothing.

#include <span>
#include <string_view>

namespace qivo {

// The candidate within a few typing errors of `name` (letters added, dropped, changed or two
// swapped; case ignored): none for names of up to 2 characters, one for up to 7, two for longer
// ones. The nearest wins, the first of equals; empty when none is near enough.
std::string_view NearestName(std::string_view name, std::span<const std::string_view> candidates);

}  // namespace qivo
