// KV2Weapon: a special weapon a player holds for a limited time. It owns one model entity that it
// places every frame in front of the game camera, at a fixed camera-space offset and turned
// towards the point the player's gun aims at; it runs the weapon's own logic only while the
// player plays, reports the recoil state to the operator shell and finishes on the manager's
// request. Lightening and Laser are placed models without logic of their own.
#pragma once

#include <cstdint>

#include "platform/d3d9/d3dx_math.h"
#include "scene/node/scene_obj.h"
#include "scenegfx/math/ka_math_types.h"

class EntityObj;
class KaObject3D;

// KaMathRandFloat(2x) - x: a value in [-x, x).
float RandomSigned(float x);

class KV2Weapon : public SceneObj {
public:
    // The model instance becomes the model entity's object (owned by it) on a node of its own
    // under the scene root; a null instance makes no node and no entity.
    KV2Weapon(int32_t player, int32_t kind, KaObject3D* model);
    // Marks the model's node dead and drops the entity.
    ~KV2Weapon() override;

    void Main() override;

    virtual void UpdateEquipped() {}
    virtual void RequestFinish();
    virtual bool IsFinished() const { return m_Finished != 0; }
    // May change the direction the model is turned to (not the stored aim).
    virtual void AdjustAimDirection(D3DXVECTOR4* /*direction*/) {}
    // Reports recoil on or off to the shell, only when it changes; auto-play reports off.
    virtual void SendRecoil(int32_t on);
    // An enemy this weapon's player shot died.
    virtual void AddKillCount() {}
    // A count the weapon keeps (the gatling its kills); 0 for weapons without one.
    virtual int32_t GetCounterValue() const { return 0; }
    // The snipe gun's reactions; nothing for the other weapons.
    virtual void StartHitShake() {}
    virtual void ResetReload() {}

    void PlaceInViewSpace();

    EntityObj* GetModel() const { return m_Model; }
    int32_t GetPlayerIndex() const { return m_Player; }
    int32_t GetKind() const { return m_Kind; }
    D3DXVECTOR3 GetScale() const { return m_Scale; }
    D3DXVECTOR3 GetAimDirection() const {
        return D3DXVECTOR3(m_AimDirection.x, m_AimDirection.y, m_AimDirection.z);
    }
    // The translation of the model node's world matrix; zero without a model.
    D3DXVECTOR3 GetModelPosition() const;
    // The model node's matrix in the current pose; identity without a model.
    D3DXMATRIX GetNodeMatrix(int32_t node) const;
    // Set by the manager right after construction.
    void SetTime(float frames) { m_InitialTime = m_RemainingTime = frames; }
    float GetInitialTime() const { return m_InitialTime; }
    float GetRemainingTime() const { return m_RemainingTime; }
    bool IsFinishRequested() const { return m_FinishRequested != 0; }
    const D3DXVECTOR4& GetViewOffset() const { return m_ViewOffset; }

protected:
    int32_t m_Player;
    int32_t m_Kind;
    EntityObj* m_Model = nullptr;
    D3DXVECTOR4 m_ViewOffset;
    D3DXVECTOR3 m_LocalOffset{0.0f, 0.0f, 0.0f};
    D3DXVECTOR4 m_AimDirection{0.0f, 0.0f, 0.0f, 0.0f};
    D3DXVECTOR3 m_Scale{0.2f, 0.2f, 0.2f};
    float m_InitialTime = 0.0f;
    float m_RemainingTime = 0.0f;
    int32_t m_FinishRequested = 0;
    int32_t m_Finished = 0;
    int32_t m_RecoilOnSent = 0;
    int32_t m_RecoilOffSent = 0;
    uint8_t m_RecoilKind = 0;
    int32_t m_StopRecoilWhenIdle = 0;
    float m_RecoilDuration = 0.0f;
    float m_RecoilTimer = 0.0f;
};

// Kind 2: the model of bank 7, entry 10, placed and shown; it never fires and never ends itself.
class Lightening final : public KV2Weapon {
public:
    explicit Lightening(int32_t player);
};

// Kind 3 (never created): the same model and behaviour.
class Laser final : public KV2Weapon {
public:
    explicit Laser(int32_t player);
};
