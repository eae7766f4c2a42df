// One object of a type for each thread, made on first use and destroyed when the thread ends: the
// matchers' reusable buffers, kept per thread so the desktop's background tasks never share them.
#pragma once

#include <memory>

namespace engine {

#ifdef __MINGW32__
// MinGW's GCC keeps thread_local objects in emulated storage that it frees at thread exit before their
// destructors run, so an object owning memory would free stale pointers there and corrupt the heap
// (each finished task thread of the desktop application did). There the object lives on the heap,
// and a fiber-local slot's callback deletes it when its thread ends.
namespace per_thread_slot {
unsigned long make(void (*destroy)(void*));
void* get(unsigned long slot);
void set(unsigned long slot, void* value);
}  // namespace per_thread_slot

template <typename T>
T& per_thread() {
    static const unsigned long slot = per_thread_slot::make([](void* object) { delete static_cast<T*>(object); });
    if (void* object = per_thread_slot::get(slot)) return *static_cast<T*>(object);
    auto made = std::make_unique<T>();
    per_thread_slot::set(slot, made.get());
    return *made.release();
}
#else
template <typename T>
T& per_thread() {
    thread_local T object;
    return object;
}
#endif

}  // namespace engine
