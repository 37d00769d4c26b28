#pragma once
// Makes a two-view clip of one plain encode whose dependent view predicts from the base view and
// still decodes to pictures known without a decoder of such streams. The base view is the
// encode. The dependent view (view 1) holds, in every access unit:
//   - on an IDR picture: a copy of the base picture (inter-view prediction, every macroblock
//     skipped), the view's IDR picture;
//   - on a non-reference picture, when asked for: the base picture shifted to the left by 8 luma
//     samples (inter-view prediction, one motion vector for all), again a non-reference picture;
//   - otherwise the base picture's own slices bit for bit as slice extensions: their reference
//     pictures in view 1 equal the base view's, so they decode to the base picture.
// The subset SPS declares every view after the first as predicting from the base view.
#include <string>
#include <vector>

#include "tests/mvc_clips/AccessUnit.h"
#include "tests/mvc_clips/StereoClip.h"

namespace qivo::mvc {

struct InterViewClip {
    StereoClip clip;
    // Per picture in output order: whether view 1 shows the base picture shifted (else the base
    // picture itself).
    std::vector<bool> shifted;
    // The coded picture in luma samples and the cropping to the visible picture (left, right,
    // top, bottom), in luma samples too.
    std::uint32_t codedWidth = 0, codedHeight = 0;
    std::uint32_t crop[4] = {0, 0, 0, 0};

    // The text of dependent_pictures.txt: "coded W H crop L R T B", then "base" or "shifted" for
    // each picture in output order.
    std::string DescribeDependentView() const;
};

class InterViewClipBuilder {
public:
    struct Options {
        // Put a prefix unit before every base-view slice.
        bool prefixUnits = false;
        // Shift the pictures whose base picture is not a reference.
        bool shiftNonReference = false;
        // Views the subset SPS declares; views past the second are never coded.
        std::uint32_t views = 2;
    };

    explicit InterViewClipBuilder(Options options) : options_(options) {}

    // False with a reason when the encode cannot be read or used.
    bool Build(const Bytes& encode, InterViewClip* clip, std::string* error) const;

private:
    // Indices of the access units in output order: pictures of one IDR period by their order
    // count, periods one after the other.
    static std::vector<std::size_t> OutputOrder(const std::vector<AccessUnit>& units);
    // The first entry of a B picture's list 1 must not be a copy: the copy's motion (skipped,
    // from the base view) is not the intra picture's it copies, and direct prediction reads it.
    // List 1 starts with the base IDR picture only when no reference picture decoded before
    // the B picture follows it in output order.
    static bool CheckBackwardReferences(const std::vector<AccessUnit>& units, std::string* error);
    static std::uint32_t UnusedPpsId(const std::vector<AccessUnit>& units);

    Options options_;
};

}  // namespace qivo::mvc
