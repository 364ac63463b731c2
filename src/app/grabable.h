// The intrusive reference count at the root of scene objects: a new object holds its creator's
// reference, and the release that brings the count to zero deletes it. Main thread only.
#pragma once

#include <cstdint>

class Grabable {
public:
    Grabable() = default;
    Grabable(const Grabable&) = delete;
    Grabable& operator=(const Grabable&) = delete;
    virtual ~Grabable() = default;

    void Grab() { ++m_RefCount; }
    void Release() {
        if (--m_RefCount <= 0) delete this;
    }
    int32_t GetRefCount() const { return m_RefCount; }

private:
    int32_t m_RefCount = 1;
};
