#pragma once
// The clip's audio in the host's blocks: one float buffer per channel.

#include <cstdint>

#include "sdk/HostSdk.h"

namespace qivo {

// Selector 25. 0; samples the source does not have are silence.
std::int32_t DeliverAudio(const host::StandardParams* stdParms, host::AudioRequestRecord* request);

}  // namespace qivo
