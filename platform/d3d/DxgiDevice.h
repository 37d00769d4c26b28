#pragma once
// The DXGI side of a device.

#include "platform/d3d/Unknown.h"

namespace qivo::d3d {

class DxgiDevice : public Unknown {
public:
    DxgiDevice() = default;
};

}  // namespace qivo::d3d
