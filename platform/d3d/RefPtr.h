#pragma once
// One counted reference to an object of the graphics layer, released when the holder goes.

#include <utility>

namespace qivo::d3d {

template <typename T>
class RefPtr {
public:
    RefPtr() = default;
    // Takes over a reference the caller already holds (a creation's or a query's).
    static RefPtr Adopt(T* object) {
        RefPtr held;
        held.object_ = object;
        return held;
    }
    // Takes a reference of its own.
    static RefPtr Share(T* object) {
        if (object) object->AddRef();
        return Adopt(object);
    }
    RefPtr(const RefPtr& other) : object_(other.object_) {
        if (object_) object_->AddRef();
    }
    RefPtr(RefPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    RefPtr& operator=(RefPtr other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~RefPtr() { Reset(); }

    void Reset() {
        if (T* object = std::exchange(object_, nullptr)) object->Release();
    }
    // For out parameters of creations and queries: drops what was held.
    T** Receive() {
        Reset();
        return &object_;
    }
    void** ReceiveVoid() { return reinterpret_cast<void**>(Receive()); }

    T* Get() const { return object_; }
    T* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    T* object_ = nullptr;
};

}  // namespace qivo::d3d
