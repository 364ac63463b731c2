// Ptr32<T>: a 4-byte pointer slot of the stored record layouts, holding the arena offset of its
// target (0 is null). Records that contain it keep their 32-bit layout on a 64-bit build.
#pragma once

#include <cstdint>

#include "framework/memory/arena.h"

namespace arena {
// Traps (class 0) naming a pointer that a 32-bit slot cannot hold.
[[noreturn]] void TrapOutsideArena(const void* p);
}  // namespace arena

template <class T>
struct Ptr32 {
    uint32_t offset = 0;

    Ptr32() = default;
    Ptr32(std::nullptr_t) {}
    explicit Ptr32(T* target) { set(target); }

    T* get() const { return static_cast<T*>(arena::AtOffset(offset)); }

    // Stores a target inside the arena; a target outside it traps.
    void set(T* target) {
        if (!trySet(target)) arena::TrapOutsideArena(target);
    }
    // Stores the target and returns true, or leaves the slot unchanged and returns false when the
    // target lies outside the arena (or is the arena's base, which reads as null).
    bool trySet(T* target) {
        if (target == nullptr) {
            offset = 0;
            return true;
        }
        if (!arena::Contains(target) || arena::OffsetOf(target) == 0) return false;
        offset = arena::OffsetOf(target);
        return true;
    }

    Ptr32& operator=(T* target) {
        set(target);
        return *this;
    }
    Ptr32& operator=(std::nullptr_t) {
        offset = 0;
        return *this;
    }

    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return offset != 0; }
    bool operator==(const Ptr32& other) const = default;
};

static_assert(sizeof(Ptr32<int>) == 4);
static_assert(alignof(Ptr32<int>) == 4);
