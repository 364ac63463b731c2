// The small effect objects of a player's gun: the muzzle-flash controllers (one flame, or two
// alternating ones), the short visible bullet sent towards the aim point, and the trail of smoke
// puffs along a shot in the one scene that has it.
#pragma once

#include <cstdint>

#include "scene/node/scene_obj.h"
#include "scenegfx/math/ka_math_types.h"
#include "vfx/effect/plix_effect.h"

inline constexpr int32_t kPlayerGunLayer = 67;
inline constexpr int32_t kPlayerGunEffectBank = 2;

// A translation matrix to the point.
KaMatrix PlayerGun_Translation(const KaVector& at);
// A real-time effect of bank-2 data `entry` on a new node under parent, drawn on the gun layer;
// one reference for the caller, null without a parent.
PlixEffect* PlayerGun_NewEffect(SceneNode* parent, int32_t entry, const KaVector& at, const KaVector& scale);
// Takes the effect off the scene and drops the caller's reference; null is ignored.
void PlayerGun_DropEffect(PlixEffect*& effect);
// Hold mode and QTE mode are off, the player plays and the game is in a stage.
bool PlayerGun_IsShowing(int32_t player);

class PlayerGunEffectCtrl : public SceneObj {
public:
    PlayerGunEffectCtrl(int32_t player, float time, const KaVector& offset);
    virtual void Start() = 0;
    bool IsRunning() const { return m_Running != 0; }
    float GetTimer() const { return m_Timer; }

protected:
    // The conditions under which a flash may show.
    bool CanShow() const;

    int32_t m_Player;
    float m_Time;
    float m_Timer = 0.0f;
    int32_t m_Running = 0;
    KaVector m_Offset;
};

// The laser sight's single flame, moved towards the aim on the screen.
class PlayerGunEffectFlame final : public PlayerGunEffectCtrl {
public:
    PlayerGunEffectFlame(int32_t player, float time, const KaVector& offset, int32_t entry, float scale);
    ~PlayerGunEffectFlame() override;
    void Main() override;
    void Start() override;
    void SetNode(SceneNode* node) override;
    PlixEffect* GetEffect() const { return m_Effect; }

private:
    int32_t m_Entry;
    float m_Scale;
    PlixEffect* m_Effect = nullptr;
};

// The plain gun's and the machine gun's two flames, one of them chosen at random each frame.
class PlayerGunEffectFlameBlink final : public PlayerGunEffectCtrl {
public:
    PlayerGunEffectFlameBlink(int32_t player, float time, const KaVector& offset, const int32_t entries[2],
                              float scale);
    ~PlayerGunEffectFlameBlink() override;
    void Main() override;
    void Start() override;
    void SetNode(SceneNode* node) override;
    int32_t GetCurrent() const { return m_Current; }

private:
    void StopAll();

    int32_t m_Entries[2];
    float m_Scale;
    PlixEffect* m_Effects[2] = {};
    int32_t m_Current = -1;
};

// The visible bullet: placed at its start point with the gun's rotation, it lives 15 frames.
class PlayerGunBullet final : public PlixEffect {
public:
    static constexpr float kLife = 15.0f;

    PlayerGunBullet(int32_t player, const PlixEffectData* data, const KaVector& start, const KaVector& aim,
                    const int32_t rotation[3]);
    void Main() override;
    void Draw() override;
    const KaVector& GetStart() const { return m_Start; }
    float GetAge() const { return m_Age; }

private:
    int32_t m_Player;
    KaVector m_Start;
    [[maybe_unused]] KaVector m_Aim;
    int32_t m_Rotation[3];
    float m_Age = 0.0f;
};

// Smoke puffs along a shot, from the muzzle along the aim, for its life.
class PlayerGunBulletWaterEmitter final : public SceneObj {
public:
    PlayerGunBulletWaterEmitter(float life, const KaVector& start, const KaVector& direction);
    void Main() override;
    float GetAge() const { return m_Age; }

private:
    float m_Life;
    KaVector m_Start;
    KaVector m_Direction;
    float m_Age = 0.0f;
    float m_Emitted = 0.0f;  // the time of the next puff
};
