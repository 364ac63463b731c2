// PickedItemCtrl: turns the picked-up energy items into the two special attacks. Each pickup adds
// to a shared count shown on the HUD; while items are held and the attack is allowed, a new press
// of the cabinet's first lever releases the shock wave and of the second the energy shield, each
// spending one item. A lever pressed without items plays a voice line of the partner robot. The
// weapon manager owns it and runs it at the start of its frame.
#pragma once

#include <cstdint>

class PickedItemCtrl {
public:
    static constexpr int32_t kVoiceCooldown = 120;
    static constexpr int32_t kLastVoiceVariant = 10;

    PickedItemCtrl();
    // The HUD shows no items.
    ~PickedItemCtrl();
    PickedItemCtrl(const PickedItemCtrl&) = delete;
    PickedItemCtrl& operator=(const PickedItemCtrl&) = delete;

    // Both attacks allowed and PICKED_ITEM_COUNT more items.
    void Add();
    void SetActive(int32_t flag);
    void SetShieldActive(int32_t flag) { m_ShieldAllowed = flag; }
    void SetShockWaveActive(int32_t flag) { m_ShockWaveAllowed = flag; }
    int32_t GetCount() const { return m_Count; }

    void Update();
    void LaunchShockWave();
    void LaunchShield();
    void PlayNoItemVoice();

    int32_t IsShockWaveAllowed() const { return m_ShockWaveAllowed; }
    int32_t IsShieldAllowed() const { return m_ShieldAllowed; }
    int32_t GetVoiceCooldown() const { return m_VoiceCooldown; }
    float GetAutoPlayCooldown() const { return m_AutoPlayCooldown; }

private:
    // One item spent; the last one ends both uses.
    void Spend();

    int32_t m_Count = 0;
    int32_t m_ShockWaveAllowed = 0;
    int32_t m_ShieldAllowed = 0;
    int32_t m_VoiceCooldown = kVoiceCooldown;
    float m_AutoPlayCooldown;
};

// The variant counter of the no-item voices (0 to 10).
int32_t PickedItemCtrl_GetVoiceCounter();
// Test only: the counter back to 0.
void PickedItemCtrl_ResetForTest();
