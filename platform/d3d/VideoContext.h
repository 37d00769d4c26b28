#pragma once
// The video side of an immediate context; it leads to the context's multithread protection.

#include "platform/d3d/DeviceContext.h"
#include "platform/d3d/RefPtr.h"
#include "platform/d3d/Unknown.h"

namespace qivo::d3d {

class VideoContext : public Unknown {
public:
    explicit VideoContext(DeviceContext* context) : context_(RefPtr<DeviceContext>::Share(context)) {}

    // Gives a Multithread for kIdMultithread.
    Result QueryInterface(InterfaceId id, void** out) override;

private:
    RefPtr<DeviceContext> context_;
};

}  // namespace qivo::d3d
