// The set-up report: which Media SDK implementation and library answered, and what stream it
// was given. It is the only record of which decoder library served a clip.

#include <string>

#include "common/MediaRuntime.h"
#include "pipeline/CDecodingPipeline.h"
#include "pipeline/FindModulePath.h"

namespace qivo {
namespace {

// Names only the base type, the low byte of mfxIMPL. Any other base gives null, so the caller
// prints the raw value instead.
const char* ImplementationName(mfxIMPL base) {
    switch (base) {
        case MFX_IMPL_SOFTWARE: return "SOFTWARE";
        case MFX_IMPL_HARDWARE: return "HARDWARE";
        case MFX_IMPL_AUTO: return "AUTO";
        case MFX_IMPL_HARDWARE_ANY: return "HARDWARE AUTO";
        case MFX_IMPL_HARDWARE2: return "HARDWARE (2)";
        case MFX_IMPL_HARDWARE3: return "HARDWARE (3)";
        case MFX_IMPL_HARDWARE4: return "HARDWARE (4)";
        default: return nullptr;
    }
}

// The acceleration path sits in the second byte of mfxIMPL, apart from the base type. With no path
// bits set, it adds nothing to the line.
const char* AccelerationPath(mfxIMPL impl) {
    switch (impl & 0xFF00) {
        case MFX_IMPL_VIA_ANY: return " - any";
        case MFX_IMPL_VIA_D3D9: return " - D3D9";
        case MFX_IMPL_VIA_D3D11: return " - D3D11";
        default: return "";
    }
}

// The fragment of the library file name each kind of implementation is loaded from.
const char* LibraryFragment(mfxIMPL base) {
    // AUTO and unknown bases have no fragment, so no library path is looked up for them.
    switch (base) {
        // The software runtime is ours, under the name its system's dispatcher loads it by.
        case MFX_IMPL_SOFTWARE: return MediaRuntime::kFileName;
        case MFX_IMPL_HARDWARE:
        case MFX_IMPL_HARDWARE_ANY:
        case MFX_IMPL_HARDWARE2:
        case MFX_IMPL_HARDWARE3:
        case MFX_IMPL_HARDWARE4: return "libmfxhw";
        default: return nullptr;
    }
}

// Every value other than the two Direct3D types, kMemorySystem included, reads as System.
const char* MemoryTypeName(std::uint32_t memoryType) {
    switch (memoryType) {
        case kMemoryD3D9: return "D3D9";
        case kMemoryD3D11: return "D3D11";
        default: return "System";
    }
}

// Only NV12 and YV12 are named, YV12 as YUV420. Every other code, 0 included, reads as
// unsupported.
const char* OutputFormatName(mfxU32 fourCC) {
    switch (fourCC) {
        case MFX_FOURCC_NV12: return "NV12";
        case MFX_FOURCC_YV12: return "YUV420";
        default: return "unsupported";
    }
}

// The four characters of a code whose first character is its lowest byte.
std::string FourCCText(mfxU32 code) {
    std::string text;
    // Bytes are taken from lowest to highest, so 'A' | 'V'<<8 | 'C'<<16 | ' '<<24 gives "AVC ". A
    // zero byte stays in the string as a NUL, so the text printed through c_str stops there.
    for (int shift = 0; shift < 32; shift += 8) text += static_cast<char>((code >> shift) & 0xFF);
    return text;
}

// Each flag is tested on its own, so several bits give several words; PROGRESSIVE with
// FRAME_DOUBLING gives "Progressive x2". A nonzero value with none of these bits gives an empty
// text.
std::string PicStructText(mfxU16 picStruct) {
    if (picStruct == MFX_PICSTRUCT_UNKNOWN) return "Unknown";
    std::string text;
    if (picStruct & MFX_PICSTRUCT_PROGRESSIVE) text += "Progressive ";
    if (picStruct & MFX_PICSTRUCT_FIELD_TFF) text += "TFF ";
    if (picStruct & MFX_PICSTRUCT_FIELD_BFF) text += "BFF ";
    if (picStruct & MFX_PICSTRUCT_FRAME_TRIPLING) text += "x3";
    if (picStruct & MFX_PICSTRUCT_FRAME_DOUBLING) text += "x2";
    if (picStruct & MFX_PICSTRUCT_FIELD_REPEATED) text += " - repeat";
    return text;
}

}  // namespace

// Reports whatever the session and videoParams_ hold at the call; fields not yet filled print as
// zero. Without an environment nothing is logged.
void CDecodingPipeline::ReportSetup(CEnvironment* environment) {
    if (!environment) return;
    CEnvironment& env = *environment;

    // QueryIMPL's status is not checked; a failed query leaves impl at 0, which reads as AUTO.
    mfxIMPL impl = 0;
    session_.QueryIMPL(&impl);
    const mfxIMPL base = impl & 0xFF;
    if (const char* name = ImplementationName(base))
        env.Log(CEnvironment::kInfo, 0, "Media SDK impl\t\t%s", name);
    else
        env.Log(CEnvironment::kInfo, 0, "Media SDK impl\t\t0x%XXXX", static_cast<unsigned>(impl));
    // The name, the acceleration path, the module path and the newline are logged as separate
    // pieces that together make one line of the log.
    env.Log(CEnvironment::kInfo, 0, "%s", AccelerationPath(impl));
    // When no loaded module matches the fragment, the parenthesised path is left out.
    if (const char* fragment = LibraryFragment(base))
        if (const auto path = FindModulePath(fragment)) env.Log(CEnvironment::kInfo, 0, " (%s)", path->c_str());
    env.Log(CEnvironment::kInfo, 0, "\n");

    mfxVersion version{};
    // A failed query leaves the version zeroed, so it prints 0.0.
    session_.QueryVersion(&version);
    env.Log(CEnvironment::kInfo, 0, "Media SDK version\t%d.%d\n", version.Major, version.Minor);
    env.Log(CEnvironment::kInfo, 0, "Memory type\t\t%s\n", MemoryTypeName(memoryType_));
    env.Log(CEnvironment::kInfo, 0, "Async depth\t\t%d\n", videoParams_.AsyncDepth);
    env.Log(CEnvironment::kInfo, 0, "\n");

    const mfxFrameInfo& info = videoParams_.mfx.FrameInfo;
    // The codec id is printed as its four characters.
    env.Log(CEnvironment::kInfo, 0, "Input  video\t\t%s\n", FourCCText(videoParams_.mfx.CodecId).c_str());
    env.Log(CEnvironment::kInfo, 0, "Source picture:\n");
    env.Log(CEnvironment::kInfo, 0, "  Resolution\t\t%dx%d\n", info.Width, info.Height);
    env.Log(CEnvironment::kInfo, 0, "  PAR       \t\t%d:%d\n", info.AspectRatioW, info.AspectRatioH);
    env.Log(CEnvironment::kInfo, 0, "  Structure\t\t%s\n", PicStructText(info.PicStruct).c_str());
    env.Log(CEnvironment::kInfo, 0, "  Crop X,Y,W,H\t\t%d,%d,%d,%d\n", info.CropX, info.CropY, info.CropW, info.CropH);
    // Both parts are tested, so a stream without a rate prints 0.000 instead of dividing by zero;
    // 30000/1001 prints 29.970.
    const double rate =
        info.FrameRateExtN && info.FrameRateExtD ? static_cast<double>(info.FrameRateExtN) / info.FrameRateExtD : 0.0;
    env.Log(CEnvironment::kInfo, 0, "Frame rate\t\t%.3f\n", rate);
    env.Log(CEnvironment::kInfo, 0, "\n");
    // The format is the writer's, not videoParams_', so it names what is actually written out.
    env.Log(CEnvironment::kInfo, 0, "Output format\t\t%s\n", OutputFormatName(writer_.OutputFourCC()));
    env.Log(CEnvironment::kInfo, 0, "\n");
}

}  // namespace qivo
