#include "source/FrameSource.h"

#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <limits>
#include <new>

#include "pipeline/CDecodingIterator.h"
#include "writers/CSmplYUVMemWriter.h"

namespace qivo {
namespace {

constexpr std::uint8_t kBlackLuma = 16;
constexpr std::uint8_t kBlackChroma = 128;

// A cache larger than the machine's memory can only fail later, page by page; the largest
// sensible first attempt is what the machine has.
std::int64_t PhysicalMemory() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) return std::numeric_limits<std::int64_t>::max();
    return static_cast<std::int64_t>(pages) * pageSize;
}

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
    const std::int64_t most = std::max<std::int64_t>(views, PhysicalMemory() / frameSize_ / views * views);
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
    try {
        rowBuffer_.assign(static_cast<std::size_t>(std::max<std::int64_t>(width, rowBytes)), 0);
    } catch (const std::bad_alloc&) {
        return Refuse(message, "Frame width is too big.");
    }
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

    if (!AllocateCache()) return Refuse(message, "Cannot allocate frame memory!");

    writePosition_ = 0;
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
    if (record.width != viewWidth_ || record.height != viewHeight_) return false;
    const std::size_t p = std::size_t{record.width} * record.height;
    const std::size_t quarter = p / 4;
    if (settings.layout == kLayoutLeftOnly || settings.layout == kLayoutRightOnly) {
        if (record.data.size() < 3 * p) return false;
        const std::uint8_t* source = record.data.data();
        const bool right = settings.layout == kLayoutRightOnly;
        std::memcpy(destination, source + (right ? p : 0), p);
        std::memcpy(destination + p, source + 2 * p + (right ? quarter : 0), quarter);
        std::memcpy(destination + p + quarter, source + 2 * p + p / 2 + (right ? quarter : 0), quarter);
        return true;
    }
    if (record.data.size() < static_cast<std::size_t>(frameSize_)) return false;
    std::memcpy(destination, record.data.data(), static_cast<std::size_t>(frameSize_));
    return true;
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
        if (nextFrame_ - frame <= cacheLength_) {
            slot = (writePosition_ - nextFrame_ + cacheLength_ + frame) % cacheLength_;
            LogText(" - from cache");
            break;
        }
        if (!settings.reload) {
            slot = writePosition_;
            LogText(" - got frame %d", slotFrame_[static_cast<std::size_t>(slot)]);
            break;
        }
        LogText(" - reload\n");
        FlushLog();
        Close();
        if (Open() != 0) return nullptr;
    }

    if (slot < 0) {
        LogText("- GetFrame (%d)\n", frame);
        while (nextFrame_ <= frame) {
            slot = writePosition_;
            std::uint8_t* destination = Slot(slot);
            const bool ready = current_.IsReady() || iterator_->DecodeNextFrame() >= MFX_ERR_NONE;
            if (ready && CopyViewFrame(destination, current_)) {
                slotFrame_[static_cast<std::size_t>(slot)] = nextFrame_;
                current_.ClearReady();
            } else {
                CopyViewFrame(destination, blank_);
                slotFrame_[static_cast<std::size_t>(slot)] = -1;
                if (ready) current_.ClearReady();
            }
            ++nextFrame_;
            writePosition_ = (writePosition_ + 1) % cacheLength_;
        }
    }
    LogText("\n");
    return Slot(slot);
}

void FrameSource::Close() {
    if (iterator_) iterator_->Close();
    iterator_.reset();
    writer_.reset();
    std::vector<std::uint8_t>().swap(current_.data);
    current_.ClearReady();
    std::vector<std::uint8_t>().swap(blank_.data);
    cache_.reset();
    std::vector<std::int32_t>().swap(slotFrame_);
    std::vector<std::uint8_t>().swap(rowBuffer_);
    if (logFile && opened_) {
        std::fputs("- Close ()\n", logFile);
        std::fflush(logFile);
    }
    opened_ = false;
}

}  // namespace qivo
