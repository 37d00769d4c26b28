#pragma once
// The view part of a subset sequence parameter set of a multiview stream: the views, which
// views each one predicts from, and the levels of the operation points.
#include <cstdint>
#include <optional>
#include <vector>

#include "tests/mvc_clips/BitWriter.h"
#include "tests/mvc_clips/RbspReader.h"

namespace qivo::mvc {

struct MvcSequenceExtension {
    struct ViewReferences {
        std::vector<std::uint32_t> anchorL0, anchorL1, nonAnchorL0, nonAnchorL1;
    };
    struct OperationPoint {
        std::uint32_t temporalId = 0;
        std::vector<std::uint32_t> targetViewIds;
        std::uint32_t numViews = 0;  // views needed to decode the targets
    };
    struct Level {
        std::uint32_t levelIdc = 0;
        std::vector<OperationPoint> operationPoints;
    };

    std::vector<std::uint32_t> viewIds;
    // One entry per view; the first view (the base view) has none to send.
    std::vector<ViewReferences> references;
    std::vector<Level> levels;

    // View 0 and view 1, neither predicted from the other, as one operation point at the level.
    static MvcSequenceExtension TwoIndependentViews(std::uint32_t levelIdc);
    // Views 0 to views-1, each view but the base view predicting from the base view in anchor and
    // non-anchor pictures (list 0 only), as one operation point of all views at the level.
    static MvcSequenceExtension PredictedFromBaseView(std::uint32_t levelIdc, std::uint32_t views);

    void Write(BitWriter& writer) const;
    // Nothing when counts exceed what the syntax allows or the data is truncated.
    static std::optional<MvcSequenceExtension> Read(RbspReader& reader);
};

}  // namespace qivo::mvc
