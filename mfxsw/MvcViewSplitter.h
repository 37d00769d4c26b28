#pragma once
// Divides a stereo H.264 stream into two plain H.264 streams, one per view: the base view's
// units as they are, the second view's rewritten by DependentViewRewriter. Units are routed by
// their type, not by their position, so the split does not depend on how the input was cut
// into packets. Each stream is handed out only once it holds a picture, as libavcodec wants
// a packet to carry one.
#include "StreamHeader.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <set>
#include <vector>

namespace mfxsw {

class MvcViewSplitter {
public:
    enum class Result { kOk, kInterView, kDamaged };

    // Routes the NAL units of `data` into the two streams. kInterView when a subset SPS lets
    // the second view predict from another view, which a plain decoder cannot follow.
    Result Split(const uint8_t* data, size_t size);

    // Moves the units of a view's next picture (0 base, 1 second) into `packet`; false (and
    // `packet` untouched) while no picture is gathered. Called until false: a packet cut where
    // the second view's parameter sets begin may end one second-view picture and start the
    // next. `packet`'s old storage is reused for the next units.
    bool TakePicture(int view, std::vector<uint8_t>& packet);
    // What the stream has told of its view ids: base first.
    uint16_t ViewId(int view) const { return viewIds_[view]; }

private:
    void Route(const uint8_t* nal, size_t size, Result& result);
    // The view's gathered units are a whole picture: they wait apart from what follows.
    void Complete(int view);

    struct ViewStream {
        std::vector<uint8_t> bytes;
        bool picture = false;
    };
    ViewStream views_[2];
    // Whole pictures of the second view that a view delimiter closed before they were taken.
    std::deque<std::vector<uint8_t>> completed_;
    std::set<uint32_t> baseSpsIds_, subsetSpsIds_;
    uint16_t viewIds_[2] = {0, 1};
};

}  // namespace mfxsw
