// The standing robots of the stage-select screen: one entity per uncleared stage, playing its
// intro (none for the three kinds) and then its idle loop from the select bank; the highlight
// marks the stage under the cursor and shows the robot's two effects.
#pragma once

#include <cstdint>

#include "scene/entity/entity_obj.h"
#include "scenegfx/math/ka_math_types.h"

class PlixEffect;
class SceneNode;
struct SceneNodeRotation;

enum SelectEntityKind : int32_t {
    SELECT_ENTITY_ZEPHYRKIN = 0,
    SELECT_ENTITY_VALORIN = 1,
    SELECT_ENTITY_CRAGWHEEL = 2,
};

// One kind's model, motions and the body node its two effects hang on, at (+x, y, z) and
// (-x, y, z) of `effectOffset`.
struct SelectEntityLook {
    int32_t modelBank, modelIndex;
    int32_t motionBank, idleMotion;
    int32_t effectNode;
    KaVector effectOffset;
};

const SelectEntityLook& SelectEntity_GetLook(SelectEntityKind kind);

// The effect data both robot effects play: the select robot set of the common effect bank.
struct SelectEntityEffectData {
    int32_t bank, data;
};
inline constexpr SelectEntityEffectData kSelectEntityEffectData{2, 72};

class SelectEntityBase : public EntityObj {
public:
    SelectEntityBase(KaObject3D* object, const SelectEntityLook& look);
    ~SelectEntityBase() override;

    void Main() override;
    virtual void SetHighlighted(int32_t flag);
    virtual void UseShieldPose() {}
    virtual void AttachShield() {}

    void StartIdleLoop();
    int32_t GetMotionState() const { return m_MotionState; }
    int32_t IsHighlighted() const { return m_Highlighted; }
    int32_t GetIdleMotion() const { return m_IdleMotion; }
    EntityObj* GetExtra(int32_t index) const { return index == 0 || index == 1 ? m_Extras[index] : nullptr; }
    // 0: the effect at +x, 1: at -x; null when it could not be made.
    PlixEffect* GetEffect(int32_t index) const { return index == 0 || index == 1 ? m_Effects[index] : nullptr; }

    // Both effects started on binders of the look's body node, shown by the highlight; nothing
    // without a node or when they exist. An effect that cannot be made is left off.
    void AttachEffects();

protected:
    // An entity of the bank's model hung on one of this robot's model nodes; owned by the robot.
    void AttachExtra(int32_t index, int32_t bank, int32_t model, int32_t bodyNode, const KaVector& position,
                     const SceneNodeRotation& rotation);

    int32_t m_MotionState = -1;
    int32_t m_MotionBank = 0;
    int32_t m_IntroMotion = -1;
    int32_t m_IdleMotion = 0;
    int32_t m_Highlighted = 0;
    int32_t m_EffectNode = 0;
    KaVector m_EffectOffset{0.0f, 0.0f, 0.0f, 1.0f};
    EntityObj* m_Extras[2] = {};
    PlixEffect* m_Effects[2] = {};  // the robot's references
};

class SelectEntityZephyrkin : public SelectEntityBase {
public:
    explicit SelectEntityZephyrkin(KaObject3D* object);
};

class SelectEntityValorin : public SelectEntityBase {
public:
    explicit SelectEntityValorin(KaObject3D* object);
    void UseShieldPose() override { m_IdleMotion = 6; }
    void AttachShield() override;
};

class SelectEntityCragwheel : public SelectEntityBase {
public:
    explicit SelectEntityCragwheel(KaObject3D* object);
};

// A robot of the kind on a new node under `parent`, its idle loop started and its effects
// attached; the caller holds one reference. Null with a message when the model cannot be made (bank not loaded).
SelectEntityBase* SelectEntity_Create(SelectEntityKind kind, SceneNode* parent, const KaVector& position,
                                      const SceneNodeRotation& rotation);
// The Lua number `name` followed by the suffix (the robot's place: 1-4).
float SelectEntity_GlobalNumber(const char* name, int32_t suffix);
// Takes the entity out of the scene when it is still attached, drops the caller's reference and
// clears the pointer.
void SelectEntity_Remove(EntityObj*& entity);
// 16-bit angle units from degrees (x 65536 / 360, truncated).
int32_t SelectEntity_AngleFromDegrees(float degrees);
