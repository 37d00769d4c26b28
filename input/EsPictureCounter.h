#pragma once
// Counts the pictures of an elementary stream from its start codes and headers, decoding
// nothing: as many as the runtime's decoder delivers for the stream, numbered as the frame
// source numbers them. A field pair is one picture (H.264 complementary fields, MPEG-2 field
// pictures, VC-1 field start codes, JPEG fields when the first image says AVI1 fields); an H.264
// stream carrying a second view counts its base-view pictures.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <mfxstructures.h>
// After the structures, which it needs: MFX_CODEC_JPEG.
#include <mfxjpeg.h>

namespace qivo {

class EsPictureCounter {
public:
    // codec: MFX_CODEC_AVC, MFX_CODEC_MPEG2, MFX_CODEC_VC1 or MFX_CODEC_JPEG.
    explicit EsPictureCounter(mfxU32 codec);

    // Pictures in the file; -1 with errno set when it cannot be opened or read.
    static std::int64_t CountFile(const std::string& path, mfxU32 codec);

    // The stream in pieces of any size, then its end; Count() is final after Finish().
    void Take(const std::uint8_t* data, std::size_t size);
    void Finish();
    std::int64_t Count() const { return count_; }

    // A random access point of an H.264 or MPEG-2 stream: an IDR picture, an intra picture at a
    // recovery point, or an intra picture after a sequence header, each with the parameter sets
    // right before it. streamOffset is the first byte of its access unit's headers; picture the
    // first picture a decoder started there delivers, numbered as the count numbers them. It is
    // proven where the ordering fields say exactly which pictures show before the intra picture:
    // frame pictures, and for H.264 an IDR or picture order counts of type 0 or 2.
    struct AccessPoint {
        std::uint64_t streamOffset = 0;
        std::int32_t picture = 0;
        bool proven = false;
    };
    // The points found so far, in stream order; those taken are gone.
    std::vector<AccessPoint> TakeAccessPoints();
    // No byte before this offset of the stream is needed any more for a point still to come.
    std::uint64_t OldestPendingOffset() const;

private:
    // A parameter set's fields that slice headers depend on; invalid until one was read.
    struct AvcSequence {
        bool valid = false;
        std::uint32_t log2MaxFrameNum = 4, pocType = 0, log2MaxPocLsb = 4;
        bool deltaPicOrderAlwaysZero = false, frameMbsOnly = true;
    };
    struct AvcPictureParameters {
        bool valid = false;
        std::uint32_t spsId = 0;
        bool bottomFieldPicOrderInFramePresent = false, redundantPicCntPresent = false;
    };
    // What tells one primary picture from the next (7.4.1.2.4).
    struct AvcPictureKey {
        std::uint32_t frameNum = 0, ppsId = 0, idrPicId = 0, pocLsb = 0;
        // Not a field of the key: the first slice's, and the order count's width.
        bool intra = false;
        std::uint32_t pocType = 0, log2MaxPocLsb = 4;
        bool fieldPic = false, bottomField = false, reference = false, idr = false;
        std::int32_t deltaPocBottom = 0, deltaPoc0 = 0, deltaPoc1 = 0;
        bool SamePicture(const AvcPictureKey& o) const {
            return frameNum == o.frameNum && ppsId == o.ppsId && idrPicId == o.idrPicId && pocLsb == o.pocLsb &&
                   fieldPic == o.fieldPic && bottomField == o.bottomField && reference == o.reference &&
                   idr == o.idr && deltaPocBottom == o.deltaPocBottom && deltaPoc0 == o.deltaPoc0 &&
                   deltaPoc1 == o.deltaPoc1;
        }
    };
    // An MPEG-2 picture whose header has been read and whose first slice has not come yet.
    struct Mpeg2Picture {
        std::uint32_t codingType = 0;
        std::uint32_t structure = 3;  // frame
    };

    // An intra picture whose number waits for the pictures after it that show before it.
    struct PendingPoint {
        bool waiting = false;
        AccessPoint point;
        std::uint32_t pocLsb = 0, log2MaxPocLsb = 4;
    };
    void AddPoint(std::uint64_t offset, std::int64_t picture, bool proven);
    void AvcAccessPoint(const AvcPictureKey& picture, bool secondField);
    void AvcRecoveryPoint(const std::uint8_t* payload, std::size_t size);
    void Mpeg2AccessPoint(std::int64_t before);
    // A header unit after picture data opens the next access unit.
    void HeaderUnit();

    // Start-code streams: finds the units in buffer_ and hands each one's first bytes on;
    // at the end, the last unit too.
    void ScanUnits(bool end);
    void Unit(const std::uint8_t* payload, std::size_t size);
    void AvcUnit(const std::uint8_t* payload, std::size_t size);
    void AvcSps(const std::uint8_t* payload, std::size_t size);
    void AvcPps(const std::uint8_t* payload, std::size_t size);
    void AvcSlice(const std::uint8_t* payload, std::size_t size);
    // Whether libavcodec shows a picture (or field pair) of a stream that did not start with IDR.
    bool AvcShown(const AvcPictureKey& picture);
    void Mpeg2Unit(const std::uint8_t* payload, std::size_t size);
    void Mpeg2FirstSlice();
    void Mpeg2End();
    void Vc1Unit(const std::uint8_t* payload, std::size_t size);
    // Motion JPEG, walked marker by marker.
    void JpegBytes(const std::uint8_t* data, std::size_t size);
    void JpegMarker(std::uint8_t code);
    // Keeps the first image's bytes after its start-of-image marker, up to the AVI1 polarity.
    void CaptureHead(const std::uint8_t* data, std::size_t size);

    mfxU32 codec_;
    std::int64_t count_ = 0;

    // Random access points: the stream offset of buffer_'s first byte and of the unit being
    // read; where the current access unit's headers start and which of them it has.
    std::vector<AccessPoint> points_;
    PendingPoint pending_;
    std::uint64_t bufferOffset_ = 0;
    std::uint64_t unitOffset_ = 0;
    std::uint64_t accessUnit_ = 0;
    bool pictureDataSeen_ = true;
    bool sequenceInUnit_ = false, pictureSetInUnit_ = false, recoveryInUnit_ = false;

    // Unread stream: a unit whose header bytes are still incomplete, and what follows it.
    std::vector<std::uint8_t> buffer_;
    bool unitPending_ = false;  // buffer_ starts with that unit's start code
    std::size_t searchFrom_ = 0;

    // H.264
    AvcSequence sps_[32];
    AvcPictureParameters pps_[256];
    bool havePicture_ = false;
    AvcPictureKey lastPicture_;
    bool firstFieldWaiting_ = false;  // a first field whose pair may follow
    AvcPictureKey firstField_;
    // A stream that starts elsewhere than at an IDR picture shows pictures from its first intra
    // picture on, save those shown before that one (they predict from what is not there), until
    // the next intra picture.
    enum class AvcStart { kAwaitingIntra, kAfterIntra, kShowingAll };
    AvcStart avcStart_ = AvcStart::kAwaitingIntra;
    AvcPictureKey startPicture_;

    // MPEG-2 and VC-1: pictures before the first sequence header are never decoded.
    bool sequenceSeen_ = false;
    bool mpeg2PicturePending_ = false;
    Mpeg2Picture mpeg2Picture_;
    bool mpeg2FirstField_ = false;  // libavcodec's first_field: toggled by every field picture
    bool closedGop_ = false;
    bool lowDelay_ = false;
    // libavcodec's past and future reference pictures (or the grey stand-ins it makes for
    // missing ones): a frame picture or first field of I or P shows the past reference once it
    // has become the future one, and the last future reference is shown at the end.
    bool mpeg2Past_ = false, mpeg2Future_ = false;

    // JPEG
    enum class JpegState { kSeekImage, kMarker, kMarkerCode, kLength, kSegment, kEntropy, kEntropyCode };
    JpegState jpegState_ = JpegState::kSeekImage;
    bool jpegSawFF_ = false;
    bool jpegScanned_ = false;  // the image has reached its scan, so the decoder gives a picture
    std::uint8_t jpegMarker_ = 0;
    unsigned jpegLengthBytes_ = 0;
    std::size_t jpegLength_ = 0;
    std::int64_t jpegImages_ = 0;
    // The first image's first bytes after its start-of-image marker, which say whether the
    // images are the fields of AVI1 frames (the pipeline reads the same bytes).
    std::vector<std::uint8_t> jpegHead_;
    bool jpegHeadStarted_ = false;
};

}  // namespace qivo
