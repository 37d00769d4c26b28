/*
 * Builds, writes and reads the view part of a subset SPS. Counts go out as Exp-Golomb values minus
 * one, each followed by its entries. Reference lists are sent only for views after the first, with
 * the anchor lists of all those views before any non-anchor list. Read keeps the same order and
 * checks each count against a fixed bound before sizing a vector, so a corrupt count cannot ask
 * for a huge allocation.
 */
#include "tests/mvc_clips/MvcSequenceExtension.h"

namespace qivo::mvc {

namespace {

// Bounds that Read checks before each resize.
constexpr std::uint32_t kMaxViews = 1024;
constexpr std::uint32_t kMaxReferences = 15;
constexpr std::uint32_t kMaxLevels = 64;
constexpr std::uint32_t kMaxOperationPoints = 1024;

// Reference lists carry a plain count, not minus one, followed by each view id; an empty list
// costs a single bit, ue(0).
void WriteList(BitWriter& w, const std::vector<std::uint32_t>& list) {
    w.Ue(static_cast<std::uint32_t>(list.size()));
    for (std::uint32_t v : list) w.Ue(v);
}

bool ReadList(RbspReader& r, std::vector<std::uint32_t>& list) {
    std::uint32_t count = r.Ue();
    // A count over 15 fails before the resize.
    if (count > kMaxReferences) return false;
    list.resize(count);
    for (auto& v : list) v = r.Ue();
    return !r.Overrun();
}

}  // namespace

MvcSequenceExtension MvcSequenceExtension::TwoIndependentViews(std::uint32_t levelIdc) {
    MvcSequenceExtension e;
    e.viewIds = {0, 1};
    // Both entries stay empty, so Write sends four zero counts for view 1 and nothing for view 0.
    e.references.resize(2);
    OperationPoint both;
    both.temporalId = 0;
    both.targetViewIds = {0, 1};
    both.numViews = 2;
    e.levels.push_back(Level{levelIdc, {both}});
    return e;
}

MvcSequenceExtension MvcSequenceExtension::PredictedFromBaseView(std::uint32_t levelIdc, std::uint32_t views) {
    MvcSequenceExtension e;
    OperationPoint all;
    for (std::uint32_t id = 0; id < views; ++id) {
        e.viewIds.push_back(id);
        ViewReferences references;
        // For views 3, views 1 and 2 each get {0} in anchor and non-anchor list 0; view 0's entry
        // stays empty and is never written.
        if (id != 0) references.anchorL0 = references.nonAnchorL0 = {0};
        e.references.push_back(references);
        all.targetViewIds.push_back(id);
    }
    all.numViews = views;
    e.levels.push_back(Level{levelIdc, {all}});
    return e;
}

void MvcSequenceExtension::Write(BitWriter& w) const {
    // Every count here is written minus one, so viewIds, levels, each level's operation points and
    // each target list must be non-empty, and references needs one entry per view.
    w.Ue(static_cast<std::uint32_t>(viewIds.size() - 1));
    for (std::uint32_t id : viewIds) w.Ue(id);
    for (std::size_t i = 1; i < viewIds.size(); ++i) {
        WriteList(w, references[i].anchorL0);
        WriteList(w, references[i].anchorL1);
    }
    for (std::size_t i = 1; i < viewIds.size(); ++i) {
        WriteList(w, references[i].nonAnchorL0);
        WriteList(w, references[i].nonAnchorL1);
    }
    w.Ue(static_cast<std::uint32_t>(levels.size() - 1));
    for (const Level& level : levels) {
        w.U(8, level.levelIdc);
        w.Ue(static_cast<std::uint32_t>(level.operationPoints.size() - 1));
        for (const OperationPoint& op : level.operationPoints) {
            w.U(3, op.temporalId);
            w.Ue(static_cast<std::uint32_t>(op.targetViewIds.size() - 1));
            for (std::uint32_t id : op.targetViewIds) w.Ue(id);
            w.Ue(op.numViews - 1);
        }
    }
}

std::optional<MvcSequenceExtension> MvcSequenceExtension::Read(RbspReader& r) {
    MvcSequenceExtension e;
    // A value of ue 0 means one view; Overrun is checked together with the bound because a value
    // read past the end means nothing.
    std::uint32_t views = r.Ue() + 1;
    if (views > kMaxViews || r.Overrun()) return std::nullopt;
    e.viewIds.resize(views);
    for (auto& id : e.viewIds) id = r.Ue();
    e.references.resize(views);
    // Index 0 is the base view and is skipped, as in Write.
    for (std::uint32_t i = 1; i < views; ++i)
        if (!ReadList(r, e.references[i].anchorL0) || !ReadList(r, e.references[i].anchorL1)) return std::nullopt;
    for (std::uint32_t i = 1; i < views; ++i)
        if (!ReadList(r, e.references[i].nonAnchorL0) || !ReadList(r, e.references[i].nonAnchorL1))
            return std::nullopt;
    std::uint32_t levels = r.Ue() + 1;
    if (levels > kMaxLevels || r.Overrun()) return std::nullopt;
    e.levels.resize(levels);
    for (Level& level : e.levels) {
        level.levelIdc = r.U(8);
        std::uint32_t ops = r.Ue() + 1;
        if (ops > kMaxOperationPoints || r.Overrun()) return std::nullopt;
        level.operationPoints.resize(ops);
        for (OperationPoint& op : level.operationPoints) {
            op.temporalId = r.U(3);
            std::uint32_t targets = r.Ue() + 1;
            if (targets > kMaxViews || r.Overrun()) return std::nullopt;
            op.targetViewIds.resize(targets);
            for (auto& id : op.targetViewIds) id = r.Ue();
            op.numViews = r.Ue() + 1;
        }
    }
    // Catches truncation in the fields read after the last bound check.
    if (r.Overrun()) return std::nullopt;
    return e;
}

}  // namespace qivo::mvc
