#pragma once
// Merges the base view and an optional dependent view of an H.264 clip into one stream, one
// access unit of each in turn, handing out single NAL units as its blocks. A plain H.264 clip
// passes through as one view.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "input/CDataFeeder.h"
#include "input/TimeMarkQueue.h"
#include "input/MvcView.h"
#include "input/StreamStart.h"
#include "input/StreamTypes.h"

namespace qivo {

class CMVCCombiner : public CDataFeeder {
public:
    // The first view whose data ended early says why.
    std::string EndReason() const override;
    std::uint64_t DamageCount() const override;
    std::string FirstDamage() const override;
    CMVCCombiner() = default;
    ~CMVCCombiner() override;

    void ClearName() override { ClearFiles(); }
    virtual void ClearFiles();
    int OpenSource() override;
    int Refill() override;
    int CloseSource() override;
    // Elementary streams; dependent may be null.
    virtual void SetFiles(const char* base, const char* dependent);
    // Transport streams: the base view as stream type 27, the dependent view as 32.
    virtual void SetTsFiles(const char* base, const char* dependent);
    // The next Start begins a single view at this place of its file; set after the files.
    void StartInside(const StreamStart& start) { start_ = start; }

    // The nal_unit_type of a unit that starts with its start code; 0 when it has no header byte.
    static int NalType(const std::uint8_t* data, std::uint32_t size);

private:
    // Moves the view to its next unit that is handed out at all; the unit's type, or -1 when
    // the view has ended.
    static int NextHandedOut(MvcView& view);
    void Publish(const MvcView& view);
    // Notes the base view's unit starts that lie in its current NAL unit where that unit lands
    // in the combined stream.
    void CarryTimeMarks(const MvcView& view);

    std::vector<std::string> fileNames_;
    std::optional<StreamStart> start_;
    std::vector<std::uint8_t> streamTypes_;
    bool transportStream_ = false;
    std::vector<std::unique_ptr<MvcView>> views_;
    std::size_t currentView_ = 0;
    // Bytes published since the start, and base-view marks of NAL units not published yet.
    std::uint64_t published_ = 0;
    TimeMarkQueue baseMarks_;
};

}  // namespace qivo
