#pragma once
// Which file a loaded library came from: the set-up report names the decoder library that
// served a clip.

#include <optional>
#include <string>

namespace qivo {

// Full path of the first module of this process whose path contains `fragment`
// (case-sensitive), or none.
std::optional<std::string> FindModulePath(const std::string& fragment);

}  // namespace qivo
