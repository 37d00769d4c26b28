#pragma once
// Holds a threaded decoder's pictures until every picture decoded before them has come out. A
// picture shown before one decoded earlier (a B picture before its P) may have been decoded from
// it while the earlier one was still being concealed; once the earlier one has come out without
// damage, the later one is safe to deliver. Pictures come out in display order, each with its
// number in decoding order.
#include "LibavPtr.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mfxsw {

class DecodeOrderGate {
public:
    // Room for the most pictures that can wait, so that waiting allocates nothing.
    DecodeOrderGate();
    // Takes the picture in `frame`, leaving an empty frame there. False when memory runs out.
    bool Add(FramePtr& frame);
    // Moves the oldest picture into `frame` (whose picture must be unreferenced) once every
    // picture decoded before it came out, or once too many wait: a picture the decoder never
    // gives would hold the rest for ever. With `all`, the oldest one goes in any case.
    bool TakeReady(FramePtr& frame, bool all = false);
    bool Empty() const { return held_.empty(); }
    // The held pictures are dropped (not delivered), and the count starts again.
    void Clear();

private:
    void NoteDecoded(int64_t number);
    // Moves allBelow_ past the numbers that came out beyond it.
    void Advance();

    std::vector<FramePtr> held_;   // in display order
    std::vector<FramePtr> spare_;
    int64_t allBelow_ = 0;         // every picture numbered below came out
    std::vector<int64_t> beyond_;  // numbers above allBelow_ that came out
    bool started_ = false;
};

}  // namespace mfxsw
