// Fragment: a loose debris model that explosion waves push. It sits on a node whose parent holds
// the collision object of its dynamic body; a push turns into velocity changes of that body over
// the following frames, with an energy that runs down at a rate set by the kind of wave.
#pragma once

#include <cstdint>
#include <list>

#include "platform/d3d9/d3dx_math.h"
#include "scene/entity/entity_obj.h"

class btRigidBody;

// One pending push.
struct FragmentPush {
    // From the wave centre to the fragment at the push, unit length (zero at the centre itself).
    D3DXVECTOR3 direction{0.0f, 0.0f, 0.0f};
    float energy = 0.0f;
    // Energy lost per 60 Hz frame, fixed by the wave kind.
    float loss = 0.0f;
    // 0 drum explosion, 1 missile explosion, 2 shock wave.
    int32_t kind = 0;
    int32_t serial = 0;
};

class Fragment : public EntityObj {
public:
    Fragment(KaObject3D* model, int32_t ownsModel);

    // Registers with the fragment manager, then drops the pushes whose energy fell below 0.
    void Pre() override;
    void Main() override;
    // Keeps the node's world position for the next wave.
    void LateMain() override;

    virtual void ApplyPushes();
    // 1 when accepted; 0 while a push is pending (the new one is dropped). The serial arrives as
    // a float and is kept truncated.
    virtual int32_t AddPush(const D3DXVECTOR3& direction, int32_t kind, float energy, float serial);

    const D3DXVECTOR3& GetLastPosition() const { return m_LastPosition; }
    const std::list<FragmentPush>& GetPushes() const { return m_Pushes; }

private:
    // The library body of the collision object on the parent node, null when there is none or it
    // cannot move (inverse mass 0).
    btRigidBody* FindMovableBody() const;

    D3DXVECTOR3 m_LastPosition{0.0f, 0.0f, 0.0f};
    std::list<FragmentPush> m_Pushes;
};
