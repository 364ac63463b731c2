// SpecialWeaponModule: a special item that an enemy, article or breakable carries and drops when
// destroyed. While carrying, the owner's model pulses with a blue highlight; a carry time can run
// out, after which the item is lost.
#pragma once

#include <cstdint>

#include "scenegfx/math/ka_math_types.h"

class EntityObj;

class SpecialWeaponModule {
public:
    explicit SpecialWeaponModule(EntityObj* owner);
    virtual ~SpecialWeaponModule() = default;

    // One highlight request (on) or release (off) on the owner; nothing without one.
    virtual void SetHighlight(int32_t on);
    virtual bool IsHighlighted() const;
    virtual void SetHighlightColour(float r, float g, float b, float a);

    // Adds a highlight request when carrying, a release otherwise.
    void SetOwner(EntityObj* entity);
    void SetItem(int32_t flag, int32_t kind, float carryTime, float extra);
    void SetState(int32_t state);
    // Per frame; stands still while the pause level stops level-3 objects.
    void Update();
    // Spawns the item at `position` (or hands it to `player` when set for direct giving) while
    // carrying; the module stays armed, so a second drop spawns a second item.
    void DropItem(int32_t player, const KaVector& position);
    bool IsCarrying() const { return m_Carrying != 0; }
    void SetDirectGive(int32_t on) { m_DirectGive = on; }

    int32_t GetState() const { return m_State; }
    int32_t GetKind() const { return m_Kind; }
    float GetCarryTime() const { return m_CarryTime; }
    float GetExtra() const { return m_Extra; }
    float GetGlow() const { return m_Glow; }
    int32_t GetPhase() const { return m_Phase; }
    EntityObj* GetOwner() const { return m_Owner; }

private:
    EntityObj* m_Owner;
    int32_t m_State = 0;
    int32_t m_Carrying = 0;
    float m_CarryTime = 0.0f;
    float m_Extra = 0.0f;
    float m_Glow = 0.5f;
    int32_t m_Phase = 0x4000;
    int32_t m_Kind = -1;
    int32_t m_DirectGive = 0;
};
