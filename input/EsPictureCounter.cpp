#include "input/EsPictureCounter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include "common/FileAccess.h"
#include "mfxsw/AvcHeaderParser.h"
#include "mfxsw/BitReader.h"
#include "mfxsw/StartCode.h"

namespace qivo {
namespace {

// Bytes read from the file at a time.
constexpr std::size_t kReadBlock = std::size_t{1} << 20;
// Bytes of a unit, after its start code, that are read: parameter sets whole (scaling lists and
// timing make them long), only the head of everything else.
constexpr std::size_t kParameterSetBytes = 4096;
constexpr std::size_t kHeaderBytes = 64;

constexpr std::uint8_t kAvcSlice = 1, kAvcIdr = 5, kAvcSei = 6, kAvcSps = 7, kAvcPps = 8, kAvcPrefix = 14, kAvcViewSlice = 20;
constexpr std::uint32_t kSeiRecoveryPoint = 6;
constexpr std::uint8_t kMpeg2Picture = 0x00, kMpeg2LastSlice = 0xAF, kMpeg2Sequence = 0xB3,
                       kMpeg2Extension = 0xB5, kMpeg2Gop = 0xB8;
constexpr std::uint8_t kMpeg2SequenceExtension = 1, kMpeg2PictureCodingExtension = 8;
constexpr std::uint32_t kMpeg2Frame = 3, kMpeg2I = 1, kMpeg2P = 2, kMpeg2B = 3;
constexpr std::uint8_t kVc1Frame = 0x0D, kVc1Sequence = 0x0F;
constexpr std::uint8_t kJpegSoi = 0xD8, kJpegEoi = 0xD9, kJpegSos = 0xDA, kJpegTem = 0x01, kJpegApp0 = 0xE0;
// SOI is followed by APP0 "AVI1" and its polarity: marker, length, the four letters, the byte.
constexpr std::size_t kAvi1Head = 9;

bool IsJpegRestart(std::uint8_t code) { return code >= 0xD0 && code <= 0xD7; }

}  // namespace

EsPictureCounter::EsPictureCounter(mfxU32 codec) : codec_(codec) {}

std::int64_t EsPictureCounter::CountFile(const std::string& path, mfxU32 codec) {
    platform::FileHandle file = OpenForReading(path);
    if (!file) return -1;
    EsPictureCounter counter(codec);
    std::vector<std::uint8_t> block(kReadBlock);
    for (;;) {
        const std::int64_t got = file.Read(block.data(), block.size());
        if (got < 0) return -1;
        if (got == 0) break;
        counter.Take(block.data(), static_cast<std::size_t>(got));
    }
    counter.Finish();
    return counter.Count();
}

void EsPictureCounter::Take(const std::uint8_t* data, std::size_t size) {
    if (codec_ == MFX_CODEC_JPEG) {
        JpegBytes(data, size);
        return;
    }
    buffer_.insert(buffer_.end(), data, data + size);
    ScanUnits(false);
}

void EsPictureCounter::Finish() {
    if (codec_ == MFX_CODEC_JPEG) {
        // The decoder is handed what there is of a last image cut short.
        if (jpegState_ != JpegState::kSeekImage && jpegScanned_) ++jpegImages_;
        jpegState_ = JpegState::kSeekImage;
        // Fields are woven in pairs; a last field without its pair is a picture of its own.
        const bool fields = jpegHead_.size() == kAvi1Head && jpegHead_[0] == 0xFF && jpegHead_[1] == kJpegApp0 &&
                            std::memcmp(jpegHead_.data() + 4, "AVI1", 4) == 0 &&
                            (jpegHead_[8] == 1 || jpegHead_[8] == 2);
        count_ = fields ? (jpegImages_ + 1) / 2 : jpegImages_;
        return;
    }
    ScanUnits(true);
    if (codec_ == MFX_CODEC_MPEG2) Mpeg2End();
    if (codec_ == MFX_CODEC_AVC && pending_.waiting) {
        pending_.waiting = false;
        AddPoint(pending_.point.streamOffset, count_ - 1, pending_.point.proven);
    }
}

// buffer_ holds, when unitPending_, a unit whose start code is at 0 and whose first bytes were
// not all there yet; searchFrom_ is where the next start code may begin. A unit is handed on
// when the next start code is found or once it has as many bytes as are read of it; then the
// bytes up to the next start code are dropped, save the last two, which may begin one.
void EsPictureCounter::ScanUnits(bool end) {
    const std::uint8_t* data = buffer_.data();
    const std::size_t size = buffer_.size();
    std::size_t unit = 0;
    bool pending = unitPending_;
    for (std::size_t next; (next = mfxsw::FindStartCode(data, size, searchFrom_)) != mfxsw::kNoStartCode;) {
        unitOffset_ = bufferOffset_ + unit;
        if (pending) Unit(data + unit + 3, next - unit - 3);
        pending = true;
        unit = next;
        searchFrom_ = next + 3;
    }
    if (pending && (end || size - unit - 3 >= kParameterSetBytes)) {
        unitOffset_ = bufferOffset_ + unit;
        Unit(data + unit + 3, std::min(size - unit - 3, kParameterSetBytes));
        pending = false;
    }
    if (end) {
        bufferOffset_ += size;
        buffer_.clear();
        unitPending_ = false;
        searchFrom_ = 0;
        return;
    }
    const std::size_t keep = pending ? unit : size - std::min<std::size_t>(size, 2);
    searchFrom_ = std::max(searchFrom_, size - std::min<std::size_t>(size, 2)) - keep;
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(keep));
    bufferOffset_ += keep;
    unitPending_ = pending;
}

void EsPictureCounter::Unit(const std::uint8_t* payload, std::size_t size) {
    if (size == 0) return;
    switch (codec_) {
        case MFX_CODEC_AVC: AvcUnit(payload, size); break;
        case MFX_CODEC_MPEG2: Mpeg2Unit(payload, size); break;
        case MFX_CODEC_VC1: Vc1Unit(payload, size); break;
        default: break;
    }
}

// Only the base view's units are read: prefix units (14), subset parameter sets (15) and the
// second view's slices (20) belong to the access unit whose base picture is counted.
void EsPictureCounter::AvcUnit(const std::uint8_t* payload, std::size_t size) {
    const std::uint8_t type = payload[0] & 0x1F;
    const bool pictureData = type == kAvcSlice || type == kAvcIdr || type == kAvcViewSlice;
    // A prefix unit goes before each of a picture's slices: it opens no access unit.
    if (!pictureData && type != kAvcPrefix) HeaderUnit();
    switch (type) {
        case kAvcSps:
            AvcSps(payload + 1, std::min(size, kParameterSetBytes) - 1);
            sequenceInUnit_ = true;
            break;
        case kAvcPps:
            AvcPps(payload + 1, std::min(size, kParameterSetBytes) - 1);
            pictureSetInUnit_ = true;
            break;
        case kAvcSei: AvcRecoveryPoint(payload + 1, std::min(size, kParameterSetBytes) - 1); break;
        case kAvcSlice:
        case kAvcIdr: AvcSlice(payload, std::min(size, kHeaderBytes)); break;
        default: break;
    }
    if (pictureData) pictureDataSeen_ = true;
}

void EsPictureCounter::HeaderUnit() {
    if (!pictureDataSeen_) return;
    pictureDataSeen_ = false;
    accessUnit_ = unitOffset_;
    sequenceInUnit_ = pictureSetInUnit_ = recoveryInUnit_ = false;
}

// Only a recovery point that is reached at once makes the intra picture a place to start: with
// a later one, the pictures before it show what predicts from pictures that are not there.
void EsPictureCounter::AvcRecoveryPoint(const std::uint8_t* payload, std::size_t size) {
    std::size_t pos = 0;
    while (pos < size && payload[pos] != 0x80) {  // rbsp trailing bits end the messages
        std::uint32_t type = 0, length = 0;
        while (pos < size && payload[pos] == 0xFF) type += payload[pos++];
        if (pos >= size) return;
        type += payload[pos++];
        while (pos < size && payload[pos] == 0xFF) length += payload[pos++];
        if (pos >= size) return;
        length += payload[pos++];
        if (type == kSeiRecoveryPoint) {
            mfxsw::BitReader bits(payload + pos, size - pos, true);
            const std::uint32_t recoveryFrameCount = bits.Ue();
            recoveryInUnit_ = !bits.Overrun() && recoveryFrameCount == 0;
            return;
        }
        pos += length;
    }
}

std::vector<EsPictureCounter::AccessPoint> EsPictureCounter::TakeAccessPoints() {
    std::vector<AccessPoint> taken;
    taken.swap(points_);
    return taken;
}

std::uint64_t EsPictureCounter::OldestPendingOffset() const {
    return pending_.waiting ? std::min(pending_.point.streamOffset, bufferOffset_) : bufferOffset_;
}

void EsPictureCounter::AddPoint(std::uint64_t offset, std::int64_t picture, bool proven) {
    if (picture < 0 || picture > std::numeric_limits<std::int32_t>::max()) return;
    points_.push_back(AccessPoint{offset, static_cast<std::int32_t>(picture), proven});
}

// An IDR picture shows after every picture before it and before every one after it. An intra
// picture at a recovery point is preceded in showing by the pictures right after it whose order
// counts are lower: a decoder started at it leaves them out, decoding from the start shows them.
// So its number is known once the first picture with a higher count comes: the pictures counted
// by then, less the intra picture itself.
void EsPictureCounter::AvcAccessPoint(const AvcPictureKey& picture, bool secondField) {
    if (pending_.waiting && !secondField) {
        const std::uint32_t max = 1u << pending_.log2MaxPocLsb;
        const std::uint32_t ahead = (picture.pocLsb - pending_.pocLsb) & (max - 1);
        if (picture.idr || picture.pocType != 0 || (ahead != 0 && ahead < max / 2)) {
            pending_.waiting = false;
            AddPoint(pending_.point.streamOffset, count_ - 1, pending_.point.proven);
        }
    }
    if (secondField || !sequenceInUnit_ || !pictureSetInUnit_) return;
    if (picture.idr) {
        AddPoint(accessUnit_, count_, true);
    } else if (picture.intra && recoveryInUnit_ && !pending_.waiting) {
        // Type 2 counts follow decoding order: nothing after the intra picture shows before it.
        if (picture.pocType == 2) {
            AddPoint(accessUnit_, count_, !picture.fieldPic);
            return;
        }
        pending_.waiting = true;
        pending_.point = AccessPoint{accessUnit_, 0, picture.pocType == 0 && !picture.fieldPic};
        pending_.pocLsb = picture.pocLsb;
        pending_.log2MaxPocLsb = picture.log2MaxPocLsb;
    }
}

void EsPictureCounter::AvcSps(const std::uint8_t* payload, std::size_t size) {
    mfxsw::BitReader bits(payload, size, true);
    const std::uint32_t profile = bits.U(8);
    bits.U(16);  // constraint flags, level
    const std::uint32_t id = bits.Ue();
    if (id > 31) return;
    if (mfxsw::AvcHeaderParser::HasChromaFields(profile)) {
        const std::uint32_t chromaFormat = bits.Ue();
        if (chromaFormat == 3) bits.Flag();  // separate_colour_plane_flag
        bits.Ue();
        bits.Ue();
        bits.Flag();
        if (bits.Flag()) {
            const int lists = chromaFormat == 3 ? 12 : 8;
            for (int i = 0; i < lists; ++i)
                if (bits.Flag() && !mfxsw::AvcHeaderParser::SkipScalingList(bits, i < 6 ? 16 : 64)) return;
        }
    }
    AvcSequence s;
    s.log2MaxFrameNum = bits.Ue() + 4;
    s.pocType = bits.Ue();
    if (s.log2MaxFrameNum > 16 || s.pocType > 2) return;
    if (s.pocType == 0) {
        s.log2MaxPocLsb = bits.Ue() + 4;
        if (s.log2MaxPocLsb > 16) return;
    } else if (s.pocType == 1) {
        s.deltaPicOrderAlwaysZero = bits.Flag();
        bits.Se();
        bits.Se();
        const std::uint32_t cycle = bits.Ue();
        if (cycle > 255) return;
        for (std::uint32_t i = 0; i < cycle; ++i) bits.Se();
    }
    bits.Ue();    // max_num_ref_frames
    bits.Flag();  // gaps_in_frame_num_value_allowed_flag
    bits.Ue();
    bits.Ue();
    s.frameMbsOnly = bits.Flag();
    if (bits.Overrun()) return;
    s.valid = true;
    sps_[id] = s;
}

void EsPictureCounter::AvcPps(const std::uint8_t* payload, std::size_t size) {
    mfxsw::BitReader bits(payload, size, true);
    const std::uint32_t id = bits.Ue();
    AvcPictureParameters p;
    p.spsId = bits.Ue();
    if (id > 255 || p.spsId > 31) return;
    bits.Flag();  // entropy_coding_mode_flag
    p.bottomFieldPicOrderInFramePresent = bits.Flag();
    const std::uint32_t sliceGroups = bits.Ue() + 1;
    if (sliceGroups > 8) return;
    if (sliceGroups > 1) {
        const std::uint32_t mapType = bits.Ue();
        if (mapType == 0) {
            for (std::uint32_t i = 0; i < sliceGroups; ++i) bits.Ue();
        } else if (mapType == 2) {
            for (std::uint32_t i = 0; i + 1 < sliceGroups; ++i) {
                bits.Ue();
                bits.Ue();
            }
        } else if (mapType >= 3 && mapType <= 5) {
            bits.Flag();
            bits.Ue();
        } else if (mapType == 6) {
            const std::uint32_t units = bits.Ue() + 1;
            unsigned idBits = 0;
            while ((1u << idBits) < sliceGroups) ++idBits;
            if (units > (1u << 20)) return;
            for (std::uint32_t i = 0; i < units && !bits.Overrun(); ++i) bits.Skip(idBits);
        }
    }
    bits.Ue();  // num_ref_idx_l0_default_active_minus1
    bits.Ue();
    bits.Flag();  // weighted_pred_flag
    bits.U(2);
    bits.Se();  // pic_init_qp_minus26
    bits.Se();
    bits.Se();
    bits.Flag();  // deblocking_filter_control_present_flag
    bits.Flag();
    p.redundantPicCntPresent = bits.Flag();
    if (bits.Overrun()) return;
    p.valid = true;
    pps_[id] = p;
}

// A slice whose parameter sets have not come yet cannot be decoded, nor can one whose header is
// cut short. Redundant slices are not decoded either.
void EsPictureCounter::AvcSlice(const std::uint8_t* payload, std::size_t size) {
    AvcPictureKey key;
    key.reference = (payload[0] & 0x60) != 0;
    key.idr = (payload[0] & 0x1F) == kAvcIdr;
    mfxsw::BitReader bits(payload + 1, size - 1, true);
    bits.Ue();  // first_mb_in_slice
    const std::uint32_t sliceType = bits.Ue() % 5;
    key.intra = sliceType == 2 || sliceType == 4;  // I, SI
    key.ppsId = bits.Ue();
    if (key.ppsId > 255 || !pps_[key.ppsId].valid) return;
    const AvcPictureParameters& pps = pps_[key.ppsId];
    const AvcSequence& sps = sps_[pps.spsId];
    if (!sps.valid) return;
    key.pocType = sps.pocType;
    key.log2MaxPocLsb = sps.log2MaxPocLsb;
    key.frameNum = bits.U(sps.log2MaxFrameNum);
    if (!sps.frameMbsOnly) {
        key.fieldPic = bits.Flag();
        if (key.fieldPic) key.bottomField = bits.Flag();
    }
    if (key.idr) key.idrPicId = bits.Ue();
    if (sps.pocType == 0) {
        key.pocLsb = bits.U(sps.log2MaxPocLsb);
        if (pps.bottomFieldPicOrderInFramePresent && !key.fieldPic) key.deltaPocBottom = bits.Se();
    } else if (sps.pocType == 1 && !sps.deltaPicOrderAlwaysZero) {
        key.deltaPoc0 = bits.Se();
        if (pps.bottomFieldPicOrderInFramePresent && !key.fieldPic) key.deltaPoc1 = bits.Se();
    }
    const std::uint32_t redundantPicCnt = pps.redundantPicCntPresent ? bits.Ue() : 0;
    if (bits.Overrun() || redundantPicCnt > 0) return;
    if (havePicture_ && key.SamePicture(lastPicture_)) return;  // a further slice of the same picture
    havePicture_ = true;
    lastPicture_ = key;
    const bool secondField = key.fieldPic && firstFieldWaiting_ && firstField_.bottomField != key.bottomField &&
                             firstField_.frameNum == key.frameNum;
    AvcAccessPoint(key, secondField);
    if (!key.fieldPic) {
        // A first field left without its pair is never shown.
        firstFieldWaiting_ = false;
        if (AvcShown(key)) ++count_;
    } else if (firstFieldWaiting_ && firstField_.bottomField != key.bottomField &&
               firstField_.frameNum == key.frameNum) {
        firstFieldWaiting_ = false;
        if (AvcShown(firstField_)) ++count_;
    } else {
        firstFieldWaiting_ = true;
        firstField_ = key;
    }
}

// libavcodec shows a picture once a picture it could decode whole (an IDR picture, an intra
// picture at a recovery point) has been shown, and every picture shown after that one. Where
// the order counts are lsb values, "shown before" is a lower count than the intra picture's;
// with other order counts pictures are shown in decoding order.
bool EsPictureCounter::AvcShown(const AvcPictureKey& picture) {
    if (picture.idr) avcStart_ = AvcStart::kShowingAll;
    switch (avcStart_) {
        case AvcStart::kAwaitingIntra:
            if (!picture.intra) return false;
            avcStart_ = AvcStart::kAfterIntra;
            startPicture_ = picture;
            return true;
        case AvcStart::kAfterIntra: {
            if (picture.intra) {
                avcStart_ = AvcStart::kShowingAll;
                return true;
            }
            if (picture.pocType != 0 || startPicture_.pocType != 0) return true;
            // The difference of the two lsb values, taken the short way round.
            const std::uint32_t max = 1u << picture.log2MaxPocLsb;
            const std::uint32_t ahead = (picture.pocLsb - startPicture_.pocLsb) & (max - 1);
            return ahead < max / 2;
        }
        case AvcStart::kShowingAll: break;
    }
    return true;
}

// A picture is decoded from its first slice on, so it is taken when that slice comes: by then
// its coding extension has said whether it is a field.
void EsPictureCounter::Mpeg2Unit(const std::uint8_t* payload, std::size_t size) {
    const std::uint8_t code = payload[0];
    const bool sliceUnit = code >= 0x01 && code <= kMpeg2LastSlice;
    if (!sliceUnit) HeaderUnit();
    if (code == kMpeg2Sequence) {
        sequenceSeen_ = true;
        sequenceInUnit_ = true;
    } else if (code == kMpeg2Gop) {
        // time_code (25 bits), closed_gop
        if (size >= 5) closedGop_ = (payload[4] & 0x40) != 0;
    } else if (code == kMpeg2Picture) {
        mpeg2PicturePending_ = sequenceSeen_ && size >= 3;
        // temporal_reference (10 bits), picture_coding_type (3 bits)
        if (mpeg2PicturePending_) mpeg2Picture_ = Mpeg2Picture{static_cast<std::uint32_t>(payload[2] >> 3) & 7u, kMpeg2Frame};
    } else if (code == kMpeg2Extension) {
        // extension id (4 bits), f_codes (16), intra_dc_precision (2), picture_structure (2)
        if (mpeg2PicturePending_ && size >= 4 && (payload[1] >> 4) == kMpeg2PictureCodingExtension)
            mpeg2Picture_.structure = payload[3] & 3u;
        // extension id (4), profile and level (8), progressive_sequence (1), chroma_format (2),
        // size extensions (4), bit_rate_extension (12), marker (1), vbv_buffer_size_extension (8),
        // low_delay
        if (size >= 7 && (payload[1] >> 4) == kMpeg2SequenceExtension) lowDelay_ = (payload[6] & 0x80) != 0;
    } else if (sliceUnit) {
        if (mpeg2PicturePending_) Mpeg2FirstSlice();
        mpeg2PicturePending_ = false;
        pictureDataSeen_ = true;
    }
}

// libavcodec starts a frame with a frame picture or with every other field picture, whatever
// their parities. A B picture is shown at once, except at the start of a stream that has no past
// reference for it, where an open GOP's leading B pictures are left out; an I or P picture
// shows the picture before it, which is the grey stand-in when a stream starts with a P picture.
// A low-delay stream shows every picture at once.
void EsPictureCounter::Mpeg2FirstSlice() {
    if (mpeg2Picture_.structure != kMpeg2Frame) {
        mpeg2FirstField_ = !mpeg2FirstField_;
        if (!mpeg2FirstField_) return;
    } else {
        mpeg2FirstField_ = false;
    }
    const std::uint32_t type = mpeg2Picture_.codingType;
    const std::int64_t before = count_;
    if (type == kMpeg2I || type == kMpeg2P) Mpeg2AccessPoint(before);
    if (type == kMpeg2B) {
        if (!mpeg2Past_ && !closedGop_) return;
        mpeg2Past_ = true;
        mpeg2Future_ = true;
        ++count_;
        return;
    }
    if (type != kMpeg2I && type != kMpeg2P) return;
    mpeg2Past_ = mpeg2Future_ || type == kMpeg2P;
    mpeg2Future_ = true;
    if (mpeg2Past_ || lowDelay_) ++count_;
    if (type != kMpeg2I || !sequenceInUnit_) return;
    const bool frame = mpeg2Picture_.structure == kMpeg2Frame;
    // Low delay: the picture shows at once. A closed GOP's B pictures before the intra picture
    // show from a start there too, the first of them numbered after every picture before it.
    if (lowDelay_)
        AddPoint(accessUnit_, before, frame);
    else if (closedGop_)
        AddPoint(accessUnit_, count_, frame);
    else
        pending_ = PendingPoint{true, AccessPoint{accessUnit_, 0, frame}};
}

// An open GOP's B pictures after its intra picture show before it, and a decoder started at the
// intra picture leaves them out: its first picture is numbered after them, which the count has
// reached when the next reference picture comes (the intra picture itself is counted then).
void EsPictureCounter::Mpeg2AccessPoint(std::int64_t before) {
    if (!pending_.waiting) return;
    pending_.waiting = false;
    AddPoint(pending_.point.streamOffset, before, pending_.point.proven);
}

void EsPictureCounter::Mpeg2End() {
    Mpeg2AccessPoint(count_);
    if (mpeg2Future_ && !lowDelay_) ++count_;
    mpeg2Future_ = false;
}

// Advanced profile: one frame start code per frame; the second field of an interlaced frame has
// a field start code of its own, which starts no picture.
void EsPictureCounter::Vc1Unit(const std::uint8_t* payload, std::size_t) {
    if (payload[0] == kVc1Sequence) sequenceSeen_ = true;
    else if (payload[0] == kVc1Frame && sequenceSeen_) ++count_;
}

// The runtime frames motion JPEG as its JpegFramer does: an image runs from its start-of-image
// marker to its end-of-image marker (or to the next start-of-image), marker segments are stepped
// over by their lengths and scan data is searched for markers. The decoder gives a picture for
// every image that reached its scan, one cut short too.
void EsPictureCounter::JpegBytes(const std::uint8_t* data, std::size_t size) {
    // The first image's head, begun in an earlier piece.
    if (jpegHeadStarted_ && jpegHead_.size() < kAvi1Head) CaptureHead(data, size);
    std::size_t pos = 0;
    while (pos < size) {
        switch (jpegState_) {
            case JpegState::kSeekImage: {
                const std::uint8_t byte = data[pos++];
                if (jpegSawFF_ && byte == kJpegSoi) {
                    jpegSawFF_ = false;
                    jpegScanned_ = false;
                    jpegState_ = JpegState::kMarker;
                    if (!jpegHeadStarted_) {
                        jpegHeadStarted_ = true;
                        CaptureHead(data + pos, size - pos);
                    }
                } else {
                    jpegSawFF_ = byte == 0xFF;
                }
                break;
            }
            case JpegState::kMarker:
                // Anything but a marker here is damage; the next marker is looked for.
                jpegState_ = data[pos] == 0xFF ? JpegState::kMarkerCode : JpegState::kEntropy;
                if (jpegState_ == JpegState::kMarkerCode) ++pos;
                break;
            case JpegState::kMarkerCode:
            case JpegState::kEntropyCode:
                JpegMarker(data[pos++]);
                break;
            case JpegState::kLength:
                jpegLength_ = (jpegLength_ << 8) | data[pos++];
                if (++jpegLengthBytes_ == 2) {
                    if (jpegLength_ < 2) {
                        jpegState_ = JpegState::kEntropy;
                    } else {
                        jpegLength_ -= 2;
                        jpegState_ = JpegState::kSegment;
                    }
                }
                break;
            case JpegState::kSegment: {
                const std::size_t step = std::min(jpegLength_, size - pos);
                pos += step;
                jpegLength_ -= step;
                if (jpegLength_ == 0) {
                    if (jpegMarker_ == kJpegSos) {
                        jpegScanned_ = true;
                        jpegState_ = JpegState::kEntropy;
                    } else {
                        jpegState_ = JpegState::kMarker;
                    }
                }
                break;
            }
            case JpegState::kEntropy: {
                const void* ff = std::memchr(data + pos, 0xFF, size - pos);
                if (!ff) return;
                pos = static_cast<std::size_t>(static_cast<const std::uint8_t*>(ff) - data) + 1;
                jpegState_ = JpegState::kEntropyCode;
                break;
            }
        }
    }
}

void EsPictureCounter::JpegMarker(std::uint8_t code) {
    const bool inScan = jpegState_ == JpegState::kEntropyCode;
    if (code == 0xFF) return;  // a fill byte before the marker code
    if (code == kJpegEoi || code == kJpegSoi) {
        if (jpegScanned_) ++jpegImages_;
        // A start-of-image cuts the image before it short and begins the next one.
        jpegState_ = code == kJpegSoi ? JpegState::kMarker : JpegState::kSeekImage;
        jpegScanned_ = false;
        return;
    }
    if (inScan && (code == 0x00 || IsJpegRestart(code))) {
        jpegState_ = JpegState::kEntropy;  // a stuffed 0xFF, or a restart inside the scan
        return;
    }
    if (code == kJpegTem || IsJpegRestart(code) || code == 0x00) {
        jpegState_ = code == 0x00 ? JpegState::kEntropy : JpegState::kMarker;  // no length follows
        return;
    }
    jpegMarker_ = code;
    jpegLengthBytes_ = 0;
    jpegLength_ = 0;
    jpegState_ = JpegState::kLength;
}

void EsPictureCounter::CaptureHead(const std::uint8_t* data, std::size_t size) {
    const std::size_t n = std::min(size, kAvi1Head - jpegHead_.size());
    jpegHead_.insert(jpegHead_.end(), data, data + n);
}

}  // namespace qivo
