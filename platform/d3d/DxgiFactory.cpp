/*
 * Creates the DXGI factory and hands out adapter objects by index, where only index 0 exists.
 */
#include "platform/d3d/DxgiFactory.h"

namespace qivo::d3d {

Result DxgiFactory::Create(DxgiFactory** out) {
    if (!out) return kInvalidArg;
    *out = Make<DxgiFactory>();
    return *out ? kOk : kOutOfMemory;
}

Result DxgiFactory::EnumAdapters(std::uint32_t index, DxgiAdapter** out) {
    if (!out) return kInvalidArg;
    *out = nullptr;
    if (index >= AdapterCount()) return kNotFound;
    *out = Make<DxgiAdapter>(index);
    return *out ? kOk : kOutOfMemory;
}

}  // namespace qivo::d3d
