/*
 * Creates a uniquely named folder under TMPDIR, or /tmp when that is unset or empty, and returns
 * its path, or empty on failure; place receives the parent used.
 */
#include "platform/TemporaryFolder.h"

#include <stdlib.h>

#include <cstdlib>
#include <vector>

namespace platform {

std::string MakeTemporaryFolder(const std::string& prefix, std::string& place) {
    const char* temp = std::getenv("TMPDIR");
    place = temp && *temp ? temp : "/tmp";
    const std::string pattern = place + "/" + prefix + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back(0);
    // Made for this user alone (mode 0700).
    if (!::mkdtemp(name.data())) return {};
    return name.data();
}

}  // namespace platform
