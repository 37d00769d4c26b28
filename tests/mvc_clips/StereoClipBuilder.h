#pragma once
// Makes a two-view clip of two plain encodes made with identical settings, the left one as the
// base view and the right one, whose parameter set ids differ, as the dependent view. The
// encodes must pair picture for picture (same picture types, frame numbers and picture order);
// otherwise nothing is built.
#include <string>
#include <vector>

#include "tests/mvc_clips/AccessUnit.h"
#include "tests/mvc_clips/StereoClip.h"

namespace qivo::mvc {

class StereoClipBuilder {
public:
    struct Options {
        // Put a prefix unit before every base-view slice.
        bool prefixUnits = false;
    };

    explicit StereoClipBuilder(Options options) : options_(options) {}

    // False with a reason when the encodes cannot be read or do not pair.
    bool Build(const Bytes& left, const Bytes& right, StereoClip* clip, std::string* error) const;

private:
    static bool CheckPairing(const std::vector<AccessUnit>& left, const std::vector<AccessUnit>& right,
                             std::string* error);
    static bool CheckParameterSetIds(const std::vector<AccessUnit>& left, const std::vector<AccessUnit>& right,
                                     std::string* error);
    // An access unit delimiter (type 9) or dependent view delimiter (type 24).
    static NalUnit Delimiter(int type, std::uint32_t primaryPicType);

    Options options_;
};

}  // namespace qivo::mvc
