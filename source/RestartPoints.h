#pragma once
// Where restarted decoders have been placed, and what that says about where the next restart
// should begin: the frame after whose bytes a start is made, given the frame that is wanted.
// Keyframes are learnt only by restarts that reached them, so the rules lean on what the
// restarts so far have shown: the nearest known start, the spacing of known keyframes, and how
// far back a start has had to go.

#include <cstdint>
#include <map>
#include <optional>

namespace qivo {

class RestartPoints {
public:
    // A restart that placed its first picture at frame `point` after starting from the bytes
    // after frame `after` (-1: from the start of the stream).
    struct Start {
        std::int32_t point;
        std::int32_t after;
    };

    // The first distance back from the wanted frame a restart begins at, doubled on each try.
    static constexpr std::int32_t kFirstBack = 32;

    // Forgets the points; the distance back, learnt of the stream, stays.
    void Clear();
    // Keeps the latest start that reached the point: it decodes the fewest pictures before it.
    void Note(std::int32_t point, std::int32_t after);

    // The known start whose picture is the nearest at or before the frame, when no keyframe
    // can lie unseen between them: they are closer than the closest two known keyframes, or
    // than the distance restarts have had to go back.
    std::optional<Start> KnownBefore(std::int32_t frame) const;
    // Where keyframes lie close together (every picture of motion JPEG), a start just before
    // the wanted frame, nearer than the known point: two keyframe spacings and a picture of
    // slack each side. None unless it lies beyond the known point.
    std::optional<std::int32_t> NearerStart(std::int32_t frame, std::int32_t point) const;
    // The fewest frames between two known keyframes; 0 while fewer than two are known.
    std::int32_t Closest() const;

    // How far back from the wanted frame the restarts go first.
    std::int32_t Back() const { return back_; }
    // A start `back` frames before the wanted one placed the picture: later restarts begin
    // there, unless it was the fallback from the start of the stream.
    void KeepBack(std::int32_t back) { back_ = back; }
    // How far ahead of the decoding position `frame` must lie for a restart to be cheaper than
    // decoding on.
    std::int32_t ForwardJumpWorthARestart(std::int32_t frame, std::int32_t decodingPosition) const;

private:
    std::map<std::int32_t, std::int32_t> points_;  // point -> after
    std::int32_t back_ = kFirstBack;
};

}  // namespace qivo
