#pragma once
// Debian's melt (the one CMake found), run as a user would run it against this build's module: MLT_REPOSITORY and
// MLT_DATA name mirrors of the system's folders with the module and the loader rule for clip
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
    // Runs `melt -silent ARGS` in `folder`; its standard output and error go through files there.
    // MLT's modules come from the mirror with this build's module, or from `repository`.
    static MeltRun Run(const std::string& folder, const std::string& args, const std::string& repository = "");

private:
    // The mirror's folder, made on first use.
    static const std::string& Mirror();
};

}  // namespace qivo_mlt_test
