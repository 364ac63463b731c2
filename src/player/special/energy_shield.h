// EnergyShield: the players' special attack that blocks every hit aimed at them. While it stands
// a shield effect hangs in front of the game camera and the player manager hands each attack to
// the shield instead of damaging a player; each blocked attack shows as a short reaction at its
// point on the screen (three layered pieces that fade in one after another, pulse and fade out,
// and a ripple). It ends when its time is over (after the last reaction) or at once when it has
// absorbed its damage. At most one exists, behind a process-wide pointer.
#pragma once

#include <cstdint>
#include <vector>

#include "scene/entity/entity_obj.h"
#include "scenegfx/math/ka_math_types.h"

class PlixEffect;

class EnergyShield : public EntityObj {
public:
    enum State : int32_t { kStanding = 1, kReacting = 2, kTimeOver = 3, kBroken = 4 };

    struct Reaction {
        float damage = 0.0f;
        float time = 0.0f;
        PlixEffect* ripple = nullptr;
        EntityObj* pieces[3] = {nullptr, nullptr, nullptr};
        float roll = 0.0f;
        // x and y in pixels, then the damage effect's value and scale.
        float screen[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        // Its damage was taken from the capacity (a frame without time must not take it twice).
        bool counted = false;
    };

    explicit EnergyShield(int32_t launchArgument);
    ~EnergyShield() override;

    void Main() override;
    void Draw() override {}

    void OnAttack(float damage, const float screen[4]);
    void SetCamera(const KaVector& eye, const KaVector& target, const KaVector& up, const KaMatrix& view);

    int32_t GetState() const { return m_State; }
    float GetDuration() const { return m_Duration; }
    float GetElapsed() const { return m_Elapsed; }
    float GetCapacity() const { return m_Capacity; }
    float GetInitialCapacity() const { return m_InitialCapacity; }
    float GetReactionTime() const { return m_ReactionTime; }
    bool HasPlayedWarning() const { return m_WarningPlayed; }
    PlixEffect* GetShieldEffect() const { return m_Effect; }
    const std::vector<Reaction>& GetReactions() const { return m_Reactions; }

    // Where a reaction at the screen point appears: on the plane ENERGY_SHIELD_REACT_TO_TARGET_OFFSET
    // in front of the eye, where the view ray through the point meets it; the plane's point on the
    // camera axis when the ray does not reach the plane. ray: the unit view ray.
    KaVector ReactionPoint(float x, float y, KaVector* ray) const;

private:
    void PlaceEffect();
    void MakeEffect();
    void StepReactions();
    void CreateReactionObjects(Reaction& reaction);
    // Piece and ripple matrices of a reaction at its screen point.
    void ReactionMatrices(const Reaction& reaction, KaMatrix* pieces, KaMatrix* ripple) const;
    void FadeAndPulse(Reaction& reaction) const;
    static void ReleaseReaction(Reaction& reaction);
    KaVector Forward() const;

    float m_Duration;
    float m_Elapsed = 0.0f;
    float m_Capacity;
    float m_InitialCapacity;
    int32_t m_State = kStanding;
    PlixEffect* m_Effect = nullptr;
    std::vector<Reaction> m_Reactions;
    float m_ReactionTime;
    KaVector m_Eye{0.0f, 0.0f, 0.0f, 1.0f};
    KaVector m_Target{0.0f, 0.0f, -1.0f, 1.0f};
    KaVector m_Up{0.0f, 1.0f, 0.0f, 1.0f};
    KaMatrix m_View;
    bool m_WarningPlayed = false;
    bool m_Removed = false;
};

// The current shield, null for none.
EnergyShield* EnergyShield_Get();
bool EnergyShield_Exists();
// The shield takes an attack aimed at the players, shown at the screen position (x, y in pixels);
// nothing without a shield.
void EnergyShield_OnAttack(float damage, const float position[4], int32_t effectValue, float effectScale);
// Test only: no shield pointer.
void EnergyShield_ResetForTest();
