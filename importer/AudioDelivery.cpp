#include "importer/AudioDelivery.h"

#include <algorithm>

#include "importer/ClipRecord.h"
#include "importer/PrivateDataLock.h"

namespace qivo {

std::int32_t DeliverAudio(const host::StandardParams* stdParms, host::AudioRequestRecord* request) {
    if (!request) return host::kResultSuccess;
    PrivateDataLock lock(MemoryFunctions(stdParms), request->privateData);
    ClipRecord* record = lock.Record();
    if (!record || !request->buffers) return host::kResultSuccess;

    const std::uint32_t size = request->size;
    CAudioSource* source = record->audioSource.get();
    const std::int64_t first = request->position >= 0 ? request->position : record->nextAudioSample;
    if (source) source->Read(first, size);
    // The next block without a position follows this one, whether or not the source had it all.
    record->nextAudioSample = (source ? source->Position() : first) + size;

    // A clip without an audio source answers with silence in the channels it declared.
    const std::uint32_t channels = source ? source->ChannelCount() : static_cast<std::uint32_t>(std::max(record->channelCount, 0));
    for (std::uint32_t c = 0; c < channels; ++c) {
        float* buffer = request->buffers[c];
        if (!buffer) continue;
        if (!source) {
            std::fill_n(buffer, size, 0.0f);
            continue;
        }
        for (std::uint32_t i = 0; i < size; ++i) buffer[i] = source->Sample(c, i);
    }
    return host::kResultSuccess;
}

}  // namespace qivo
