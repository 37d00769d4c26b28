/*
 * Chooses the feeder for a clip, drives it, and copies its bytes into the decoder's mfxBitstream.
 * For H.264, Init uses the combiner, which lives as long as the reader. For other codecs it builds
 * a new feeder from the codec, the container and the transport flag. ReadBitstream first moves the
 * unread bytes to the front and passes over any bytes still to be skipped. It then appends one
 * read, which stops at a unit boundary when the feeder keeps marks. For transport streams it also
 * reports an early end once and attaches the damage count.
 */
#include "input/CSmplBitstreamReader.h"

#include <algorithm>
#include <cstring>

#include <mfxjpeg.h>

#include "common/ErrorReport.h"
#include "input/CAviFeeder.h"
#include "input/CFileFeeder.h"
#include "input/CTSDemuxFeeder.h"
#include "input/StreamTypes.h"

namespace qivo {

namespace {
constexpr int kLocationInitEmptyName = 1225;
constexpr int kLocationReadNotInitialised = 1301;
}  // namespace

CSmplBitstreamReader::CSmplBitstreamReader(EnvironmentSource environment)
    : environment_(std::move(environment)), combiner_(std::make_unique<CMVCCombiner>()) {}

CSmplBitstreamReader::~CSmplBitstreamReader() {
    StopSource();
    initialised_ = false;
    transportStream_ = false;
    combiner_.reset();
    feeder_.reset();
}

CDataFeeder* CSmplBitstreamReader::ActiveSource() const {
    // The choice follows codec_, so a SetCodec call between Init and the reads would switch to the
    // other source.
    if (codec_ == MFX_CODEC_AVC) return combiner_.get();
    return feeder_.get();
}

void CSmplBitstreamReader::StopSource() {
    if (CDataFeeder* source = ActiveSource()) source->Stop();
}

mfxStatus CSmplBitstreamReader::Init(std::vector<std::string> fileNames, bool transportStream) {
    // An empty list is refused without a report; an empty first name is reported to the
    // environment.
    if (fileNames.empty()) return MFX_ERR_UNSUPPORTED;
    if (fileNames[0].empty()) {
        ReportStatus(Environment(), MFX_ERR_NOT_INITIALIZED, kModuleUtils, kLocationInitEmptyName);
        return MFX_ERR_NOT_INITIALIZED;
    }
    // A second Init closes the previous clip first.
    if (initialised_) Close();
    transportStream_ = transportStream;
    aviChunks_ = false;
    // H.264 goes through the combiner, which reads transport streams itself.
    const std::uint8_t streamType = transportStream_ && codec_ != MFX_CODEC_AVC ? StreamTypeOf(codec_) : 0;

    if (codec_ == MFX_CODEC_AVC) {
        // Marks are kept only for transport streams, where ReadBitstream takes unit time stamps
        // through ReadUnit.
        combiner_->KeepTimeMarks(transportStream_);
        const char* dependent = fileNames.size() >= 2 ? fileNames[1].c_str() : nullptr;
        if (transportStream_)
            combiner_->SetTsFiles(fileNames[0].c_str(), dependent);
        else
            combiner_->SetFiles(fileNames[0].c_str(), dependent);
        if (start_) combiner_->StartInside(*start_);
        if (!combiner_->Start()) {
            ReportEarlyEnd(combiner_.get());
            if (CEnvironment* env = Environment()) {
                if (fileNames.size() == 1)
                    env->Log(CEnvironment::kError, 0, "Cannot open input file %s", fileNames[0].c_str());
                else
                    env->Log(CEnvironment::kError, 0, "Cannot open input files %s, %s", fileNames[0].c_str(),
                             fileNames[1].c_str());
            }
            return MFX_ERR_INVALID_HANDLE;
        }
    } else {
        // Each Init stops and replaces the earlier feeder, so nothing from the last clip carries
        // over.
        if (feeder_) {
            feeder_->Stop();
            feeder_.reset();
        }
        std::unique_ptr<CFileFeeder> feeder;
        // What the file is decides over what the descriptor says; a pipe cannot be looked at.
        aviChunks_ = codec_ == MFX_CODEC_JPEG && (aviContainer_ || CAviFeeder::IsAviFile(fileNames[0]));
        // The order matters: AVI chunks first, then the demultiplexer for a transport stream with
        // a known stream type, and otherwise the plain file.
        if (aviChunks_) {
            feeder = std::make_unique<CAviFeeder>();
            feeder->SetFileName(fileNames[0]);
        } else if (streamType != 0) {
            auto ts = std::make_unique<CTSDemuxFeeder>();
            ts->SetTsStream(fileNames[0], streamType);
            if (start_) ts->StartInside(start_->filePosition, start_->pid, start_->packetSize);
            feeder = std::move(ts);
        } else {
            feeder = std::make_unique<CFileFeeder>();
            feeder->SetFileName(fileNames[0]);
            if (start_) feeder->SetStartPosition(start_->filePosition);
        }
        feeder->SetBlockSize(CDataFeeder::kBlockSize);
        // For AVI files the marks let ReadUnit stop at each chunk boundary.
        feeder->KeepTimeMarks(streamType != 0 || aviChunks_);
        bool started = feeder->Start() != 0;
        feeder_ = std::move(feeder);  // a failed feeder stays until the next Init
        if (!started) {
            ReportEarlyEnd(feeder_.get());
            if (CEnvironment* env = Environment())
                env->Log(CEnvironment::kError, 0, "Cannot open input file %s", fileNames[0].c_str());
            return MFX_ERR_INVALID_HANDLE;
        }
    }
    // These are reset only on success. Because toSkip_ is cleared here, SkipBytes must come after
    // Init.
    initialised_ = true;
    endReported_ = false;
    toSkip_ = 0;
    delivered_ = 0;
    return MFX_ERR_NONE;
}

mfxStatus CSmplBitstreamReader::ReadBitstream(mfxBitstream* bitstream) {
    if (!bitstream) return MFX_ERR_NULL_PTR;
    if (!initialised_) {
        ReportStatus(Environment(), MFX_ERR_NOT_INITIALIZED, kModuleUtils, kLocationReadNotInitialised);
        return MFX_ERR_NOT_INITIALIZED;
    }
    // The buffer is the pipeline's; one that claims more than it holds would make this copy
    // run outside it.
    if (!bitstream->Data && bitstream->MaxLength != 0) return MFX_ERR_NULL_PTR;
    // DataLength is checked first, so MaxLength - DataLength cannot wrap. With MaxLength 100 and
    // DataLength 60, an offset of 50 exceeds 40 and is refused.
    if (bitstream->DataLength > bitstream->MaxLength ||
        bitstream->DataOffset > bitstream->MaxLength - bitstream->DataLength)
        return MFX_ERR_UNDEFINED_BEHAVIOR;
    // Moving the unread bytes to the front makes all the free room one contiguous tail.
    if (bitstream->DataLength && bitstream->DataOffset)
        std::memmove(bitstream->Data, bitstream->Data + bitstream->DataOffset, bitstream->DataLength);
    bitstream->DataOffset = 0;

    std::uint32_t received = 0;
    CDataFeeder* source = ActiveSource();
    std::uint8_t* free = bitstream->Data + bitstream->DataLength;
    const std::uint32_t room = bitstream->MaxLength - bitstream->DataLength;
    // Skipped bytes are read into the free room as scratch, and the real read later overwrites
    // them. Each pass is bounded by the room: 100000 bytes to skip with 65536 bytes of room take
    // passes of 65536 and 34464. Skipping may continue over several calls, and a pass of 0 bytes
    // means the stream ended.
    while (source && toSkip_ > 0 && room > 0) {
        std::uint32_t passed = 0;
        source->Read(free, static_cast<std::uint32_t>(std::min<std::uint64_t>(toSkip_, room)), &passed);
        if (passed == 0) break;
        toSkip_ -= passed;
        delivered_ += passed;
    }
    // While skipping is unfinished, nothing is read: received stays 0 and the caller gets
    // MFX_ERR_MORE_DATA.
    if (source && toSkip_ == 0) {
        if (aviChunks_) {
            // One chunk at a time. A buffer that ends where its chunk ends is marked complete, so
            // that the decoder ends the picture there even when its end marker is missing or
            // damaged, and never runs on into the next chunk's picture. A read that filled the
            // buffer may have stopped inside a chunk.
            std::int64_t pts = kNoTimeStamp;
            source->ReadUnit(free, room, &received, &pts);
            bitstream->TimeStamp = static_cast<mfxU64>(MFX_TIMESTAMP_UNKNOWN);
            if (received != 0) {
                if (received < room)
                    bitstream->DataFlag |= MFX_BITSTREAM_COMPLETE_FRAME;
                else
                    bitstream->DataFlag &= static_cast<mfxU16>(~MFX_BITSTREAM_COMPLETE_FRAME);
            }
        } else if (source->KeepsTimeMarks()) {
            std::int64_t pts = kNoTimeStamp;
            source->ReadUnit(free, room, &received, &pts);
            // The TimeStamp changes only when the appended bytes start a unit, or when the buffer
            // was empty. If 300 bytes of a unit stamped 9000 are waiting and this read continues
            // that unit, the TimeStamp stays 9000.
            if (received != 0 && (pts != kNoTimeStamp || bitstream->DataLength == 0))
                bitstream->TimeStamp = pts == kNoTimeStamp ? static_cast<mfxU64>(MFX_TIMESTAMP_UNKNOWN) : static_cast<mfxU64>(pts);
        } else {
            source->Read(free, room, &received);
            bitstream->TimeStamp = static_cast<mfxU64>(MFX_TIMESTAMP_UNKNOWN);
        }
    }
    delivered_ += received;
    // This also runs on the read that returns nothing, so the total is logged at the end of the
    // input.
    if (source && transportStream_) PassOnDamage(*source, *bitstream, received == 0);
    // A full buffer also lands here, because it reads nothing.
    if (received == 0) {
        ReportEarlyEnd(source);
        return MFX_ERR_MORE_DATA;
    }
    bitstream->DataLength += received;
    return MFX_ERR_NONE;
}

void CSmplBitstreamReader::ReportEarlyEnd(const CDataFeeder* source) {
    // endReported_ is cleared again only by a successful Init or by Close.
    if (endReported_ || !source) return;
    endReported_ = true;
    const std::string reason = source->EndReason();
    if (CEnvironment* env = Environment(); env && !reason.empty()) env->Log(CEnvironment::kError, 0, "%s", reason.c_str());
}

void CSmplBitstreamReader::PassOnDamage(const CDataFeeder& source, mfxBitstream& bitstream, bool ended) {
    const std::uint64_t count = source.DamageCount();
    CEnvironment* env = Environment();
    // The first damage is logged only while damageSeen_ is still 0, that is, on the first call
    // that sees a non-zero count.
    if (count > 0 && damageSeen_ == 0 && env)
        env->Log(CEnvironment::kInfo, 0, "WARNING: %s Decoding goes on; the pictures it touches are concealed.\n",
                 source.FirstDamage().c_str());
    // The total is logged once, and only when there was more than one damage.
    if (ended && count > 1 && !damageTotalReported_ && env) {
        damageTotalReported_ = true;
        env->Log(CEnvironment::kInfo, 0, "WARNING: the transport stream was damaged in %llu places in all.\n",
                 static_cast<unsigned long long>(count));
    }
    damageSeen_ = std::max(damageSeen_, count);
    // The extension buffer and the pointer to it are members, so they stay valid while the reader
    // lives. The bitstream's ExtParam list is replaced by this single entry on every call.
    damage_.Header.BufferId = MFX_EXTBUFF_SW_INPUT_DAMAGE;
    damage_.Header.BufferSz = sizeof damage_;
    damage_.DamageCount = count;
    damageParam_ = &damage_.Header;
    bitstream.ExtParam = &damageParam_;
    bitstream.NumExtParam = 1;
}

void CSmplBitstreamReader::Close() {
    // The feeders stay allocated; they are only stopped until the next Init.
    StopSource();
    endReported_ = false;
    initialised_ = false;
    transportStream_ = false;
    damageSeen_ = 0;
    damageTotalReported_ = false;
}

}  // namespace qivo
