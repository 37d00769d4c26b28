#pragma once
// A program run as a child of the benchmark, timed from its start to its end.

#include <string>
#include <vector>

namespace qivo_bench {

struct SpawnResult {
    double seconds = 0;
    long peakKiB = 0;  // the child's peak resident size
    bool ok = false;   // it ran and exited with 0
};

// arguments[0] is looked up in PATH. Standard output goes to /dev/null, standard error to
// `errors` (made or emptied).
SpawnResult Spawn(const std::vector<std::string>& arguments, const std::string& errors = "/dev/null");

}  // namespace qivo_bench
