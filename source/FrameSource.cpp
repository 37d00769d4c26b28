#include "source/FrameSource.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>

#include "PassCount.h"
#include "common/ClipLog.h"
#include "pipeline/CDecodingIterator.h"
#include "platform/PhysicalMemory.h"
#include "source/PictureLedger.h"
#include "source/StampGrid.h"
#include "writers/CSmplYUVMemWriter.h"

namespace qivo {
namespace {

constexpr std::uint8_t kBlackLuma = 16;
constexpr std::uint8_t kBlackChroma = 128;

}  // namespace

FrameSource::FrameSource() : environment_(std::make_unique<CEnvFile>()) {}

FrameSource::~FrameSource() {
    if (opened_) Close();
    // A failed Open leaves its writer and iterator; they go before the environment they log to.
    iterator_.reset();
    writer_.reset();
}

void FrameSource::LogText(const char* format, ...) {
    if (!logFile) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(logFile, format, args);
    va_end(args);
}

void FrameSource::FlushLog() {
    if (logFile) std::fflush(logFile);
}

std::int32_t FrameSource::Fail(std::string* message, const char* text) {
    if (message) *message = text;
    return kFailed;
}

std::int32_t FrameSource::Refuse(std::string* message, const char* text) {
    // The pipeline's failures are in the log already; these are the frame source's own.
    LogText("\nERROR: %s\n", text);
    FlushLog();
    return Fail(message, text);
}

std::int32_t FrameSource::ViewsPerFrame() const {
    return (settings.mvcFlags & kMvcStereo) && settings.layout == kLayoutNone ? 2 : 1;
}

bool FrameSource::AllocateCache() {
    const std::int32_t views = ViewsPerFrame();
    // A cache larger than the machine's memory can only fail later, page by page; the largest
    // sensible first attempt is what the machine has.
    const std::int64_t most = std::max<std::int64_t>(views, platform::PhysicalMemoryBytes() / frameSize_ / views * views);
    const std::int64_t asked = std::max<std::int32_t>(settings.cacheSize, 1);
    std::int64_t n = std::min<std::int64_t>(views * asked, most) + views;
    do {
        n -= views;
        try {
            // Every slot is written before it is read: no need to touch the pages now.
            cache_ = std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(n) * frameSize_);
        } catch (const std::bad_alloc&) {
            cache_.reset();
        }
    } while (!cache_ && n > views);
    cacheLength_ = static_cast<std::int32_t>(n);
    if (!cache_) return false;
    slotFrame_.assign(static_cast<std::size_t>(cacheLength_), -1);
    return true;
}

std::int32_t FrameSource::Open(std::string* message) {
    environment_->SetLogFile(logFile);

    cache_.reset();
    slotFrame_.clear();
    cacheLength_ = 0;
    const std::int32_t viewsPerFrame = ViewsPerFrame();

    current_.ClearReady();
    current_.count = 0;
    current_.width = 0;
    current_.height = 0;
    std::vector<std::uint8_t>().swap(current_.data);

    // A re-open after a failed one replaces what that one built.
    DropRestart();
    ledger_.Clear();
    restartPoints_.Clear();
    held_ = 0;
    iterator_.reset();
    writer_.reset();
    const EnvironmentSource environment = [this]() -> CEnvironment* { return environment_.get(); };
    try {
        writer_ = std::make_unique<CSmplYUVMemWriter>(environment, settings.viewCount, current_, settings.writerFlags);
        iterator_ = std::make_unique<CDecodingIterator>(environment, *writer_);
    } catch (const std::bad_alloc&) {
        return kNoIterator;
    }
    if (settings.mvcFlags & kMvcStereo) iterator_->MarkMvc();
    if (iterator_->Initialize(&settings) < MFX_ERR_NONE) return Fail(message, environment_->ErrorText().c_str());
    iterator_->ReportSetup(environment_.get());
    if (iterator_->DecodeNextFrame() < MFX_ERR_NONE) return Fail(message, environment_->ErrorText().c_str());
    picturesDecoded_ = 1;

    pixelType = kPixelTypeYV12;
    viewWidth_ = current_.width;
    viewHeight_ = current_.height;
    width = viewWidth_ * (settings.layout == kLayoutSideBySide ? 2 : 1);
    height = viewHeight_ * (settings.layout == kLayoutTopBottom ? 2 : 1);
    rateNumerator = static_cast<std::uint32_t>(viewsPerFrame) * current_.rateNumerator;
    rateDenominator = current_.rateDenominator;
    parWidth = current_.aspectWidth ? current_.aspectWidth : 1;
    parHeight = current_.aspectHeight ? current_.aspectHeight : 1;
    aspectFromStream = current_.aspectWidth != 0 && current_.aspectHeight != 0;
    imageType &= ~(kBottomFieldFirst | kTopFieldFirst | kFieldBased);
    if (current_.picStruct & MFX_PICSTRUCT_FIELD_TFF)
        imageType |= kFieldBased | kTopFieldFirst;
    else if (current_.picStruct & MFX_PICSTRUCT_FIELD_BFF)
        imageType |= kFieldBased | kBottomFieldFirst;

    const std::int64_t rowBytes = std::int64_t{12} * width / 8;
    const std::int64_t pictureBytes = rowBytes * height;
    if (width <= 0 || height <= 0 || pictureBytes > std::numeric_limits<std::int32_t>::max() / 2)
        return Refuse(message, "Frame width is too big.");
    frameSize_ = static_cast<std::int32_t>(pictureBytes);

    // Black for one picture as the writer makes it: two views when it composes them.
    blank_.width = current_.width;
    blank_.height = current_.height;
    std::size_t luma = std::size_t{current_.width} * current_.height;
    if (settings.writerFlags != 0) luma *= 2;
    try {
        blank_.data.assign(static_cast<std::size_t>(frameSize_) * 2, 0);
    } catch (const std::bad_alloc&) {
        return Refuse(message, "Cannot allocate frame memory!");
    }
    luma = std::min(luma, blank_.data.size() * 2 / 3);
    std::fill_n(blank_.data.begin(), luma, kBlackLuma);
    std::fill_n(blank_.data.begin() + static_cast<std::ptrdiff_t>(luma), luma / 2, kBlackChroma);
    blank_.HoldInData();

    if (!AllocateCache()) return Refuse(message, "Cannot allocate frame memory!");

    writePosition_ = 0;
    // Stereo pictures come in view pairs, numbered as they come.
    placement_.Reset(settings.mvcFlags == 0 ? current_.rateNumerator : 0, current_.rateDenominator);
    currentFrame_ = placement_.Place(current_.timeStamp);
    firstTimeStamp = placement_.FirstTimeStamp();
    if (settings.frameCount < 1) return Refuse(message, "File too small for even one frame.");
    totalFrames = static_cast<std::int32_t>(
        std::min<std::int64_t>(std::int64_t{viewsPerFrame} * settings.frameCount, std::numeric_limits<std::int32_t>::max()));
    nextFrame_ = 0;

    const bool bottomFirst = (imageType & kFieldBased) && (imageType & kBottomFieldFirst);
    LogText("Decompressed parameters:\n");
    LogText("Width        = %d\n", width);
    LogText("Height       = %d\n", height);
    LogText("Frame size   = %d\n", frameSize_);
    LogText("Frame count  = %d\n", totalFrames);
    LogText("Frame rate   = %.3f\n", static_cast<double>(rateNumerator) / rateDenominator);
    LogText("Fieldtype    = %s\n", bottomFirst ? "BFF" : (imageType & kFieldBased) ? "TFF" : "progressive");
    LogText("Cache length = %d\n", cacheLength_);
    LogText("- Open ()\n");
    FlushLog();

    opened_ = true;
    return 0;
}

bool FrameSource::CopyViewFrame(std::uint8_t* destination, const FrameRecord& record) const {
    // A picture of another size than the first (the stream changed) cannot fill this slot.
    if (record.width != viewWidth_ || record.height != viewHeight_ || !record.picture) return false;
    const std::size_t p = std::size_t{record.width} * record.height;
    const std::size_t quarter = p / 4;
    const std::uint8_t* source = record.picture;
    if (settings.layout == kLayoutLeftOnly || settings.layout == kLayoutRightOnly) {
        if (record.pictureRoom < 3 * p) return false;
        const bool right = settings.layout == kLayoutRightOnly;
        std::memcpy(destination, source + (right ? p : 0), p);
        std::memcpy(destination + p, source + 2 * p + (right ? quarter : 0), quarter);
        std::memcpy(destination + p + quarter, source + 2 * p + p / 2 + (right ? quarter : 0), quarter);
        QIVO_COUNT_PASS(kRecordToCache);
        return true;
    }
    if (record.pictureRoom < static_cast<std::size_t>(frameSize_)) return false;
    // The writer has put the picture into this very slot when it was aimed there.
    if (source == destination) return true;
    std::memcpy(destination, source, static_cast<std::size_t>(frameSize_));
    QIVO_COUNT_PASS(kRecordToCache);
    return true;
}

bool FrameSource::WholePictureInSlot() const {
    return settings.layout != kLayoutLeftOnly && settings.layout != kLayoutRightOnly;
}

void FrameSource::KeepInRecord(FrameRecord& record) {
    if (record.picture == record.data.data()) return;
    const std::size_t bytes = std::min(record.pictureRoom, record.data.size());
    if (bytes != 0) std::memcpy(record.data.data(), record.picture, bytes);
    record.HoldInData();
}

const std::uint8_t* FrameSource::GetFrame(std::int32_t frame) {
    if (!opened_ || frame < 0) return nullptr;
    if (frame >= totalFrames) {
        LogText("- GetFrame (%d) - behind end of file\n", frame);
        return nullptr;
    }

    std::int32_t slot = -1;
    while (frame < nextFrame_) {
        LogText("- GetFrame (%d)", frame);
        if (nextFrame_ - frame <= held_) {
            slot = (writePosition_ - nextFrame_ + cacheLength_ + frame) % cacheLength_;
            LogText(" - from cache");
            break;
        }
        if (!settings.reload) {
            slot = writePosition_;
            LogText(" - got frame %d", slotFrame_[static_cast<std::size_t>(slot)]);
            break;
        }
        if (settings.seek == SeekMode::kKeyframe) {
            if (RestartBefore(frame)) {
                LogRestart(frame);
                break;
            }
            if (!fallbackLogged_) {
                LogText(" - no restart point places frame %d: decoding from the start", frame);
                fallbackLogged_ = true;
            }
        }
        LogText(" - reload\n");
        FlushLog();
        Close();
        if (Open() != 0) return nullptr;
    }

    // A jump far ahead into pictures decoding from the start has already delivered is shorter
    // from a restart near the wanted one than by decoding every picture on the way.
    if (slot < 0 && settings.seek == SeekMode::kKeyframe && WorthARestart(frame) && RestartBefore(frame)) {
        LogText("- GetFrame (%d)", frame);
        LogRestart(frame);
    }

    if (slot < 0) {
        LogText("- GetFrame (%d)\n", frame);
        while (nextFrame_ <= frame) {
            slot = writePosition_;
            std::uint8_t* destination = Slot(slot);
            const bool restarted = restartIterator_ != nullptr;
            FrameRecord& record = restarted ? restartRecord_ : current_;
            CDecodingIterator& source = restarted ? *restartIterator_ : *iterator_;
            bool ready = record.IsReady();
            if (!ready) {
                // The writer composes the picture straight into the slot it is served from.
                if (WholePictureInSlot()) record.AimAt(destination, static_cast<std::size_t>(frameSize_));
                ready = source.DecodeNextFrame() >= MFX_ERR_NONE;
                record.AimAt(nullptr, 0);
                if (ready && !restarted) ++picturesDecoded_;
            }
            if (!ready && !restarted && !endLogged_) {
                WarnOfEarlyEnd();
                endLogged_ = true;
            }
            if (ready && !restarted && currentFrame_ < 0) {
                currentFrame_ = placement_.Place(record.timeStamp);
                if (!placement_.Note().empty()) LogText("- %s\n", placement_.Note().c_str());
            }
            // A picture placed beyond this frame waits in its record; the frame stays black.
            const bool early = ready && !restarted && currentFrame_ > nextFrame_;
            // The slot turns black, so the waiting picture moves out of it.
            if (early) KeepInRecord(record);
            const bool copied = ready && !early && CopyViewFrame(destination, record);
            if (ready && !early) {
                record.ClearReady();
                if (!restarted) currentFrame_ = -1;
            }
            if (copied) {
                slotFrame_[static_cast<std::size_t>(slot)] = nextFrame_;
            } else {
                CopyViewFrame(destination, blank_);
                slotFrame_[static_cast<std::size_t>(slot)] = -1;
            }
            if (settings.seek == SeekMode::kKeyframe) {
                const std::uint64_t fingerprint = PictureLedger::Fingerprint(destination, static_cast<std::size_t>(frameSize_));
                if (!restarted) {
                    if (nextFrame_ == ledger_.Count()) ledger_.Append(fingerprint, iterator_->BytesTaken());
                } else if (!RestartedPictureFits(copied, fingerprint)) {
                    // The restarted decoder left the pictures of sequential decoding: nothing it
                    // gives can be trusted, so this request is served from the start.
                    LogText("- GetFrame (%d) - restart lost its place at frame %d - reload\n", frame, nextFrame_);
                    if (KeyframeIndex* index = restartPoint_ ? keyframes_.Get(settings, logFile) : nullptr)
                        index->Fail(restartPoint_);
                    FlushLog();
                    Close();
                    if (Open() != 0) return nullptr;
                    return GetFrame(frame);
                }
            }
            ++nextFrame_;
            held_ = std::min(held_ + 1, cacheLength_);
            writePosition_ = (writePosition_ + 1) % cacheLength_;
            // Where decoding from the start stands, it takes over again.
            if (restarted && nextFrame_ == ledger_.Count()) DropRestart();
        }
    }
    LogText("\n");
    return Slot(slot);
}

void FrameSource::WarnOfEarlyEnd() {
    // A count typed by hand, or stored while the file was still being written, or taken from
    // packets of pictures that do not decode (before the first keyframe, or damaged): the host
    // still gets every frame the clip declares, the last ones black, and the user learns why.
    const std::int32_t views = ViewsPerFrame();
    const std::int32_t first = nextFrame_ / views;
    const std::int32_t last = totalFrames / views - 1;
    const std::string black =
        first == last ? "frame " + std::to_string(first) + " is black"
                      : "frames " + std::to_string(first) + " to " + std::to_string(last) + " are black";
    WriteWarning(logFile, "The stream holds " + std::to_string(picturesDecoded_ / views) +
                              " pictures, \"num_frames\" says " + std::to_string(settings.frameCount) + ": " + black + ".");
}

void FrameSource::LogRestart(std::int32_t frame) {
    // A restart that nearer points could not place went back to the first picture: that is
    // decoding from the start.
    if (restartFellBack_ && !fallbackLogged_) {
        LogText(" - no restart point places frame %d: decoding from the start\n", frame);
        fallbackLogged_ = true;
        return;
    }
    LogText(" - restart at frame %d\n", nextFrame_);
}

bool FrameSource::CanRestart() const {
    // A restarted decoder is placed by the pictures it gives; a frame left black matches none.
    return settings.seek == SeekMode::kKeyframe && settings.mvcFlags == 0 && settings.layout == kLayoutNone &&
           !placement_.LeftGaps();
}

bool FrameSource::WorthARestart(std::int32_t frame) {
    if (frame < ledger_.Count()) return frame - nextFrame_ > restartPoints_.ForwardJumpWorthARestart(frame, nextFrame_);
    // Beyond it, a proven point of the keyframe index well ahead of the decoding position saves
    // every picture before it. A short step ahead decodes on without asking for the index.
    constexpr std::int32_t kRestartCostInPictures = 16;
    if (frame - nextFrame_ <= std::max(restartPoints_.Back(), kRestartCostInPictures)) return false;
    const KeyframeIndex* index = keyframes_.Get(settings, logFile);
    const KeyframePoint* point = index ? index->Before(frame) : nullptr;
    return point && point->proven && point->picture > nextFrame_ + kRestartCostInPictures;
}

bool FrameSource::RestartFromIndex(std::int32_t frame) {
    KeyframeIndex* index = keyframes_.Get(settings, logFile);
    if (!index) return false;
    // A point that does not start as its index says is passed for the one before it, a few
    // times at most: past that the stream is not what its index says, and the restarts learnt
    // of the ledger take over.
    constexpr int kPointsTried = 3;
    int tried = 0;
    for (const KeyframePoint* point = index->Before(frame); point && tried < kPointsTried;
         point = index->Previous(point)) {
        const bool known = point->picture < ledger_.Count();
        if (point->failed || (!known && !point->proven)) continue;
        ++tried;
        const KeyframePoint* previous = index->Previous(point);
        const StreamStart start{point->filePosition, index->pid, index->packetSize};
        // A proven number is checked by the fingerprints wherever they reach; an unproven one
        // only says that its pictures lie beyond the point before.
        const std::int32_t after = point->proven ? point->picture - 1 : (previous ? previous->picture : 0) - 1;
        const std::int32_t placed = known ? TryRestart(after, frame, nullptr, &start)
                                          : TryRestart(after, frame, nullptr, &start, point->picture);
        if (placed >= 0) {
            if (placed != point->picture) index->Distrust(point);
            restartPoint_ = point;
            Restarted(placed);
            // The stream's first point, with no other to take, is decoding from the start.
            restartFellBack_ = point == &index->points.front() && (index->points.size() == 1 || tried > 1);
            return true;
        }
        // Placed beyond the wanted frame: the number was wrong, the point may serve later frames.
        if (placed == kRestartTooLate)
            index->Distrust(point);
        else
            index->Fail(point);
    }
    return false;
}

bool FrameSource::RestartedPictureFits(bool copied, std::uint64_t fingerprint) {
    if (nextFrame_ < ledger_.Count()) return copied && ledger_.FingerprintOf(nextFrame_) == fingerprint;
    // Beyond what decoding from the start has delivered serves only a start the index proves:
    // each picture where its stamp puts it, and none past the pictures the stream holds.
    if (!copied) {
        const KeyframeIndex* index = keyframes_.Get(settings, logFile);
        return index && nextFrame_ >= index->pictures;
    }
    return StampFits(restartRecord_.timeStamp, nextFrame_);
}

bool FrameSource::StampFits(std::int64_t stamp, std::int32_t frame) const {
    // Without stamps or a rate, decoding from the start numbers its pictures in order, as a
    // restarted decoder does.
    if (firstTimeStamp < 0 || rateNumerator == 0 || rateDenominator == 0) return true;
    return FrameOfStamp(stamp, firstTimeStamp, rateNumerator, rateDenominator) == frame;
}

bool FrameSource::RestartBefore(std::int32_t frame) {
    if (!CanRestart()) return false;
    restartFellBack_ = false;
    if (RestartFromIndex(frame)) return true;
    if (frame >= ledger_.Count()) return false;
    // Decoding from the start is the fallback only when no nearer start placed any picture:
    // one placed beyond the wanted frame proves a keyframe there, and the first picture may
    // simply be the keyframe the wanted frame belongs to.
    bool nearerPlacedAny = false;
    // A start that placed a picture before places the same picture again: the nearest one at
    // or before the wanted frame is tried first, unless a keyframe could lie between them unseen.
    if (const std::optional<RestartPoints::Start> known = restartPoints_.KnownBefore(frame)) {
        if (const std::optional<std::int32_t> nearerAfter = restartPoints_.NearerStart(frame, known->point)) {
            std::int32_t beyond = -1;
            const std::int32_t nearer = TryRestart(*nearerAfter, frame, &beyond);
            if (beyond >= 0) restartPoints_.Note(beyond, *nearerAfter);
            if (nearer >= 0) {
                restartPoints_.Note(nearer, *nearerAfter);
                return Restarted(nearer);
            }
            if (nearer == kRestartLost) return false;
        }
        const std::int32_t placed = TryRestart(known->after, frame);
        if (placed >= 0) return Restarted(placed);
        if (placed == kRestartLost) return false;
    }
    const std::int32_t firstBack = restartPoints_.Back();
    for (std::int32_t back = firstBack;; back *= 2) {
        const std::int32_t after = frame - back;
        std::int32_t beyond = -1;
        const std::int32_t placed = TryRestart(after < 0 ? -1 : after, frame, &beyond);
        if (beyond >= 0) restartPoints_.Note(beyond, after);
        if (placed >= 0) {
            // The fallback from the start of the stream teaches nothing of the distance back.
            if (after >= 0 || back == firstBack) restartPoints_.KeepBack(back);
            if (after >= 0) restartPoints_.Note(placed, after);
            const bool fellBack = after < 0 && back != firstBack && !nearerPlacedAny;
            Restarted(placed);
            restartFellBack_ = fellBack;
            return true;
        }
        if (placed == kRestartLost || after < 0) return false;
        nearerPlacedAny = nearerPlacedAny || placed == kRestartTooLate;
    }
}

bool FrameSource::Restarted(std::int32_t placed) {
    nextFrame_ = placed;
    held_ = 0;
    return true;
}

std::int32_t FrameSource::TryRestart(std::int32_t after, std::int32_t frame, std::int32_t* beyond,
                                     const StreamStart* start, std::int32_t proven) {
    DropRestart();
    SourceSettings restartSettings = settings;
    restartSettings.decoderThreads = 1;
    const EnvironmentSource quiet = [this]() -> CEnvironment* { return &quiet_; };
    try {
        restartWriter_ = std::make_unique<CSmplYUVMemWriter>(quiet, settings.viewCount, restartRecord_, settings.writerFlags);
        restartIterator_ = std::make_unique<CDecodingIterator>(quiet, *restartWriter_);
    } catch (const std::bad_alloc&) {
        DropRestart();
        return kRestartLost;
    }
    if (start)
        restartIterator_->StartInside(*start);
    else
        restartIterator_->StartAt(after < 0 ? 0 : ledger_.BytesTakenBy(after));
    if (restartIterator_->Initialize(&restartSettings) < MFX_ERR_NONE) {
        DropRestart();
        return after < 0 ? kRestartLost : kRestartNothing;
    }
    RestartAlignment alignment(ledger_, after);
    for (;;) {
        if (restartIterator_->DecodeNextFrame() < MFX_ERR_NONE) {
            DropRestart();
            return after < 0 ? kRestartLost : kRestartNothing;
        }
        if (proven >= 0) {
            // No fingerprint reaches here: the index's number stands when the stamp agrees.
            if (RecordFingerprint(restartRecord_) == 0 || !StampFits(restartRecord_.timeStamp, proven)) {
                DropRestart();
                return kRestartLost;
            }
            return proven;
        }
        const RestartAlignment::Step step = alignment.Next(RecordFingerprint(restartRecord_));
        if (step == RestartAlignment::Step::kLost) {
            DropRestart();
            return kRestartLost;
        }
        if (step == RestartAlignment::Step::kPlaced) {
            // The placed picture stays in the record, the next one the frame source takes.
            if (alignment.Frame() > frame) {
                if (beyond && after >= 0) *beyond = alignment.Frame();
                DropRestart();
                return kRestartTooLate;
            }
            return alignment.Frame();
        }
        restartRecord_.ClearReady();
    }
}

void FrameSource::DropRestart() {
    restartPoint_ = nullptr;
    if (restartIterator_) restartIterator_->Close();
    restartIterator_.reset();
    restartWriter_.reset();
    restartRecord_.ClearReady();
}

std::uint64_t FrameSource::RecordFingerprint(const FrameRecord& record) const {
    if (record.width != viewWidth_ || record.height != viewHeight_ || !record.picture ||
        record.pictureRoom < static_cast<std::size_t>(frameSize_))
        return 0;
    return PictureLedger::Fingerprint(record.picture, static_cast<std::size_t>(frameSize_));
}

void FrameSource::Close() {
    DropRestart();
    if (iterator_) iterator_->Close();
    iterator_.reset();
    writer_.reset();
    std::vector<std::uint8_t>().swap(current_.data);
    current_.ClearReady();
    std::vector<std::uint8_t>().swap(blank_.data);
    cache_.reset();
    std::vector<std::int32_t>().swap(slotFrame_);
    if (logFile && opened_) {
        std::fputs("- Close ()\n", logFile);
        std::fflush(logFile);
    }
    opened_ = false;
}

}  // namespace qivo
