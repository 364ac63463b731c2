// The attack-mark widgets over the UI manager and the slot recorder, with real cameras in the
// camera table (slot 9 the game camera at the origin, slot 62 the UI camera, both with a 90-degree
// field of view over a 1920 x 1080 screen centred at (960, 540)), a camera control manager that
// collects the camera targets, the tuning keys as Lua globals and the effect requests logged.
#pragma once

#include <memory>
#include <vector>

#include "objects/attack_mark/attack_mark_updater.h"
#include "support/scenegfx/layer_fixture.h"
#include "ui/attackmark/ui_attack_mark_effect.h"
#include "ui/attackmark/ui_attack_mark_fade_in.h"
#include "ui/attackmark/ui_attack_mark_flash.h"
#include "ui/attackmark/ui_attack_mark_guage.h"
#include "ui/ui_fixture.h"
#include "ui/ui_slots.h"

namespace uitest {

inline constexpr int32_t kQuarterTurn = 16384;

// Counts what a mark's listeners receive.
struct MarkListener {
    void OnTimeUp() { ++timeUps; }
    void OnRingBroken(int32_t count) { rings += count; }
    int32_t timeUps = 0;
    int32_t rings = 0;
};

class AttackMarkTest : public UiWithManagerTest {
public:
    static std::vector<UIAttackMarkEffectRequest> s_Effects;

protected:
    void SetUp() override;
    void TearDown() override;

    // A mark with the time limit and size, projected at (x, y) and 10 units in front of the game
    // camera; listened to by m_Listener.
    AttackMarkUpdater* Mark(float timeLimit, float x = 500.0f, float y = 400.0f, int32_t shared = 0,
                            float size = 160.0f);
    // Places the mark and emits its position update.
    static void Move(AttackMarkUpdater* mark, float x, float y, float worldZ);
    void SetTuning(const char* key, double value);
    // Frames until the widget reaches the state (its number, or -1 past the limit).
    int32_t FramesUntilState(const UIAttackMarkBase* widget, int32_t state, int32_t limit = 1000);
    size_t CameraTargets() const;
    const RecordedSlot& Slot(int32_t slot) const { return m_Slots.Slot(slot); }

    std::vector<std::unique_ptr<AttackMarkUpdater>> m_Marks;
    MarkListener m_Listener;

private:
    std::unique_ptr<testsupport::LayerSession> m_Layer;
};

// Widgets whose protected steps the tests drive by hand.
class GuageProbe final : public UIAttackMark_Guage_Three {
public:
    using UIAttackMark_Guage_Three::UIAttackMark_Guage_Three;
    using UIAttackMarkBase::BeatCheck;
};

}  // namespace uitest
