#include "pipeline/MvcSequenceBuffers.h"

#include <algorithm>
#include <new>

namespace qivo {
namespace {

// A damaged stream may describe absurd view arrays; H.264 allows at most 1024 views.
constexpr mfxU32 kMaxMvcEntries = 65536;

}  // namespace

MvcSequenceBuffers::MvcSequenceBuffers() {
    desc_.Header.BufferId = MFX_EXTBUFF_MVC_SEQ_DESC;
    desc_.Header.BufferSz = sizeof desc_;
    ext_[0] = &desc_.Header;
}

void MvcSequenceBuffers::AttachTo(mfxVideoParam& par) {
    par.ExtParam = ext_;
    par.NumExtParam = 1;
}

mfxStatus MvcSequenceBuffers::Grow() {
    if (desc_.NumView > kMaxMvcEntries || desc_.NumViewId > kMaxMvcEntries || desc_.NumOP > kMaxMvcEntries)
        return MFX_ERR_MEMORY_ALLOC;
    try {
        views_.assign(desc_.NumView, mfxMVCViewDependency{});
        viewIds_.assign(desc_.NumViewId, 0);
        operationPoints_.assign(desc_.NumOP, mfxMVCOperationPoint{});
    } catch (const std::bad_alloc&) {
        return MFX_ERR_MEMORY_ALLOC;
    }
    desc_.View = views_.data();
    desc_.NumViewAlloc = desc_.NumView;
    desc_.ViewId = viewIds_.data();
    desc_.NumViewIdAlloc = desc_.NumViewId;
    desc_.OP = operationPoints_.data();
    desc_.NumOPAlloc = desc_.NumOP;
    return MFX_ERR_NONE;
}

mfxU32 MvcSequenceBuffers::ViewCount() const {
    mfxU16 largest = 0;
    // Only the entries the arrays really hold: the counts come from the stream.
    const mfxU32 views = desc_.View ? std::min(desc_.NumView, desc_.NumViewAlloc) : 0;
    for (mfxU32 i = 0; i < views; ++i) largest = std::max(largest, desc_.View[i].ViewId);
    return 1u + largest;
}

}  // namespace qivo
