#pragma once
// One clip's pictures by number. A decoding iterator delivers the stream strictly forward, one
// picture per call, into a record aimed at a ring cache of the most recent ones: the writer
// composes each picture in the cache slot it is served from. A request behind the cache decodes
// again from the start of the stream, or is answered with the oldest cached picture, as the
// clip's settings say. Pictures the decoder cannot deliver are served black.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/CEnvFile.h"
#include "pipeline/SourceSettings.h"
#include "input/StreamStart.h"
#include "source/ClipKeyframes.h"
#include "source/FramePlacement.h"
#include "source/PictureLedger.h"
#include "source/RestartPoints.h"
#include "writers/FrameRecord.h"

namespace qivo {

class CSmplYUVMemWriter;
class CDecodingIterator;

class FrameSource {
public:
    // Planar 4:2:0 at 12 bits per pixel, the only format delivered.
    static constexpr std::int32_t kPixelTypeYV12 = static_cast<std::int32_t>(0xA0000008u);

    // Failures of Open.
    static constexpr std::int32_t kFailed = -10;
    static constexpr std::int32_t kNoIterator = -4;

    // imageType bits.
    static constexpr std::uint32_t kBottomFieldFirst = 1;
    static constexpr std::uint32_t kTopFieldFirst = 2;
    static constexpr std::uint32_t kFieldBased = 4;

    FrameSource();
    ~FrameSource();
    FrameSource(const FrameSource&) = delete;
    FrameSource& operator=(const FrameSource&) = delete;

    // 0, kFailed (the reasons go to `message` when given) or kNoIterator.
    std::int32_t Open(std::string* message = nullptr);
    // frameSize() bytes of packed planar 4:2:0, valid until that cache slot is overwritten
    // (after CacheLength() further pictures), a reload, or Close. Null beyond the clip's end,
    // for a negative number, or when a reload failed.
    const std::uint8_t* GetFrame(std::int32_t frame);
    void Close();

    bool IsOpened() const { return opened_; }
    std::int32_t FrameSize() const { return frameSize_; }
    std::int32_t CacheLength() const { return cacheLength_; }

    SourceSettings settings;
    // Owned by the importer, only written here.
    std::FILE* logFile = nullptr;

    // What Open learned from the first decoded picture.
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t rateNumerator = 0;
    std::uint32_t rateDenominator = 0;
    std::int32_t totalFrames = 0;
    std::int32_t pixelType = kPixelTypeYV12;
    std::uint32_t imageType = 0;
    std::uint32_t parWidth = 0;
    std::uint32_t parHeight = 0;
    // False when the stream states no pixel aspect and parWidth:parHeight is the 1:1 stand-in.
    bool aspectFromStream = false;
    // The 90 kHz presentation time stamp of frame 0, or -1 when the stream has none.
    std::int64_t firstTimeStamp = -1;

private:
    std::int32_t Fail(std::string* message, const char* text);
    // Fails for a reason of the frame source's own, which the clip's log then states.
    std::int32_t Refuse(std::string* message, const char* text);
    void LogText(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void FlushLog();
    // The picture of `record` as this clip presents it, into a cache slot: a whole picture, or
    // one half of a stacked stereo pair. False when the record does not hold such a picture.
    bool CopyViewFrame(std::uint8_t* destination, const FrameRecord& record) const;
    // Whether a picture the writer composes fills a cache slot as it is, so that it can be
    // written there directly.
    bool WholePictureInSlot() const;
    // A picture that must wait in its record while the slot it was written into is used for
    // another frame moves into the record's own buffer.
    static void KeepInRecord(FrameRecord& record);
    std::uint8_t* Slot(std::int32_t index) { return cache_.get() + static_cast<std::size_t>(index) * frameSize_; }
    bool AllocateCache();
    // Pictures per frame: two when each view of a stereo clip is a frame of its own.
    std::int32_t ViewsPerFrame() const;

    // Restarts decoding a little before `frame` so that the next picture it delivers is one
    // the ledger knows, at or before `frame`, or one the keyframe index proves. False when no
    // restart can be placed.
    bool RestartBefore(std::int32_t frame);
    // A restart at a point of the keyframe index at or before `frame`; false when none serves.
    bool RestartFromIndex(std::int32_t frame);
    // Whether a jump ahead to `frame` is shorter by a restart than by decoding on.
    bool WorthARestart(std::int32_t frame);
    // Whether the restarted decoder's picture, copied or not, is the one of frame nextFrame_.
    bool RestartedPictureFits(bool copied, std::uint64_t fingerprint);
    // Whether a picture with this time stamp is frame `frame` as decoding from the start numbers.
    bool StampFits(std::int64_t stamp, std::int32_t frame) const;
    // One attempt: a decoder started after the bytes of frame `after` (-1: the stream's start).
    // The placed picture's number; kRestartTooLate when the first one lies beyond `frame`;
    // kRestartNothing when the stream ended before any picture could be placed; kRestartLost
    // when a picture contradicts the ledger.
    // `beyond`, when given, gets the picture a start placed beyond `frame`.
    // `start`, when given, is the place in the file the decoder starts at instead; `proven`, when
    // not negative, the number the keyframe index proves for its first picture, which is then
    // served beyond what decoding from the start has delivered.
    std::int32_t TryRestart(std::int32_t after, std::int32_t frame, std::int32_t* beyond = nullptr,
                            const StreamStart* start = nullptr, std::int32_t proven = -1);
    // The restarted decoder's next picture is frame `placed`; the cache starts afresh.
    bool Restarted(std::int32_t placed);
    void DropRestart();
    bool CanRestart() const;
    // Ends the request's log line: where decoding restarted, or once that no restart point
    // could be placed before the wanted frame.
    void LogRestart(std::int32_t frame);
    // The warning that the stream ended before the clip's last frame.
    void WarnOfEarlyEnd();
    // The fingerprint of the picture a record would put into a cache slot; 0 when it holds none.
    std::uint64_t RecordFingerprint(const FrameRecord& record) const;
    static constexpr std::int32_t kRestartTooLate = -2;
    static constexpr std::int32_t kRestartNothing = -3;
    static constexpr std::int32_t kRestartLost = -1;

    std::unique_ptr<CSmplYUVMemWriter> writer_;
    std::unique_ptr<CDecodingIterator> iterator_;
    std::unique_ptr<CEnvFile> environment_;
    std::int32_t nextFrame_ = 0;
    std::int32_t frameSize_ = 0;
    std::unique_ptr<std::uint8_t[]> cache_;
    std::vector<std::int32_t> slotFrame_;
    std::int32_t cacheLength_ = 0;
    std::int32_t writePosition_ = 0;
    FrameRecord current_;
    // Where decoding from the start puts each picture, and the frame of the picture waiting in
    // current_ (-1: none placed yet).
    FramePlacement placement_;
    std::int32_t currentFrame_ = -1;
    // That the stream ended before the last frame: said once in the clip's life, whatever the
    // reloads. The pictures the decoder from the start delivered since the last Open.
    bool endLogged_ = false;
    std::int32_t picturesDecoded_ = 0;
    FrameRecord blank_;
    // The size of one view of the pictures this open delivers.
    std::int32_t viewWidth_ = 0;
    std::int32_t viewHeight_ = 0;
    bool opened_ = false;

    // Pictures the cache holds, the newest being frame nextFrame_ - 1.
    std::int32_t held_ = 0;
    // With "seek" keyframe: what decoding from the start delivered, and a decoder restarted
    // later in the stream that serves frames until it reaches where that decoding stands.
    PictureLedger ledger_;
    CEnvironment quiet_;  // a restart that fails is no error of the clip's
    FrameRecord restartRecord_;
    std::unique_ptr<CSmplYUVMemWriter> restartWriter_;
    std::unique_ptr<CDecodingIterator> restartIterator_;
    RestartPoints restartPoints_;
    bool restartFellBack_ = false;  // the last restart went to the start after nearer ones failed
    // The clip's keyframe index, kept across reloads, and the point the restarted decoder began
    // at, when it began at one.
    ClipKeyframes keyframes_;
    const KeyframePoint* restartPoint_ = nullptr;
    bool fallbackLogged_ = false;
};

}  // namespace qivo
