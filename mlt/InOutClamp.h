#pragma once
// A producer's "in" and "out" kept within its length: MLT takes whatever a user or a project
// file sets, and positions beyond the clip's end would show its last picture again and again
// (or none) with no word of why. A value beyond the end is taken back to the last frame, with a
// warning in MLT's log naming the value and the clip's length.

#include <framework/mlt.h>

namespace qivo_mlt {

class InOutClamp {
public:
    // Listens to the producer's property changes for as long as the producer lives.
    static void Watch(mlt_producer producer);

private:
    static void OnPropertyChanged(mlt_producer producer, const char* name);
    static void Clamp(mlt_producer producer, const char* name);
};

}  // namespace qivo_mlt
