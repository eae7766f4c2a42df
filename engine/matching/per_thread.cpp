// The fiber-local slots behind per_thread on MinGW.
#include "engine/matching/per_thread.h"

#ifdef __MINGW32__
#include <new>

#include <windows.h>

namespace engine::per_thread_slot {

unsigned long make(void (*destroy)(void*)) {
    const DWORD slot = FlsAlloc(destroy);
    if (slot == FLS_OUT_OF_INDEXES) throw std::bad_alloc();
    return slot;
}

void* get(unsigned long slot) { return FlsGetValue(slot); }

void set(unsigned long slot, void* value) {
    // Throwing leaves the object with the caller, whose unique_ptr deletes it; after a success the
    // caller releases it and the slot's callback deletes it.
    if (!FlsSetValue(slot, value)) throw std::bad_alloc();
}

}  // namespace engine::per_thread_slot
#endif
