// The attack-phase switch of a boss form: a table of phase slots (motion, loop, start frame,
// speed, whether it may interrupt), a follow-up link per phase, the script's request and the
// current phase. Each frame a phase whose motion has finished hands its link on as the request;
// the request is then honoured unless the running motion is past frame 5 and the target phase may
// not interrupt it, in which case it stays and is tried again the next frame.
#pragma once

#include <cstdint>
#include <vector>

class EnemyForm;

inline constexpr float kPhaseSwitchFreeFrames = 5.0f;
inline constexpr int32_t kPhaseSwitchBlendFrames = 5;

struct BossAttackPhaseSlot {
    int32_t interruptible = 0;
    int32_t bank = -1;
    int32_t motion = -1;
    bool loop = false;
    float startFrame = 0.0f;
    float speed = 0.0f;
};

class BossPhaseSwitch {
public:
    // `name` prefixes the messages about phases outside 0..count-1.
    BossPhaseSwitch(const char* name, int32_t count);

    // Each refuses a phase (or a linked phase) outside the table with a message; false then.
    bool SetSlot(int32_t phase, const BossAttackPhaseSlot& slot);
    bool SetLink(int32_t phase, int32_t next);
    bool SetRequest(int32_t phase);

    // The link step: true while the current phase has a link (0 = none); its request becomes the
    // link once the form's main entity has a motion that has finished.
    bool ApplyLink(EnemyForm* form);
    // Tries the request; true when the phase changed (the caller runs the enter effects).
    bool ChangeTo(EnemyForm* form, int32_t phase);

    int32_t GetCurrent() const { return m_Current; }
    int32_t GetRequest() const { return m_Request; }
    int32_t GetLink(int32_t phase) const;
    const BossAttackPhaseSlot* GetSlot(int32_t phase) const;
    int32_t GetCount() const { return static_cast<int32_t>(m_Slots.size()); }

private:
    bool IsPhase(int32_t phase) const { return phase >= 0 && phase < GetCount(); }
    bool Refuse(const char* what, int32_t phase) const;

    const char* m_Name;
    std::vector<BossAttackPhaseSlot> m_Slots;
    std::vector<int32_t> m_Links;
    int32_t m_Current = 0;
    int32_t m_Request = 0;
};
