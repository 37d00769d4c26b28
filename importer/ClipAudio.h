#pragma once
// A clip's audio source, made afresh at every open from the descriptor's section "Audio": raw
// PCM, or one audio stream of a transport stream (LPCM or compressed), lined up with the video
// by the stream's presentation time stamps.

#include "importer/ClipRecord.h"

namespace qivo {

// Creates and starts the clip's audio source. False when the clip cannot be opened with the
// audio the descriptor names (the reason is in the clip's log); a missing audio file is not
// such a reason: the clip then plays silent, as the host expects of audio that went missing.
bool SetUpAudio(ClipRecord& record);

}  // namespace qivo
