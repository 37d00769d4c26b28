#pragma once
// The DXGI factory: it lists the adapters, of which there is one.

#include <cstdint>

#include "platform/d3d/DxgiAdapter.h"
#include "platform/d3d/Unknown.h"

namespace qivo::d3d {

class DxgiFactory : public Unknown {
public:
    static Result Create(DxgiFactory** out);

    std::uint32_t AdapterCount() const { return 1; }
    // kNotFound for an index past the last adapter.
    Result EnumAdapters(std::uint32_t index, DxgiAdapter** out);

private:
    DxgiFactory() = default;
    friend class Unknown;
};

}  // namespace qivo::d3d
