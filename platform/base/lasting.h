// An object made on first use and never destroyed. What such an object holds
// (the installed back end, the open audio device) is shut down by
// set_backend, in the order it owns; left to the exit handlers, statics
// end in an order nobody chose, and on a display that is gone they would
// talk to it.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

namespace vl {

template <class T>
class Lasting {
public:
    template <class... Args>
    explicit Lasting(Args&&... args)
    {
        std::construct_at(get(), std::forward<Args>(args)...);
    }
    Lasting(const Lasting&) = delete;
    Lasting& operator=(const Lasting&) = delete;
    // No destructor of T runs: Lasting's own is trivial.

    T* get() { return std::launder(reinterpret_cast<T*>(storage_)); }
    T& operator*() { return *get(); }
    T* operator->() { return get(); }

private:
    alignas(T) std::byte storage_[sizeof(T)];
};

}  // namespace vl
