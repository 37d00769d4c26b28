#pragma once
// Switches the serialising of an immediate context's calls.

#include "platform/d3d/DeviceContext.h"
#include "platform/d3d/RefPtr.h"
#include "platform/d3d/Unknown.h"

namespace qivo::d3d {

class Multithread : public Unknown {
public:
    explicit Multithread(DeviceContext* context) : context_(RefPtr<DeviceContext>::Share(context)) {}

    // The setting before the change.
    bool SetMultithreadProtected(bool on) {
        const bool before = context_->MultithreadProtected();
        context_->SetMultithreadProtected(on);
        return before;
    }

private:
    RefPtr<DeviceContext> context_;
};

}  // namespace qivo::d3d
