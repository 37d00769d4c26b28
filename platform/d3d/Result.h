#pragma once
// Outcomes of the graphics layer's calls: negative is failure, as the device code tests them.

#include <cstdint>

namespace qivo::d3d {

using Result = std::int32_t;

constexpr Result Code(std::uint32_t bits) { return static_cast<Result>(bits); }

constexpr Result kOk = 0;
constexpr Result kFail = Code(0x80004005);
constexpr Result kNoInterface = Code(0x80004002);
constexpr Result kInvalidArg = Code(0x80070057);
constexpr Result kOutOfMemory = Code(0x8007000E);
// A call the object's state does not allow (a surface locked twice, unlocked when not locked).
constexpr Result kInvalidCall = Code(0x8876086C);
// An adapter index past the last adapter.
constexpr Result kNotFound = Code(0x887A0002);
// A map asked not to wait found the resource still the target of a copy.
constexpr Result kWasStillDrawing = Code(0x887A000A);

constexpr bool Failed(Result result) { return result < 0; }

}  // namespace qivo::d3d
