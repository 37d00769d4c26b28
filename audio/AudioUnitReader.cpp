#include "audio/AudioUnitReader.h"

#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace qivo {

AudioUnitReader::AudioUnitReader() : chunk_(kChunkBytes + AV_INPUT_BUFFER_PADDING_SIZE) {}

void AudioUnitReader::Reset(CDataFeeder* feeder, std::uint64_t offset) {
    feeder_ = feeder;
    chunkOffset_ = offset;
    chunkSize_ = 0;
    used_ = 0;
    ended_ = feeder == nullptr;
    marks_.clear();
}

bool AudioUnitReader::Next(Piece* piece) {
    if (used_ == chunkSize_) {
        if (ended_) return false;
        chunkOffset_ += chunkSize_;
        used_ = 0;
        const auto wanted = static_cast<std::uint32_t>(kChunkBytes - chunkOffset_ % kChunkBytes);
        std::uint32_t got = 0;
        feeder_->Read(chunk_.data(), wanted, &got);
        // The feeder delivers fewer bytes than asked for only where its stream ends.
        ended_ = got < wanted;
        chunkSize_ = got;
        std::memset(chunk_.data() + got, 0, AV_INPUT_BUFFER_PADDING_SIZE);
        // Every unit that starts inside the bytes read has its mark by now.
        for (TimeMark mark; feeder_->TakeTimeMark(&mark);) marks_.push_back(mark);
        if (got == 0) return false;
    }
    *piece = Piece{};
    piece->offset = Offset();
    // Units without payload start where the next one does; the last of them is the one whose
    // bytes follow.
    while (!marks_.empty() && marks_.front().offset <= piece->offset) {
        if (marks_.front().offset == piece->offset) {
            piece->unitStart = true;
            piece->mark = marks_.front();
        }
        marks_.pop_front();
    }
    std::uint32_t end = chunkSize_;
    if (!marks_.empty() && marks_.front().offset < chunkOffset_ + chunkSize_)
        end = static_cast<std::uint32_t>(marks_.front().offset - chunkOffset_);
    piece->data = chunk_.data() + used_;
    piece->size = end - used_;
    used_ = end;
    return true;
}

}  // namespace qivo
