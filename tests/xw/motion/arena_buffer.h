// Records with 32-bit pointer slots placed in one arena range, for tests that build motions and
// channels by hand.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>

#include "framework/memory/arena.h"

namespace xwtest {

class ArenaBuffer {
public:
    explicit ArenaBuffer(size_t size = 65536) : m_Size(size) {
        EXPECT_TRUE(arena::Init());
        m_Base = static_cast<uint8_t*>(arena::AllocatePages(size));
        EXPECT_NE(m_Base, nullptr);
    }
    ~ArenaBuffer() { arena::FreePages(m_Base); }
    ArenaBuffer(const ArenaBuffer&) = delete;
    ArenaBuffer& operator=(const ArenaBuffer&) = delete;

    // A copy of the items, 16-byte aligned.
    template <class T>
    T* Add(std::initializer_list<T> items) {
        T* out = Reserve<T>(items.size());
        std::memcpy(static_cast<void*>(out), items.begin(), items.size() * sizeof(T));
        return out;
    }
    template <class T>
    T* Reserve(size_t n) {
        m_Used = (m_Used + 15) & ~size_t{15};
        EXPECT_LE(m_Used + n * sizeof(T), m_Size);
        T* out = reinterpret_cast<T*>(m_Base + m_Used);
        m_Used += n * sizeof(T);
        return out;
    }

private:
    uint8_t* m_Base = nullptr;
    size_t m_Size;
    size_t m_Used = 0;
};

}  // namespace xwtest
