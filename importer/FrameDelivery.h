#pragma once
// Pictures for the host: the pixel format offered, the preferred frame size, the labels of a
// stereo clip's two streams, and one frame by time in a frame buffer of the host's.

#include <cstdint>

#include "sdk/HostSdk.h"

namespace qivo {

// Selector 27. 0, or 301 for an index other than 0.
std::int32_t AnswerPixelFormat(const host::StandardParams* stdParms, std::intptr_t index,
                               host::PixelFormatRecord* format);
// Selector 45. 0, or 5 for an index other than 0.
std::int32_t AnswerFrameSize(const host::StandardParams* stdParms, host::FrameSizeRecord* size);
// Selector 60. 0, or the string suite's result.
std::int32_t AnswerStreamLabel(const host::StandardParams* stdParms, host::StreamLabelRecord* label);
// Selector 47. 0, or 99 when an uncompressed frame cannot be read. A request the clip cannot
// fill (no video, another size or pixel format, no frame buffer from the host) gets 2, 5, 301
// or 3 and nothing is written.
std::int32_t DeliverFrame(const host::StandardParams* stdParms, host::FileRef file, host::SourceVideoRecord* request);

}  // namespace qivo
