// Filters that decide which bodies and which hits a collision query accepts. Built on the
// caller's stack.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3dx_math.h"

class RigidBody;

class ContactFilter {
public:
    virtual bool AcceptHit(RigidBody* body, uint32_t attribute, const D3DXVECTOR3* point, const D3DXVECTOR3* normal);
    virtual bool AcceptBody(RigidBody* body, uint32_t attribute) = 0;

protected:
    ~ContactFilter() = default;
};

// Accepts any body but `ignore` whose attribute meets the mask.
class ContactFilterNotMe : public ContactFilter {
public:
    ContactFilterNotMe(uint32_t mask, const void* ignore) : m_Mask(mask), m_Ignore(ignore) {}
    bool AcceptBody(RigidBody* body, uint32_t attribute) override;

private:
    uint32_t m_Mask;
    const void* m_Ignore;
};
