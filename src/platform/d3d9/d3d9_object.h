// Reference-counted base of every device object, with the 32-bit handle that data records store
// in place of a pointer.
#pragma once

#include <cstdint>
#include <type_traits>
#include <typeinfo>

#include "platform/win32/win32_types.h"

class IDirect3DDevice9;

namespace d3d9 {

class Object {
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ULONG AddRef() { return ++m_RefCount; }
    ULONG Release();

    // Small non-zero id, stable for the object's life; 0 is never used.
    uint32_t Handle() const { return m_Handle; }
    ULONG RefCount() const { return m_RefCount; }

    // The device that created the object; null once that device is gone.
    IDirect3DDevice9* Owner() const { return m_Owner; }
    void Orphan() { m_Owner = nullptr; }

    // Names the back end gives the object (a GL object name and a second one where needed).
    uint32_t m_BackendName = 0;
    uint32_t m_BackendAux = 0;

protected:
    explicit Object(IDirect3DDevice9* owner);
    virtual ~Object();

private:
    IDirect3DDevice9* m_Owner;
    ULONG m_RefCount = 1;
    uint32_t m_Handle;
};

// The live object with this handle, or null.
Object* ObjectFromHandle(uint32_t handle);
// The live object with this handle when it is a T (a final class), else null: one comparison of
// its dynamic type, where a dynamic_cast would walk the class graph on every draw.
template <typename T>
T* ObjectAs(uint32_t handle) {
    static_assert(std::is_final_v<T>, "only an exact type can be checked this way");
    Object* object = ObjectFromHandle(handle);
    return object != nullptr && typeid(*object) == typeid(T) ? static_cast<T*>(object) : nullptr;
}
// Number of live device objects (for leak checks in tests).
uint32_t LiveObjectCount();
// One past the highest handle given so far.
uint32_t ObjectHandleLimit();

}  // namespace d3d9
