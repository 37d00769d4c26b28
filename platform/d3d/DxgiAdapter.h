#pragma once
// One display adapter, by its index among the factory's.

#include <cstdint>

#include "platform/d3d/Unknown.h"

namespace qivo::d3d {

class DxgiAdapter : public Unknown {
public:
    explicit DxgiAdapter(std::uint32_t index) : index_(index) {}
    std::uint32_t Index() const { return index_; }

private:
    std::uint32_t index_;
};

}  // namespace qivo::d3d
