#pragma once
// The primary screen's size in pixels. There is no screen behind this layer: it answers the
// size of a common desktop, which is all a device without a window uses it for.

namespace qivo::d3d {

struct ScreenMetrics {
    static int Width() { return 1920; }
    static int Height() { return 1080; }
};

}  // namespace qivo::d3d
