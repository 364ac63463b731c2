// The effects the desert boss leaves on the ground: the generator that keeps one emitter under
// its body while its predicates ask for one, and the dust puffs of its feet.
#pragma once

#include <cstdint>

#include "app/delegate.h"
#include "scene/node/scene_obj.h"
#include "vfx/effect/effect_data.h"

class EntityObj;
class EnemyForm;
class PlixEffect;
class PlixEmitter;

inline constexpr int32_t kSandTyrannusGroundKinds = 5;
inline constexpr int32_t kSandTyrannusGroundDefaultEffect = 285;
inline constexpr int32_t kSandTyrannusGroundEffect = 330;
inline constexpr int32_t kSandTyrannusFootDustEffect = 333;
inline constexpr int32_t kSandTyrannusFootCount = 6;
// The rate pair every ground emitter gets: all data sets, and the rate whose bits are 0x40A96B1D.
inline constexpr int32_t kSandTyrannusGroundRateSet = -1;
inline constexpr uint32_t kSandTyrannusGroundRateBits = 0x40A96B1Du;

class GroundEffectGenerator_SandTyrannus : public SceneObj {
public:
    // Kind 1 plays common effect 285 until replaced; the default predicates emit nothing.
    explicit GroundEffectGenerator_SandTyrannus(EnemyForm* owner);
    ~GroundEffectGenerator_SandTyrannus() override;

    // Kind 0 unless it has a node and the emit predicate holds, then the kind predicate's; a new
    // kind replaces the emitter (none for a kind without data).
    void Main() override;

    // Kinds outside 0..4 are ignored.
    void SetKindData(int32_t kind, const PlixEffectData* data);
    const PlixEffectData* GetKindData(int32_t kind) const;

    K::UTILITY::Delegate0<bool> m_ShouldEmit;
    K::UTILITY::Delegate0<int32_t> m_Kind;

    PlixEmitter* GetEmitter() const { return m_Emitter; }
    int32_t GetLastKind() const { return m_LastKind; }

private:
    void DropEmitter();

    const PlixEffectData* m_KindData[kSandTyrannusGroundKinds] = {};
    EnemyForm* m_Owner;
    PlixEmitter* m_Emitter = nullptr;
    int32_t m_LastKind = 0;
};

// The rate the ground emitters play at (the float of kSandTyrannusGroundRateBits).
float SandTyrannusGroundRate();

// A dust puff at a foot bone of the boss entity (offset (4, 3, 0) for even feet, (-4, -3, 0) for
// odd ones) with one of the two step sounds at volume 0.6.
void SandTyrannus_SpawnFootDust(EntityObj* boss, int32_t bone, int32_t foot);
