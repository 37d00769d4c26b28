#pragma once
// Debian's melt (the one CMake found), run as a user without root would run it against this
// build's module: installed into a prefix of the build tree, and MLT_REPOSITORY and MLT_DATA
// naming mirrors of the system's folders with the module, its data and the loader rule for clip
// descriptors added (mlt/make_mlt_env.sh), made once per build tree.
#include <string>

namespace qivo_mlt_test {

struct MeltRun {
    bool crashed = true;  // killed by a signal
    int status = -1;
    std::string out, err;
};

class Melt {
public:
    // Runs `melt -silent ARGS` in `folder`, without QIVO_DEBUG; its standard output and error go
    // through files there. MLT's folders are those of the build's mirror, or of `mirror` (a
    // folder made by make_mlt_env.sh).
    static MeltRun Run(const std::string& folder, const std::string& args, const std::string& mirror = "");

private:
    // The build's mirror, made on first use.
    static const std::string& Mirror();
};

}  // namespace qivo_mlt_test
