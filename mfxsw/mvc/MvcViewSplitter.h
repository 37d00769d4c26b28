#pragma once
// Divides a stereo H.264 stream into two streams, one per view: the base view's units as they
// are; the second view's rewritten by DependentViewRewriter into a plain H.264 stream when it
// predicts from itself alone, else kept as they are for InterViewRewriter, which needs the
// base view's pictures as well. Units are routed by
// their type, not by their position, so the split does not depend on how the input was cut
// into packets. Each stream is handed out only once it holds a picture, as libavcodec wants
// a packet to carry one.
#include "mfxsw/StreamHeader.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <set>
#include <string>
#include <vector>

namespace mfxsw {

class MvcViewSplitter {
public:
    enum class Result { kOk, kUnsupported, kDamaged };

    // Routes the NAL units of `data` into the two streams. kUnsupported (with the reason) for
    // a stream of more than two views.
    Result Split(const uint8_t* data, size_t size);
    const std::string& Reason() const { return reason_; }
    // The second view predicts from the base view: its units are kept as they are.
    bool InterView() const { return interView_; }
    // Whether the base picture of the second-view picture last taken may be predicted from
    // (its prefix unit says; without one it may).
    bool BaseInterView() const { return baseInterView_; }

    // Moves the units of a view's next picture (0 base, 1 second) into `packet`; false (and
    // `packet` untouched) while no picture is gathered. Called until false: a packet cut where
    // the second view's parameter sets begin may end one second-view picture and start the
    // next. `packet`'s old storage is reused for the next units.
    bool TakePicture(int view, std::vector<uint8_t>& packet);
    // What the stream has told of its view ids: base first.
    uint16_t ViewId(int view) const { return viewIds_[view]; }

private:
    void Route(const uint8_t* nal, size_t size, Result& result);
    bool TakeSecond(std::vector<uint8_t>& packet);
    // The view's gathered units are a whole picture: they wait apart from what follows.
    void Complete(int view);

    struct ViewStream {
        std::vector<uint8_t> bytes;
        bool picture = false;
    };
    ViewStream views_[2];
    // The inter_view_flag of the next base picture, from its prefix unit; then of each base
    // picture gathered or taken whose second-view picture has not been taken yet.
    bool prefixInterView_ = true;
    bool gatheredInterView_ = true;
    std::deque<bool> takenInterView_;
    // Whole pictures of the second view that a view delimiter closed before they were taken.
    std::deque<std::vector<uint8_t>> completed_;
    std::set<uint32_t> baseSpsIds_, subsetSpsIds_;
    uint16_t viewIds_[2] = {0, 1};
    bool interView_ = false;
    bool baseInterView_ = true;
    std::string reason_;
};

}  // namespace mfxsw
