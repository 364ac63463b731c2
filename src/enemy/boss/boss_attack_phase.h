// The attack-phase machine of the bosses: a fixed number of phase slots, each naming the motion the
// boss plays when it enters the phase, links that pick the next phase when a motion ends, and a
// requested phase that the machine switches to as soon as the running motion allows. The tank of
// the final boss uses 7 slots, the desert boss 31.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class EnemyForm;

namespace enemy {

// The motion of a phase: bank and index (-1 for none), looping, start frame and speed. An
// interrupting phase cuts the running motion short.
struct AttackPhaseSlot {
    bool interrupt = false;
    int32_t bank = -1;
    int32_t index = -1;
    bool loop = false;
    float startFrame = 0.0f;
    float speed = 0.0f;
};

// A running motion past this frame makes a non-interrupting request wait for its end.
inline constexpr float kAttackPhaseWaitFrame = 5.0f;
inline constexpr int32_t kAttackPhaseBlendFrames = 5;

class AttackPhaseMachine {
public:
    using EnterAction = std::function<void(int32_t phase)>;

    // `owner` names the boss in the messages about phases out of range.
    AttackPhaseMachine(const char* owner, int32_t slotCount);

    int32_t GetSlotCount() const { return static_cast<int32_t>(m_Slots.size()); }
    int32_t GetPhase() const { return m_Phase; }
    int32_t GetRequest() const { return m_Request; }
    // 0 when the phase is out of range.
    int32_t GetLink(int32_t phase) const;
    // Null when the phase is out of range.
    const AttackPhaseSlot* GetSlot(int32_t phase) const;

    // Each of these prints a message and changes nothing for a phase out of range (and for a link
    // to one).
    void SetRequest(int32_t phase);
    // Link 0 means none.
    void SetLink(int32_t phase, int32_t next);
    void SetMotionInfo(int32_t phase, const AttackPhaseSlot& slot);

    // One frame on the form: FollowLink, then TryEnter with the request.
    void Step(EnemyForm* form);
    // While the current phase has a link (true), a finished motion makes the link the request.
    bool FollowLink(EnemyForm* form);
    // Enters the phase when it differs from the current one and the running motion allows it;
    // with a motion, stops the overlays and plays it with a 5-frame blend, then runs the enter
    // action. True when the phase changed.
    bool TryEnter(EnemyForm* form, int32_t phase);

    void SetEnterAction(EnterAction action) { m_EnterAction = std::move(action); }

private:
    bool CheckPhase(int32_t phase, const char* what) const;

    const char* m_Owner;
    std::vector<AttackPhaseSlot> m_Slots;
    std::vector<int32_t> m_Links;
    int32_t m_Phase = 0;
    int32_t m_Request = 0;
    EnterAction m_EnterAction;
};

}  // namespace enemy
