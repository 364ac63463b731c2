/*
 * Maps small integer handles to live objects through one process-wide table. Construction takes a
 * slot and registers the object with its owner; the last Release unregisters it, and destruction
 * gives the slot back. Freed handles are reused, the latest first, so a handle kept after its
 * object has died may name a different object.
 */
#include "platform/d3d9/d3d9_object.h"

#include <vector>

#include "platform/d3d9/d3d9_device.h"

namespace d3d9 {
namespace {

struct HandleTable {
    std::vector<Object*> slots{nullptr};  // slot 0 stays empty: handle 0 means none
    std::vector<uint32_t> free;
    uint32_t live = 0;
};

HandleTable& Table() {
    static HandleTable table;
    return table;
}

}  // namespace

Object::Object(IDirect3DDevice9* owner) : m_Owner(owner) {
    HandleTable& table = Table();
    if (!table.free.empty()) {
        m_Handle = table.free.back();
        table.free.pop_back();
        table.slots[m_Handle] = this;
    } else {
        m_Handle = static_cast<uint32_t>(table.slots.size());
        table.slots.push_back(this);
    }
    ++table.live;
    if (m_Owner) {
        m_Owner->TrackObject(this);
    }
}

Object::~Object() {
    HandleTable& table = Table();
    table.slots[m_Handle] = nullptr;
    table.free.push_back(m_Handle);
    --table.live;
}

ULONG Object::Release() {
    const ULONG left = --m_RefCount;
    if (left == 0) {
        if (m_Owner) {
            // The owner must drop its pointer before the delete, while the object is still whole.
            // An orphaned object has no owner to tell.
            m_Owner->ForgetObject(this);
        }
        delete this;
    }
    return left;
}

Object* ObjectFromHandle(uint32_t handle) {
    HandleTable& table = Table();
    return handle < table.slots.size() ? table.slots[handle] : nullptr;
}

uint32_t LiveObjectCount() { return Table().live; }
uint32_t ObjectHandleLimit() { return static_cast<uint32_t>(Table().slots.size()); }

}  // namespace d3d9
