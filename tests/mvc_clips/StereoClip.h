#pragma once
// A built two-view clip, one entry per access unit: the combined stream, the base view alone,
// the dependent view alone, and the time stamps and random access points a container needs.
#include <vector>

#include "tests/mvc_clips/Bytes.h"
#include "tests/mvc_clips/PresentationTimes.h"

namespace qivo::mvc {

struct StereoClip {
    std::vector<Bytes> combined;
    std::vector<Bytes> base;
    std::vector<Bytes> dependent;
    std::vector<PictureTime> times;
    std::vector<bool> randomAccess;

    static Bytes Join(const std::vector<Bytes>& units) {
        Bytes all;
        for (const Bytes& u : units) all.insert(all.end(), u.begin(), u.end());
        return all;
    }
};

}  // namespace qivo::mvc
