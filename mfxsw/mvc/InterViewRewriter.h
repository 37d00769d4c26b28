#pragma once
// Turns the dependent view of a two-view stream whose pictures predict from the base view into
// a single-view stream that a plain H.264 decoder decodes to the same pictures. Wherever a
// dependent picture predicts from the base picture of its access unit, that base picture goes
// in first, losslessly (see PcmPictureWriter), as the long-term reference the rewritten slices
// name in place of the inter-view reference. The view's slices keep their slice data; their
// headers are written anew: new frame numbers, picture order counts moved up by two (the
// inserted picture takes the count just below its view picture's), reference lists spelt out
// in full, marking said for the new numbering. What cannot be rewritten exactly is refused
// with the reason.
#include "PcmPictureWriter.h"
#include "ViewDpb.h"
#include "ViewPictureOrder.h"
#include "ViewPictureParameters.h"
#include "ViewSequence.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace mfxsw {

// One dependent picture, rewritten. When `insert` is set, the base picture (`inserted`), once
// decoded, is written behind `parameterSets`, which go to the decoder as a packet of their own
// ahead of `slices`; otherwise `parameterSets` go in the same packet as `slices`, ahead of them.
struct RewrittenPicture {
    std::vector<uint8_t> parameterSets;
    bool insert = false;
    InsertedPicture inserted;
    std::vector<uint8_t> slices;
};

class InterViewRewriter {
public:
    enum class Result { kPicture, kNoPicture, kSkipped, kRefused, kDamaged };

    // `units`: the dependent view's units of one picture (subset SPS, its PPSs, slice
    // extensions) in byte-stream form. `baseInterView`: the base picture of the access unit may
    // be predicted from. kNoPicture when the units hold parameter sets only (they are kept for
    // the next picture); kSkipped for a picture before the view's first IDR (a cut stream).
    Result Rewrite(const uint8_t* units, size_t size, bool baseInterView, RewrittenPicture& out);
    // Why the last call answered kRefused or kDamaged, in the log's words.
    const std::string& Reason() const { return reason_; }
    // The sequence of the last picture: the inserted picture's size and field coding.
    const ViewSequence* Sequence() const { return current_; }

private:
    struct Slice {
        const uint8_t* nal;
        size_t size;
        ViewSliceHeader header;
        const ViewPictureParameters* pps;
        RefList lists[2];
        // The same lists, said to the rewritten stream.
        std::vector<ListModification> rewrittenLists[2];
    };

    Result Refuse(std::string why);
    Result Damaged(std::string why);
    Result ReadParameterSet(const uint8_t* nal, size_t size);
    Result ReadSlice(const uint8_t* nal, size_t size, std::vector<Slice>& slices);
    Result CheckPicture(const std::vector<Slice>& slices);
    void SayLists(Slice& slice, const CurrentPicture& cur) const;
    void WriteSlice(const Slice& slice, const CurrentPicture& cur,
                    const std::vector<MarkingOperation>& marking, std::vector<uint8_t>& out) const;
    // PPS ids of the rewritten stream: each of the view's PPSs has a slot of eight copies,
    // whose ids differ in coded length (and whose bottom-field flag adds a bit) so that a
    // CAVLC header can be made as long, modulo 8, as the one it replaces.
    uint32_t CopyId(uint32_t slot, uint32_t extraBits) const;
    void AppendCopies(const ViewPictureParameters& pps, std::vector<uint8_t>& out) const;
    void AppendSequence(const ViewSequence& sps, std::vector<uint8_t>& out) const;

    std::map<uint32_t, ViewSequence> sequences_;
    std::map<uint32_t, ViewPictureParameters> pictureParameters_;
    std::map<uint32_t, uint32_t> slots_;
    std::vector<uint8_t> pendingParameterSets_;
    const ViewSequence* current_ = nullptr;
    ViewPictureOrder order_;
    ViewDpb dpb_;
    bool started_ = false;
    uint32_t prevRefFrameNum_ = 0;
    uint32_t newPrevRefFrameNum_ = 0;
    uint64_t nextId_ = 0;
    uint32_t nextIdrPicId_ = 0;
    std::string reason_;
};

}  // namespace mfxsw
