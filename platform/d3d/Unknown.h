#pragma once
// The base of every object of the graphics layer: a reference count that starts at 1 for the
// creator, and interface queries. An object deletes itself when its last reference is released,
// so whoever holds one releases it exactly once.

#include <atomic>
#include <cstdint>
#include <new>
#include <utility>

#include "platform/d3d/InterfaceId.h"
#include "platform/d3d/Result.h"

namespace qivo::d3d {

class Unknown {
public:
    Unknown(const Unknown&) = delete;
    Unknown& operator=(const Unknown&) = delete;

    // Both return the count after the change.
    std::uint32_t AddRef();
    std::uint32_t Release();

    // kNoInterface (and *out null) for an interface the object does not have; otherwise *out
    // holds a new reference.
    virtual Result QueryInterface(InterfaceId id, void** out);

    // A new object with one reference, or null when memory runs out.
    template <typename T, typename... Args>
    static T* Make(Args&&... args) {
        return new (std::nothrow) T(std::forward<Args>(args)...);
    }

protected:
    Unknown() = default;
    virtual ~Unknown() = default;

    // For QueryInterface overrides: hands out `object` with a new reference.
    static Result Give(Unknown* object, void** out);

private:
    std::atomic<std::uint32_t> references_{1};
};

}  // namespace qivo::d3d
