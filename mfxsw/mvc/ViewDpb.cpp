/*
 * Mirrors the dependent view's reference picture store as that view's decoder keeps it. BuildLists
 * only reads the stored pictures: it builds the default lists, appends the base picture where
 * allowed and applies the slice's list modifications. Mark runs once per reference picture, after
 * its slices. It applies the view's own marking to pictures_ and maxLongTermIdx_ and then compares
 * the result with a snapshot taken beforehand. That comparison yields the memory management
 * operations that leave the rewritten stream, with its shifted long-term indices and new frame
 * numbers, marked the same way.
 */
#include "ViewDpb.h"

#include "RewrittenNumbering.h"

#include <algorithm>

namespace mfxsw {
namespace {

// One message serves every reference that cannot be resolved, so callers cannot tell which step
// failed.
const char kDamaged[] = "The dependent view refers to a picture it does not hold.";

}  // namespace

// A frame_num above the current one was counted before the wrap and so becomes negative. Example:
// maxFrameNum 16, current 2, stored 14 gives -2, older than a stored 1.
int64_t ViewDpb::FrameNumWrap(const DpbPicture& p, uint32_t currentFrameNum, uint32_t maxFrameNum) {
    return p.frameNum > currentFrameNum ? int64_t(p.frameNum) - maxFrameNum : int64_t(p.frameNum);
}

// Linear search by id; the pointer it returns refers into pictures_ and stops being valid once
// Mark erases or appends.
const DpbPicture* ViewDpb::Find(uint64_t id) const {
    for (const DpbPicture& p : pictures_)
        if (p.id == id) return &p;
    return nullptr;
}

// Builds the lists in this order: default order, truncation to the active count, inter-view
// append, then modification. It returns false with `why` set when a modification names a picture
// that is not held.
bool ViewDpb::BuildLists(const ViewSequence& sps, const ViewSliceHeader& slice,
                         const CurrentPicture& cur, const bool interView[2], RefList lists[2],
                         std::string& why) const {
    const uint32_t maxFrameNum = sps.MaxFrameNum();
    std::vector<const DpbPicture*> shorts, longs;
    // An IDR picture predicts from no earlier picture of its view.
    if (!cur.idr)
        for (const DpbPicture& p : pictures_) (p.longTerm ? longs : shorts).push_back(&p);
    // Long-term pictures follow the short-term ones in both P and B lists, in ascending index.
    std::sort(longs.begin(), longs.end(),
              [](const DpbPicture* a, const DpbPicture* b) { return a->longTermIdx < b->longTermIdx; });
    auto entry = [](const DpbPicture* p) {
        return RefEntry{p->longTerm ? RefEntry::Kind::kLong : RefEntry::Kind::kShort, p->id};
    };
    // Both lists are cleared before the slice type is checked, so a slice that is not
    // inter-predicted leaves them empty and still succeeds.
    lists[0].clear();
    lists[1].clear();
    if (!slice.Inter()) return true;
    if (slice.kind == SliceKind::kP) {
        // P slices order short-term pictures with the most recent frame first, by descending
        // FrameNumWrap.
        std::sort(shorts.begin(), shorts.end(), [&](const DpbPicture* a, const DpbPicture* b) {
            return FrameNumWrap(*a, cur.frameNum, maxFrameNum) > FrameNumWrap(*b, cur.frameNum, maxFrameNum);
        });
        for (const DpbPicture* p : shorts) lists[0].push_back(entry(p));
        for (const DpbPicture* p : longs) lists[0].push_back(entry(p));
    } else {
        std::vector<const DpbPicture*> before, after;
        for (const DpbPicture* p : shorts) (p->poc < cur.poc ? before : after).push_back(p);
        std::sort(before.begin(), before.end(), [](auto a, auto b) { return a->poc > b->poc; });
        std::sort(after.begin(), after.end(), [](auto a, auto b) { return a->poc < b->poc; });
        // List 0 takes the nearer earlier pictures first and list 1 the nearer later ones.
        // Example: current count 8, references 4, 6, 12 give list 0 = 6, 4, 12 and list 1 = 12, 6,
        // 4.
        for (auto* p : before) lists[0].push_back(entry(p));
        for (auto* p : after) lists[0].push_back(entry(p));
        for (auto* p : after) lists[1].push_back(entry(p));
        for (auto* p : before) lists[1].push_back(entry(p));
        for (auto* p : longs) {
            lists[0].push_back(entry(p));
            lists[1].push_back(entry(p));
        }
        // When list 1 has more than one entry and comes out identical to list 0, its first two
        // entries are swapped so the two lists differ.
        if (lists[1].size() > 1 && lists[0] == lists[1]) std::swap(lists[1][0], lists[1][1]);
    }
    const int listCount = slice.kind == SliceKind::kB ? 2 : 1;
    for (int x = 0; x < listCount; ++x) {
        RefList& list = lists[x];
        const size_t n = slice.numRefIdxActive[x];
        // The list is truncated before the base picture is appended, so with a full list the
        // inter-view entry sits just past the active range and is dropped at the end unless a
        // modification moves it in.
        if (list.size() > n) list.resize(n);
        // The inter-view picture follows the view's own pictures, then modification may move it.
        if (interView[x]) list.push_back(RefEntry{RefEntry::Kind::kInterView, 0});
        // One spare slot past the n active ones lets each insertion shift entries without running
        // off the end. A short list is padded with kNone entries.
        list.resize(n + 1);
        // picNumPred starts at the current frame_num and then follows each short-term modification
        // in turn.
        int64_t picNumPred = cur.frameNum;
        size_t refIdx = 0;
        for (const ListModification& m : slice.modifications[x]) {
            // A modification aimed at an index at or beyond the active count cannot be placed, so
            // the slice is refused.
            if (refIdx >= n) {
                why = kDamaged;
                return false;
            }
            RefEntry e;
            if (m.idc == 0 || m.idc == 1) {
                // abs_diff_pic_num is the coded value plus one and may not exceed maxFrameNum.
                const int64_t abs = int64_t(m.value) + 1;
                if (abs > maxFrameNum) {
                    why = kDamaged;
                    return false;
                }
                // Example: maxFrameNum 16, prediction 1, idc 0 with value 2 gives 1 - 3 = -2,
                // which wraps to 14. Since 14 is above the current frame_num 1, the picture number
                // is 14 - 16 = -2.
                int64_t noWrap = m.idc == 0 ? picNumPred - abs : picNumPred + abs;
                if (noWrap < 0) noWrap += maxFrameNum;
                if (noWrap >= maxFrameNum) noWrap -= maxFrameNum;
                picNumPred = noWrap;
                const int64_t picNum = noWrap > cur.frameNum ? noWrap - maxFrameNum : noWrap;
                auto it = std::find_if(shorts.begin(), shorts.end(), [&](const DpbPicture* p) {
                    return FrameNumWrap(*p, cur.frameNum, maxFrameNum) == picNum;
                });
                if (it == shorts.end()) {
                    why = kDamaged;
                    return false;
                }
                e = entry(*it);
            } else if (m.idc == 2) {
                auto it = std::find_if(longs.begin(), longs.end(),
                                       [&](const DpbPicture* p) { return p->longTermIdx == m.value; });
                if (it == longs.end()) {
                    why = kDamaged;
                    return false;
                }
                e = entry(*it);
            } else {
                // With two views there is one view to predict from, whatever index is named.
                if (!interView[x]) {
                    why = kDamaged;
                    return false;
                }
                e = RefEntry{RefEntry::Kind::kInterView, 0};
            }
            // Shifts the entries from refIdx up by one, puts e in place, then compacts the tail to
            // drop the later copy of e. Example: with e at index 0, list A, B, e, C becomes e, A,
            // B, C.
            for (size_t c = n; c > refIdx; --c) list[c] = list[c - 1];
            list[refIdx++] = e;
            size_t kept = refIdx;
            for (size_t c = refIdx; c <= n; ++c)
                if (!(list[c] == e)) list[kept++] = list[c];
        }
        // Drops the spare slot, leaving exactly numRefIdxActive entries.
        list.resize(n);
    }
    return true;
}

bool ViewDpb::Mark(const ViewSequence& sps, const ViewSliceHeader& slice, const CurrentPicture& cur,
                   std::vector<MarkingOperation>& rewritten, std::string& why) {
    const uint32_t maxFrameNum = sps.MaxFrameNum();
    // The snapshot of the pictures and of the long-term limit is what the rewritten operations are
    // computed against once marking is done.
    std::vector<DpbPicture> before = pictures_;
    int32_t beforeMax = maxLongTermIdx_;
    DpbPicture current;
    current.id = cur.id;
    current.frameNum = cur.frameNum;
    current.newFrameNum = cur.newFrameNum;
    current.poc = cur.poc;
    current.listsHeldInterView = cur.listsHeldInterView;
    // For frames a short-term picture number is its FrameNumWrap value, so the lookup matches on
    // that.
    auto shortWithPicNum = [&](int64_t picNum) {
        return std::find_if(pictures_.begin(), pictures_.end(), [&](const DpbPicture& p) {
            return !p.longTerm && FrameNumWrap(p, cur.frameNum, maxFrameNum) == picNum;
        });
    };
    // Frees a long-term index before another picture takes it, so no two pictures ever hold the
    // same index.
    auto dropLong = [&](uint32_t idx) {
        pictures_.erase(std::remove_if(pictures_.begin(), pictures_.end(),
                                       [&](const DpbPicture& p) { return p.longTerm && p.longTermIdx == idx; }),
                        pictures_.end());
    };
    // After an IDR, a long-term flag makes the limit 0 where it was -1. The difference then emits
    // max_long_term_frame_idx_plus1 2, followed by the current picture at index 1.
    if (cur.idr) {
        // The rewritten stream's own IDR (the inserted picture) has emptied it likewise.
        before.clear();
        beforeMax = -1;
        pictures_.clear();
        current.longTerm = slice.longTermReference;
        maxLongTermIdx_ = slice.longTermReference ? 0 : -1;
    } else if (slice.adaptiveMarking) {
        for (const MarkingOperation& m : slice.marking) {
            // Example: frame_num 5 with difference_of_pic_nums_minus1 1 gives picNumX 3.
            const int64_t picNumX = int64_t(cur.frameNum) - (int64_t(m.differenceOfPicNumsMinus1) + 1);
            switch (m.op) {
                case Mmco::kUnmarkShortTerm: {
                    auto it = shortWithPicNum(picNumX);
                    if (it != pictures_.end()) pictures_.erase(it);
                    break;
                }
                case Mmco::kUnmarkLongTerm:
                    pictures_.erase(std::remove_if(pictures_.begin(), pictures_.end(),
                                                   [&](const DpbPicture& p) {
                                                       return p.longTerm && p.longTermIdx == m.longTermPicNum;
                                                   }),
                                    pictures_.end());
                    break;
                // The id is copied before dropLong erases entries, because erasing invalidates the
                // iterator.
                case Mmco::kShortTermToLongTerm: {
                    auto it = shortWithPicNum(picNumX);
                    if (it == pictures_.end() || int64_t(m.longTermFrameIdx) > maxLongTermIdx_) {
                        why = kDamaged;
                        return false;
                    }
                    const uint64_t id = it->id;
                    dropLong(m.longTermFrameIdx);
                    for (DpbPicture& p : pictures_)
                        if (p.id == id) p.longTerm = true, p.longTermIdx = m.longTermFrameIdx;
                    break;
                }
                case Mmco::kSetMaxLongTermFrameIdx:
                    // A plus1 value of 0 gives -1, so no long-term index is allowed and every
                    // long-term picture is dropped.
                    maxLongTermIdx_ = static_cast<int32_t>(m.maxLongTermFrameIdxPlus1) - 1;
                    pictures_.erase(std::remove_if(pictures_.begin(), pictures_.end(),
                                                   [&](const DpbPicture& p) {
                                                       return p.longTerm && int64_t(p.longTermIdx) > maxLongTermIdx_;
                                                   }),
                                    pictures_.end());
                    break;
                case Mmco::kUnmarkAll:
                    why = "The dependent view resets its numbering inside a sequence "
                          "(memory management operation 5); it cannot be decoded exactly.";
                    return false;
                case Mmco::kCurrentToLongTerm:
                    if (int64_t(m.longTermFrameIdx) > maxLongTermIdx_) {
                        why = kDamaged;
                        return false;
                    }
                    dropLong(m.longTermFrameIdx);
                    current.longTerm = true;
                    current.longTermIdx = m.longTermFrameIdx;
                    break;
                case Mmco::kEnd:
                    break;
            }
        }
    } else {
        // The sliding window keeps at least one slot. It evicts the short-term picture with the
        // smallest FrameNumWrap and fails when every held picture is long-term.
        const size_t capacity = std::max<uint32_t>(sps.maxNumRefFrames, 1);
        if (pictures_.size() >= capacity) {
            auto oldest = pictures_.end();
            for (auto it = pictures_.begin(); it != pictures_.end(); ++it)
                if (!it->longTerm && (oldest == pictures_.end() ||
                                      FrameNumWrap(*it, cur.frameNum, maxFrameNum) <
                                          FrameNumWrap(*oldest, cur.frameNum, maxFrameNum)))
                    oldest = it;
            if (oldest == pictures_.end()) {
                why = kDamaged;
                return false;
            }
            pictures_.erase(oldest);
        }
    }
    pictures_.push_back(current);
    // The current picture is appended first and only then is the count checked, so adaptive
    // marking that leaves too many pictures is refused here.
    if (pictures_.size() > std::max<uint32_t>(sps.maxNumRefFrames, 1)) {
        why = "The dependent view holds more reference pictures than its sequence allows.";
        return false;
    }

    // The same change, said to the rewritten stream.
    auto newPicNum = [&](const DpbPicture& p) {
        // Gives the same wrapped picture number, but in the rewritten numbering with its own
        // 16-bit frame_num and the current picture's new frame number.
        const int64_t newFrameNum = p.newFrameNum;
        return p.newFrameNum > cur.newFrameNum ? newFrameNum - RewrittenNumbering::kMaxFrameNum : newFrameNum;
    };
    // Each picture in the snapshot is compared with its state now, which yields at most one
    // operation per picture.
    rewritten.clear();
    std::vector<MarkingOperation> toLong;
    for (const DpbPicture& p : before) {
        const DpbPicture* now = Find(p.id);
        MarkingOperation m;
        // Example: current new frame number 10 and removed picture 7 give
        // difference_of_pic_nums_minus1 10 - 7 - 1 = 2.
        if (!p.longTerm && !now) {
            m.op = Mmco::kUnmarkShortTerm;
            m.differenceOfPicNumsMinus1 = static_cast<uint32_t>(int64_t(cur.newFrameNum) - newPicNum(p) - 1);
            rewritten.push_back(m);
        } else if (p.longTerm && (!now || now->longTermIdx != p.longTermIdx)) {
            m.op = Mmco::kUnmarkLongTerm;
            // Indices are one higher in the rewritten stream because the inserted base picture
            // holds index 0.
            m.longTermPicNum = p.longTermIdx + 1;
            rewritten.push_back(m);
        } else if (!p.longTerm && now->longTerm) {
            m.op = Mmco::kShortTermToLongTerm;
            m.differenceOfPicNumsMinus1 = static_cast<uint32_t>(int64_t(cur.newFrameNum) - newPicNum(p) - 1);
            m.longTermFrameIdx = now->longTermIdx + 1;
            toLong.push_back(m);
        }
    }
    if (maxLongTermIdx_ != beforeMax) {
        MarkingOperation m;
        m.op = Mmco::kSetMaxLongTermFrameIdx;
        // Adding two shifts the limit by the base picture's slot. A view limit of -1 gives plus1
        // 1, which still allows index 0 for the base picture.
        m.maxLongTermFrameIdxPlus1 = static_cast<uint32_t>(maxLongTermIdx_ + 2);
        rewritten.push_back(m);
    }
    rewritten.insert(rewritten.end(), toLong.begin(), toLong.end());
    // The current picture is marked last, at its index plus one, after any picture that held that
    // index was unmarked.
    if (current.longTerm) {
        MarkingOperation m;
        m.op = Mmco::kCurrentToLongTerm;
        m.longTermFrameIdx = current.longTermIdx + 1;
        rewritten.push_back(m);
    }
    return true;
}

}  // namespace mfxsw
