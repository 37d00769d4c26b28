// The importer's one entry point: every host request arrives here and is sent to its handler
// by selector.

#include <array>
#include <cstdint>

#include "sdk/HostSdk.h"
#include "importer/AudioDelivery.h"
#include "importer/ClipInformation.h"
#include "importer/ClipOpen.h"
#include "importer/FrameDelivery.h"
#include "importer/LibraryAttach.h"
#include "importer/PrivateDataLock.h"
#include "importer/StartupAnswers.h"

namespace qivo {
namespace {

using Handler = std::int32_t (*)(host::StandardParams* stdParms, std::intptr_t param1, std::intptr_t param2);

// Reads the host's pointer-sized parameter as a pointer to whatever record the selector implies;
// nothing is checked, so the table entry alone decides the type.
template <typename T>
T* As(std::intptr_t param) {
    return reinterpret_cast<T*>(param);
}

// Every slot of the table starts as Unsupported; Acknowledge answers success without doing
// anything, and FixedAnswer returns the host's fixed-answer code.
std::int32_t Unsupported(host::StandardParams*, std::intptr_t, std::intptr_t) { return host::kResultUnsupported; }
std::int32_t Acknowledge(host::StandardParams*, std::intptr_t, std::intptr_t) { return host::kResultSuccess; }
std::int32_t FixedAnswer(host::StandardParams*, std::intptr_t, std::intptr_t) { return host::kResultFixedAnswer; }

// The runtime is held before the startup answer, so it is already loaded when any clip is later
// opened.
std::int32_t Startup(host::StandardParams* stdParms, std::intptr_t param1, std::intptr_t) {
    HoldMediaRuntime();
    return AnswerStartup(stdParms, As<host::ImportInfoRecord>(param1));
}

// Here param1 is passed on as a plain integer, not read as a pointer.
std::int32_t FileFormat(host::StandardParams*, std::intptr_t param1, std::intptr_t param2) {
    return AnswerFileFormat(param1, As<host::FileFormatRecord>(param2));
}

std::int32_t Open(host::StandardParams* stdParms, std::intptr_t param1, std::intptr_t param2) {
    // A host that opens without starting up first still decodes with the runtime beside us.
    HoldMediaRuntime();
    return OpenClip(stdParms, As<host::FileRef>(param1), As<host::OpenRecord>(param2));
}

std::int32_t Quiet(host::StandardParams* stdParms, std::intptr_t param1, std::intptr_t param2) {
    return QuietClip(stdParms, As<host::FileRef>(param1), As<host::MemoryBlock>(param2));
}

std::int32_t Close(host::StandardParams* stdParms, std::intptr_t param1, std::intptr_t param2) {
    return CloseClip(stdParms, As<host::FileRef>(param1), As<host::MemoryBlock>(param2));
}

// Serves both the lock and the unlock selector: the PrivateDataLock is built and destroyed within
// this call, so a handle it locks is unlocked again before returning. A null record gives a null
// handle, and success is answered either way.
std::int32_t LockUnlock(host::StandardParams* stdParms, std::intptr_t, std::intptr_t param2) {
    const auto* record = As<host::PrivateDataRecord>(param2);
    PrivateDataLock lock(MemoryFunctions(stdParms), record ? record->privateData : nullptr);
    return host::kResultSuccess;
}

std::int32_t ClipInfo(host::StandardParams* stdParms, std::intptr_t, std::intptr_t param2) {
    return AnswerClipInfo(stdParms, As<host::FileInfoRecord>(param2));
}

std::int32_t Description(host::StandardParams* stdParms, std::intptr_t, std::intptr_t param2) {
    return AnswerDescription(stdParms, As<host::DescriptionRecord>(param2));
}

std::int32_t DataRate(host::StandardParams* stdParms, std::intptr_t, std::intptr_t param2) {
    return AnswerDataRate(stdParms, As<host::DataRateRecord>(param2));
}

std::int32_t Preferences(host::StandardParams*, std::intptr_t param1, std::intptr_t param2) {
    return AnswerPreferences(As<host::FileAccessRecord>(param1), As<host::PreferencesRecord>(param2));
}

std::int32_t PixelFormat(host::StandardParams* stdParms, std::intptr_t param1, std::intptr_t param2) {
    return AnswerPixelFormat(stdParms, param1, As<host::PixelFormatRecord>(param2));
}

std::int32_t FrameSize(host::StandardParams* stdParms, std::intptr_t param1, std::intptr_t) {
    return AnswerFrameSize(stdParms, As<host::FrameSizeRecord>(param1));
}

std::int32_t StreamLabel(host::StandardParams* stdParms, std::intptr_t param1, std::intptr_t) {
    return AnswerStreamLabel(stdParms, As<host::StreamLabelRecord>(param1));
}

// param1 carries the file reference itself, converted by value rather than read as a pointer.
std::int32_t Frame(host::StandardParams* stdParms, std::intptr_t param1, std::intptr_t param2) {
    return DeliverFrame(stdParms, static_cast<host::FileRef>(param1), As<host::SourceVideoRecord>(param2));
}

std::int32_t Audio(host::StandardParams* stdParms, std::intptr_t, std::intptr_t param2) {
    return DeliverAudio(stdParms, As<host::AudioRequestRecord>(param2));
}

// Sixty-one slots cover selectors 0 through 60; the stream label selector, 60, is the highest one
// handled.
constexpr std::size_t kSelectorCount = 61;

// Built at compile time: each slot is first set to Unsupported and then overwritten for the
// selectors handled, so no entry is ever null.
constexpr std::array<Handler, kSelectorCount> MakeTable() {
    std::array<Handler, kSelectorCount> table{};
    for (auto& handler : table) handler = &Unsupported;
    table[host::kSelStartup] = &Startup;
    // These selectors need no work from the importer and are simply answered with success.
    for (int selector : {1, 23, 24, 40, 41, 42, 43, 44}) table[selector] = &Acknowledge;
    table[host::kSelQuiet] = &Quiet;
    table[host::kSelClose] = &Close;
    table[host::kSelFileFormat] = &FileFormat;
    table[host::kSelDescription] = &Description;
    table[host::kSelDataRate] = &DataRate;
    table[host::kSelImportAudio] = &Audio;
    table[host::kSelPixelFormat] = &PixelFormat;
    table[host::kSelFixedAnswer] = &FixedAnswer;
    table[host::kSelOpen] = &Open;
    table[host::kSelClipInfo] = &ClipInfo;
    table[host::kSelPreferences] = &Preferences;
    table[host::kSelFrameSize] = &FrameSize;
    table[host::kSelDeliverFrame] = &Frame;
    table[host::kSelStreamLabel] = &StreamLabel;
    table[host::kSelLockPrivate] = &LockUnlock;
    table[host::kSelUnlockPrivate] = &LockUnlock;
    return table;
}

// A constant table, so no dispatch depends on the order in which static objects are initialised.
constexpr std::array<Handler, kSelectorCount> kHandlers = MakeTable();

}  // namespace
}  // namespace qivo

// C linkage and default visibility keep the name unmangled and exported, so the host can look it
// up in the library.
extern "C" [[gnu::visibility("default")]] std::int32_t xImportEntry(std::int32_t selector,
                                                                    host::StandardParams* stdParms,
                                                                    std::intptr_t param1,
                                                                    std::intptr_t param2) {
    // Compared as unsigned, so that a negative selector is simply out of range.
    const auto index = static_cast<std::uint32_t>(selector);
    // For example, selector -1 becomes 4294967295, which is past 60 and is answered unsupported,
    // as is 61.
    if (index >= qivo::kSelectorCount) return host::kResultUnsupported;
    try {
        // Each index below 61 has a non-null handler, so this call always reaches a function.
        return qivo::kHandlers[index](stdParms, param1, param2);
    } catch (...) {
        // Nothing may unwind into the host; the handlers' locks have been released on the way.
        return host::kResultCannotOpen;
    }
}
