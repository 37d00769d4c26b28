#pragma once
// What the host learns about an opened clip: its streams (picture size, rate, length, field
// order, audio format), a description for the user, a per-picture data-rate table and the
// preferences blob it keeps with a project.

#include <cstdint>

#include "sdk/HostSdk.h"

namespace qivo {

// Selector 37. 0, or in two-stream stereo mode 18 (another stream follows) or 19 (no such
// stream).
std::int32_t AnswerClipInfo(const host::StandardParams* stdParms, host::FileInfoRecord* info);
// Selector 12. 0.
std::int32_t AnswerDescription(const host::StandardParams* stdParms, host::DescriptionRecord* description);
// Selector 13. 0.
std::int32_t AnswerDataRate(const host::StandardParams* stdParms, host::DataRateRecord* dataRate);
// Selector 38. 0.
std::int32_t AnswerPreferences(const host::FileAccessRecord* access, host::PreferencesRecord* preferences);

}  // namespace qivo
