/*
 * Combines one or two H.264 views into one stream and hands out a single NAL unit per block.
 * OpenSource opens an MvcView per file and moves each view to its first handed-out unit, then
 * publishes the base view's unit. Each Refill advances the current view. When that view reaches
 * the delimiter of its next access unit, the combiner switches to the next view that has not ended
 * and publishes that view's waiting unit. published_ counts the bytes handed out, which lets
 * CarryTimeMarks move base-view marks to offsets in the combined stream.
 */
#include "input/CMVCCombiner.h"

namespace qivo {

namespace {
constexpr int kAccessUnitDelimiter = 9;
constexpr int kEndOfSequence = 10;
constexpr int kEndOfStream = 11;
constexpr int kDependentViewDelimiter = 24;
}  // namespace

CMVCCombiner::~CMVCCombiner() {
    CloseSource();
    ClearFiles();
    ClearBlock();
}

void CMVCCombiner::ClearFiles() {
    fileNames_.clear();
    start_.reset();
    streamTypes_.clear();
    transportStream_ = false;
}

void CMVCCombiner::SetFiles(const char* base, const char* dependent) {
    ClearFiles();
    if (!base) return;
    fileNames_.emplace_back(base);
    if (dependent) fileNames_.emplace_back(dependent);
}

void CMVCCombiner::SetTsFiles(const char* base, const char* dependent) {
    ClearFiles();
    transportStream_ = true;
    if (!base) return;
    fileNames_.emplace_back(base);
    streamTypes_.push_back(kStreamTypeAvc);
    if (dependent) {
        fileNames_.emplace_back(dependent);
        streamTypes_.push_back(kStreamTypeMvcDependentView);
    }
}

int CMVCCombiner::NalType(const std::uint8_t* data, std::uint32_t size) {
    // Only the first bytes matter; emulation prevention bytes (00 00 03) are left out as they
    // would be from the whole unit.
    std::uint8_t bytes[5];
    std::uint32_t count = 0;
    int zeros = 0;
    for (std::uint32_t i = 0; i < size && count < sizeof bytes; ++i) {
        if (zeros >= 2 && data[i] == 3) {
            zeros = 0;
            continue;
        }
        zeros = data[i] == 0 ? zeros + 1 : 0;
        bytes[count++] = data[i];
    }
    // Three zero bytes mean a four-byte start code, so the header sits at index 4. For 00 00 01 09
    // the header is at index 3, and 0x09 & 0x1F gives 9, an access unit delimiter.
    std::uint32_t header = (count >= 3 && bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 0) ? 4 : 3;
    if (count <= header) return 0;
    return bytes[header] & 0x1F;
}

int CMVCCombiner::NextHandedOut(MvcView& view) {
    for (;;) {
        if (!view.Next()) return -1;
        // End of sequence and end of stream would stop the decoder between the views.
        int type = NalType(view.nalData, view.nalSize);
        if (type != kEndOfSequence && type != kEndOfStream) return type;
    }
}

void CMVCCombiner::Publish(const MvcView& view) {
    // Only the base view's feeder is opened with marks kept, so only its marks are carried.
    if (KeepsTimeMarks() && &view == views_.front().get()) CarryTimeMarks(view);
    PublishBlock(view.nalData, view.nalSize);
    // Counted after CarryTimeMarks, so during that call published_ is still the combined offset of
    // this unit's first byte.
    published_ += view.nalSize;
}

void CMVCCombiner::CarryTimeMarks(const MvcView& view) {
    TimeMark mark;
    while (view.feeder->TakeTimeMark(&mark)) baseMarks_.Push(mark);
    // Marks before the end of this unit in the base view's own stream fall in the bytes published
    // now. Later marks wait in baseMarks_. With nalOffset 1000, nalSize 200 and published_ 5000, a
    // mark at 1050 becomes 5050 and a mark at 900 becomes 5000.
    const std::uint64_t end = view.nalOffset + view.nalSize;
    while (!baseMarks_.Empty() && baseMarks_.Front().offset < end) {
        mark = baseMarks_.Front();
        baseMarks_.Pop();
        // A unit that started in bytes no NAL unit was handed out for starts with this one.
        mark.offset = published_ + (mark.offset > view.nalOffset ? mark.offset - view.nalOffset : 0);
        NoteTimeMark(mark);
    }
}

int CMVCCombiner::OpenSource() {
    CloseSource();
    views_.clear();
    published_ = 0;
    baseMarks_.Clear();
    for (std::size_t i = 0; i < fileNames_.size(); ++i) {
        views_.push_back(std::make_unique<MvcView>());
        MvcView& view = *views_.back();
        // Stream types are set only for transport streams; elementary files get 0.
        std::uint8_t type = i < streamTypes_.size() ? streamTypes_[i] : 0;
        // Two views cannot begin inside their files: nothing pairs the places of one access unit.
        const StreamStart* start = start_ && fileNames_.size() == 1 ? &*start_ : nullptr;
        if (!view.Open(fileNames_[i], transportStream_, type, i == 0 && KeepsTimeMarks(), start)) return 0;
        // Positioning every view at open leaves the base unit ready to publish and each dependent
        // view's first unit waiting for the first switch.
        NextHandedOut(view);
    }
    currentView_ = 0;
    if (views_.empty()) return 0;
    Publish(*views_[0]);
    return 1;
}

int CMVCCombiner::Refill() {
    if (currentView_ >= views_.size()) return 0;
    MvcView& view = *views_[currentView_];
    if (view.ended) {
        ClearBlock();
        return 0;
    }
    int type = NextHandedOut(view);
    // A view that has ended is treated as if it had reached its delimiter, so the combiner moves
    // on to the other view.
    if (type < 0) type = currentView_ == 0 ? kAccessUnitDelimiter : kDependentViewDelimiter;
    // The base view switches on an access unit delimiter (9) and the dependent view on a dependent
    // view delimiter (24). Any other unit stays in the current view's access unit.
    bool switchView = (currentView_ == 0 && type == kAccessUnitDelimiter) ||
                      (currentView_ == 1 && type == kDependentViewDelimiter);
    if (switchView) {
        // The next view's delimiter was kept back when it last switched away; it opens that
        // view's access unit now.
        for (std::size_t i = 0; i < views_.size(); ++i) {
            currentView_ = (currentView_ + 1) % views_.size();
            if (!views_[currentView_]->ended) {
                Publish(*views_[currentView_]);
                return 1;
            }
        }
    } else if (!view.ended) {
        Publish(view);
        return 1;
    }
    // A cleared block has length 0, which marks the end of the combined stream.
    ClearBlock();
    return 0;
}

int CMVCCombiner::CloseSource() {
    // Views are closed in the reverse order of their opening.
    for (auto it = views_.rbegin(); it != views_.rend(); ++it) (*it)->Close();
    views_.clear();
    ClearBlock();
    return 1;
}

std::string CMVCCombiner::EndReason() const {
    for (const auto& view : views_) {
        if (view && view->feeder) {
            std::string reason = view->feeder->EndReason();
            if (!reason.empty()) return reason;
        }
    }
    return {};
}

std::uint64_t CMVCCombiner::DamageCount() const {
    std::uint64_t count = 0;
    // The count is the sum over all views, so damage in either file counts.
    for (const auto& view : views_)
        if (view && view->feeder) count += view->feeder->DamageCount();
    return count;
}

std::string CMVCCombiner::FirstDamage() const {
    for (const auto& view : views_) {
        if (view && view->feeder) {
            std::string damage = view->feeder->FirstDamage();
            // The first damage is taken in view order: the base view's wins when it has one.
            if (!damage.empty()) return damage;
        }
    }
    return {};
}

}  // namespace qivo
