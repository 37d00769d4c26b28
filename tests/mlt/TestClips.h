#pragma once
// The clips the producer's tests import, by name: where the media comes from, what the clip
// descriptor says besides the file name, and what the pictures must be. Profiles that match
// them, as MLT profile text.
#include <string>

#include "Pictures.h"

namespace qivo_mlt_test {

struct TestClip {
    const char* name;
    std::string (*media)();
    const char* keys;  // [Video] besides the file name
    int width, height;
    bool raw;          // raw frames are their own reference; others are decoded by ffmpeg
};

const TestClip& ClipNamed(const std::string& name);
// Writes NAME.qivo into `folder` and returns its path.
std::string WriteDescriptor(const std::string& folder, const TestClip& clip, const std::string& extra = "");
// The clip's pictures as they must come out, decoded once per process.
const Pictures& ExpectedPictures(const TestClip& clip);

// Profiles: 320x240 progressive at 25, at 30000/1001 and at 50; 720x576 interlaced at 25 with
// the pixel aspect 16:15; 64x48 progressive at 25. (melt crashes on a profile without a
// description.)
extern const char kProfile320p25[];
extern const char kProfile320p2997[];
extern const char kProfile320p50[];
extern const char kProfile576i25[];
extern const char kProfile64p25[];

}  // namespace qivo_mlt_test
