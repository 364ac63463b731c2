// The breakable props: stage furniture a script places by id that shots and explosion waves
// damage and break in stages (0 intact, 1 damaged, 2 broken). BreakableObj holds what every prop
// has (id, HP, score, the wave flags, the damage and broken signals); BreakableObjSimpleBase adds
// the entity, the body, the collision and the special item of the props built on one body; the
// collision of every prop is an ObstacleCollision.
#pragma once

#include <cstdint>
#include <memory>
#include <set>

#include "app/delegate.h"
#include "app/hit_signal.h"
#include "objects/breakables/breakable_sounds.h"
#include "objects/object_math.h"
#include "physics/contact.h"
#include "platform/d3d9/d3dx_math.h"
#include "scene/collision_obj.h"
#include "scene/node/scene_obj.h"
#include "scenegfx/math/ka_math_types.h"

class CollisionShape;
class EntityObj;
class KaMotion;
class PlixEffect;
class RigidBody;
class SceneNode;
class SpecialWeaponModule;
struct ShotHitInfo;

namespace breakables {
inline constexpr int32_t kNoWave = 3;
inline constexpr uint32_t kPropGroup = 0x10000000u;
inline constexpr uint32_t kStaticObstacleGroup = 0x20000000u;
// What a broken body still collides with.
inline constexpr uint32_t kBodyOutMask = 0x00808000u;
// CF_DISABLE_VISUALIZE_OBJECT.
inline constexpr int32_t kNoDebugDrawFlag = 0x20;
// DISABLE_SIMULATION.
inline constexpr int32_t kSimulationOff = 5;
inline constexpr int32_t kScoreCategory = 8;
inline constexpr int32_t kCmdAddScore = 0;
inline constexpr int32_t kCmdCountKill = 9;

// Sound id of a package's cue.
constexpr int32_t SoundCue(int32_t package, int32_t cue) {
    return package * 0x10000 + cue;
}
}  // namespace breakables

// The collision of a prop: a CollisionObj over its body with the obstacle kind the prop sets.
class ObstacleCollision : public CollisionObj {
public:
    ObstacleCollision(RigidBody* body, int32_t kinematic) : CollisionObj(body, kinematic) {}
    int32_t GetObstacleKind() const { return m_ObstacleKind; }
    void SetObstacleKind(int32_t kind) { m_ObstacleKind = kind; }

private:
    int32_t m_ObstacleKind = -1;
};

class BreakableObj : public SceneObj {
public:
    using DamageListener = K::UTILITY::Delegate1<float>;

    explicit BreakableObj(int32_t id);

    // After construction, before the prop is listed.
    virtual void Setup() {}
    // Stage 2 finishes the prop and takes it out of the scene; other stages do nothing.
    virtual void Break(int32_t stage);
    virtual void OnWaveHit(const D3DXVECTOR3& /*direction*/, int32_t /*kind*/, float /*damage*/, float /*push*/,
                           float /*extra*/) {}
    virtual void GetPosition(D3DXVECTOR3* out) const { *out = D3DXVECTOR3(0.0f, 0.0f, 0.0f); }
    virtual void OnDamaged(float /*damage*/) { Break(1); }
    virtual void OnDestroyed() { Break(2); }
    // Null for a prop without one.
    virtual SpecialWeaponModule* GetSpecialWeaponModule() const { return nullptr; }

    // Nothing while HP is not above 0; else HP lowered, stage 1, the listeners told, and stage 2
    // with the broken signal once HP is 0 or less.
    void ApplyDamage(float damage);
    bool IsHitByWave() const { return m_LastWaveKind != breakables::kNoWave; }

    int32_t GetId() const { return m_Id; }
    // The name of the prop's difficulty table ("BreakableCrate", ...), for the log.
    const char* GetTypeName() const { return m_TypeName; }
    void SetTypeName(const char* name) { m_TypeName = name; }
    bool IsDead() const { return m_Dead != 0; }
    void SetDead() { m_Dead = 1; }
    int32_t GetScore() const { return m_Score; }
    void SetScore(int32_t score) { m_Score = score; }
    float GetHp() const { return m_Hp; }
    float GetMaxHp() const { return m_MaxHp; }
    // HP and max HP.
    void SetHpAndMax(float hp) { m_Hp = m_MaxHp = hp; }
    bool IsWaveDamageEnabled() const { return m_WaveDamageEnabled != 0; }
    void SetWaveDamageEnabled(int32_t on) { m_WaveDamageEnabled = on; }
    int32_t GetLastWaveKind() const { return m_LastWaveKind; }
    void SetLastWaveKind(int32_t kind) { m_LastWaveKind = kind; }
    bool IsWaveScoreGiven() const { return m_WaveScoreGiven != 0; }
    void SetWaveScoreGiven() { m_WaveScoreGiven = 1; }
    bool IsWaveBudgetExhausted() const { return m_WaveBudgetExhausted != 0; }
    void SetWaveBudgetExhausted() { m_WaveBudgetExhausted = 1; }
    std::set<DamageListener>& GetDamageListeners() { return m_DamageListeners; }
    K::UTILITY::Signal0& GetBrokenSignal() { return m_BrokenSignal; }

protected:
    // Pays the score to the player (2: both) and marks the score given.
    void PayScore(int32_t player);

private:
    int32_t m_Id;
    const char* m_TypeName = "BreakableObj";
    int32_t m_Dead = 0;
    int32_t m_Score = 0;
    float m_Hp = 100.0f;
    float m_MaxHp = 100.0f;
    int32_t m_WaveDamageEnabled = 1;
    int32_t m_LastWaveKind = breakables::kNoWave;
    int32_t m_WaveScoreGiven = 0;
    int32_t m_WaveBudgetExhausted = 0;
    std::set<DamageListener> m_DamageListeners;
    K::UTILITY::Signal0 m_BrokenSignal;
};

// What a prop's player-shot reaction does beyond the common damage and pay.
struct BreakableShotReaction {
    // Impulse along the normalised shot direction at the hit point (0: none) or a torque impulse.
    float impulse = 0.0f;
    bool torque = false;
    D3DXVECTOR3 torqueImpulse{0.0f, 0.0f, 0.0f};
    int32_t hitEffect = -1;
    const int32_t* hitCues = nullptr;
    int32_t hitCueCount = 0;
    float hitVolume = 1.0f;
};

// Body settings applied right after a body is made.
struct BreakableBodySettings {
    float friction = -1.0f;     // < 0: unchanged
    float restitution = -1.0f;  // < 0: unchanged
    float linearDamping = -1.0f;
    float angularDamping = -1.0f;
    float deactivationTime = -1.0f;
    float linearSleep = -1.0f;
    float angularSleep = -1.0f;
    bool hasAngularFactor = false;
    D3DXVECTOR3 angularFactor{1.0f, 1.0f, 1.0f};
};

// Friction, restitution and damping (each < 0: unchanged) with the props' deactivation time 0.8
// and sleeping thresholds 1.6 and 2.5.
BreakableBodySettings BreakableSleepySettings(float friction, float restitution, float linearDamping,
                                              float angularDamping);

// The constants of a prop on one body.
struct BreakablePropDesc {
    const char* typeName = nullptr;  // null: no difficulty table read
    float bodyOffsetY = 0.0f;
    int32_t shape = -1;  // shape library index; -1: `compound` instead
    CollisionShape* compound = nullptr;
    float mass = 0.0f;
    uint32_t group = breakables::kPropGroup;
    uint32_t mask = 0;
    BreakableBodySettings settings;
    int32_t obstacleKind = -1;
    int32_t bank = 0;
    int32_t model = -1;  // -1: no entity
};

class BreakableObjSimpleBase : public BreakableObj {
public:
    explicit BreakableObjSimpleBase(int32_t id);
    ~BreakableObjSimpleBase() override;

    void Main() override;
    void OnWaveHit(const D3DXVECTOR3& direction, int32_t kind, float damage, float push, float extra) override;
    // The origin of the body's world transform; zero without a body.
    void GetPosition(D3DXVECTOR3* out) const override;
    SpecialWeaponModule* GetSpecialWeaponModule() const override { return m_SpecialWeapon.get(); }
    void SetHighlightBorderEnabled(int32_t on);
    void SetHighlightBorderParam(int32_t a, float b, int32_t c, int32_t d);

    EntityObj* GetEntity() const { return m_Entity; }
    RigidBody* GetBody() const { return m_Body; }
    ObstacleCollision* GetCollision() const { return m_Collision; }
    SceneNode* GetModelNode() const { return m_ModelNode; }
    SceneNode* GetBodyNode() const { return m_BodyNode; }
    int32_t GetStage() const { return m_Stage; }

protected:
    void SetStage(int32_t stage) { m_Stage = stage; }
    // HP and score from the type's table, the layout, the body with its collision and the
    // handler, and the entity of the model on the model node.
    void BuildProp(const BreakablePropDesc& desc, const D3DXMATRIX& placement, const HitListener& handler);
    // The prop node under the root (the prop attached), the body node at the placement moved by
    // the offset along the prop's axes, and the model node back at the placement. Returns the
    // body node's world matrix. Nothing but the matrix without a scene root.
    D3DXMATRIX BuildLayout(const D3DXMATRIX& placement, const D3DXVECTOR3& bodyOffset);
    // A body of the shape at `world` with the settings and categories, its ObstacleCollision on
    // `node` (the body node when null; a kinematic one follows its node), with the kind and the
    // hit handler bound. Null without a shape.
    RigidBody* CreateBody(CollisionShape* shape, float mass, const D3DXMATRIX& world, uint32_t group,
                          uint32_t mask, const BreakableBodySettings& settings, int32_t obstacleKind,
                          const HitListener& handler, SceneNode* node = nullptr, int32_t kinematic = 0);
    // Releases the current entity (taken out of its node) and shows the bank's model on `node`
    // (the model node when null); no entity and a message when the bank lacks the model.
    EntityObj* SwapEntity(int32_t bank, int32_t model, SceneNode* node = nullptr);
    // Hides and drops the current entity and shows the model on a new node under the prop node at
    // the model node's world matrix (not drawn once a wave hit the prop); that node becomes the
    // model node.
    EntityObj* SwapEntityOnNewNode(int32_t bank, int32_t model);
    // The motion of the bank, or null with a message.
    static KaMotion* BankMotion(int32_t bank, int32_t index);
    // Mask and broadphase mask, the simulation off (unless kept), collision flag; the collision
    // node off when asked.
    void TakeBodyOut(uint32_t group, uint32_t mask, bool disableCollisionNode, bool keepActivation = false);
    // The common handling of a shot: mark, then by kind the push, damage, pay, drop, effect, sound.
    void HandleShot(E_RAYCAST_TYPE kind, const Contact& contact, void* data, const BreakableShotReaction& reaction);
    // Shot push: impulse or torque, then activation.
    void PushBody(const ShotHitInfo& shot, const Contact& contact, const BreakableShotReaction& reaction);
    // In Main while broken: removal once the break motion ended, the fade over its last third.
    void FadeWithBreakMotion();
    // In Main while broken: removal at `endTime` game-speed frames, the fade over the last third.
    void FadeWithTimer(float* timer, float endTime);
    // Connects or disconnects the handler to a collision's hit listeners.
    static void Listen(CollisionObj* collision, const HitListener& handler);
    void ReleaseEntity();
    void SetEntity(EntityObj* entity);

private:
    EntityObj* m_Entity = nullptr;
    int32_t m_Stage = 0;
    RigidBody* m_Body = nullptr;
    ObstacleCollision* m_Collision = nullptr;
    HitListener m_Handler;
    SceneNode* m_BodyNode = nullptr;
    SceneNode* m_ModelNode = nullptr;
    std::unique_ptr<SpecialWeaponModule> m_SpecialWeapon;
};

// Rotation of yaw ry, pitch rx, roll rz (degrees; roll first, then pitch, then yaw), translation.
D3DXMATRIX* MatrixFromPlacement(D3DXMATRIX* out, float x, float y, float z, float rx, float ry, float rz);
// "<type>_Difficulty_Tbl.Hp[n][level]": n 2 while both play, else 1; 100 for nil.
float GetBreakableHp(const char* typeName);
// "<type>_Difficulty_Tbl.Score"; 0 for nil.
int32_t GetBreakableScore(const char* typeName);
// A bullet mark at the contact, delayed by the camera distance.
void PlaceShotMark(E_RAYCAST_TYPE kind, const Contact& contact);
// The common bank's effect at the matrix, delayed by the camera distance; a message without it.
void SpawnHitEffect(int32_t effect, const D3DXMATRIX& matrix);
// The common bank's effect on `parent` (draw layer 13, no delay) with the tuned blast light;
// null with a message without the effect.
PlixEffect* SpawnBlastFlash(SceneNode* parent, int32_t effect);
// The hit-effect matrix: up axis turned onto the contact normal, at the hit point.
D3DXMATRIX HitEffectMatrix(const Contact& contact);
// Fades the entity over the last third of its base motion; true (alpha untouched) once the
// motion has finished, false for an entity without a motion.
bool FadeWithMotion(EntityObj* entity);
