/*
 * Runs a fixture script at most once per folder in each process, and holds a mutex across the
 * check and the run so that concurrent callers wait for the first run to finish.
 */
#include "tests/support/GeneratedMedia.h"

#include <cstdlib>
#include <mutex>
#include <set>
#include <stdexcept>

namespace qivo_test {

std::string GeneratedMedia(const std::string& script, const std::string& folder, const std::string& name) {
    static std::mutex mutex;
    static std::set<std::string> done;
    std::lock_guard<std::mutex> lock(mutex);
    if (!done.count(folder)) {
        const std::string command = "bash '" + script + "' '" + folder + "'";
        if (std::system(command.c_str()) != 0) throw std::runtime_error("fixture generation failed: " + command);
        // The folder is recorded only after the script succeeds, so a failed run is tried again on
        // the next call.
        done.insert(folder);
    }
    return folder + "/" + name;
}

}  // namespace qivo_test
