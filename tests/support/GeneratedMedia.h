#pragma once
// Test media made at test time by a fixture script, once per build tree, however many test
// processes ask for it at the same time.
#include <string>

namespace qivo_test {

// Runs `script` with `folder` as its argument unless an earlier call in this process did, and
// returns folder + "/" + name. The scripts lock their folder, so parallel processes wait for
// one another. Throws when the script fails.
std::string GeneratedMedia(const std::string& script, const std::string& folder, const std::string& name);

}  // namespace qivo_test
