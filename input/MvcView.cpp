/*
 * Wraps one feeder and a NAL scanner over it. Open builds both and loads the first buffer, Next
 * steps from unit to unit, and Close stops the feeder and drops both. `ended` stays true until
 * Open succeeds, and turns true again at the stream's end or on Close, so Next then returns false
 * without touching the scanner.
 */
#include "input/MvcView.h"

#include "input/CTSDemuxFeeder.h"

namespace qivo {

bool MvcView::Open(const std::string& fileName, bool transportStream, std::uint8_t streamType, bool keepTimeMarks,
                   const StreamStart* start) {
    nalData = nullptr;
    nalOffset = 0;
    nalSize = 0;
    ended = true;
    if (transportStream) {
        auto ts = std::make_unique<CTSDemuxFeeder>();
        ts->SetTsStream(fileName, streamType);
        if (start) ts->StartInside(start->filePosition, start->pid, start->packetSize);
        feeder = std::move(ts);
    } else {
        feeder = std::make_unique<CFileFeeder>();
        feeder->SetFileName(fileName);
        if (start) feeder->SetStartPosition(start->filePosition);
    }
    feeder->KeepTimeMarks(keepTimeMarks);
    scanner = std::make_unique<NalScanner>(feeder.get());
    if (!scanner->Allocated()) return false;
    if (!feeder->Start()) return false;
    scanner->Reset();
    if (!scanner->FillBuffer(false)) return false;
    ended = false;
    return true;
}

bool MvcView::Next() {
    if (ended) return false;
    // Releases the current unit's bytes before seeking the next, so nalData from the last call is
    // no longer usable.
    scanner->Advance(nalSize);
    nalSize = 0;
    nalData = nullptr;
    if (scanner->NextNal(&nalOffset, &nalData, &nalSize) != 0) {
        nalData = nullptr;
        nalSize = 0;
        ended = true;
        return false;
    }
    return true;
}

void MvcView::Close() {
    if (feeder) feeder->Stop();
    scanner.reset();
    feeder.reset();
    nalData = nullptr;
    nalSize = 0;
    ended = true;
}

}  // namespace qivo
