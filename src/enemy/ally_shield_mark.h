// AllyShieldMark: the shield sign over a partner robot or friendly soldier that a player shot. It
// plays on a pair of 2D animation slots (one of 754..763 and the slot 10 above it) that follow the
// ally's body part 2 on screen: appearing, looping while shots renew it, fading out, then idle. A
// warning cue plays at most once per 120 real-time frames, whichever ally was shot.
#pragma once

#include <cstdint>
#include <vector>

class EnemyEnergyShieldEffect;
class EnemyForm;

inline constexpr int32_t kAllyShieldFirstSlot = 754;
inline constexpr int32_t kAllyShieldSlotCount = 10;
inline constexpr int32_t kAllyShieldPartnerOffset = 10;
inline constexpr int32_t kAllyShieldWarningSound = 0xA003D;

class AllyShieldMark {
public:
    explicit AllyShieldMark(EnemyForm* owner);
    // Destroys the listed effects and releases the held slots.
    ~AllyShieldMark();
    AllyShieldMark(const AllyShieldMark&) = delete;
    AllyShieldMark& operator=(const AllyShieldMark&) = delete;

    // From the owner's shot handler.
    void Show();
    // Each owner update: counts the show time down, then fades the mark out.
    void Tick();
    // Each owner draw: follows the ally on screen, releases the slots after the fade.
    void Update();
    // When the game manager ends: the next mark shown plays the warning cue again.
    static void ResetWarning();
    static bool IsWarningArmed();

    int32_t GetSlot() const { return m_Slot; }
    float GetShowTime() const { return m_ShowTime; }

private:
    void PlayBoth(float start, float end, bool loop);

    std::vector<EnemyEnergyShieldEffect*> m_Effects;
    EnemyForm* m_Owner;
    float m_ShowTime = 0.0f;
    int32_t m_Slot = 0;
};
