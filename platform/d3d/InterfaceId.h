#pragma once
// Names of the interfaces that objects are asked for. The values are this layer's own; only
// their identity matters.

#include <cstdint>

namespace qivo::d3d {

struct InterfaceId {
    std::uint32_t value;
    friend constexpr bool operator==(InterfaceId, InterfaceId) = default;
};

constexpr InterfaceId kIdUnknown{0x51560000};
constexpr InterfaceId kIdVideoDecoderService{0x51560901};
constexpr InterfaceId kIdVideoProcessorService{0x51560902};
constexpr InterfaceId kIdVideoDevice{0x51561101};
constexpr InterfaceId kIdVideoContext{0x51561102};
constexpr InterfaceId kIdDxgiDevice1{0x51561103};
constexpr InterfaceId kIdMultithread{0x51561104};

}  // namespace qivo::d3d
