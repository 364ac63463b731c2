/*
 * Sets the stage for the attack-mark tests and makes the updaters they watch. SetUp adds cameras,
 * script tuning values, an effect log and a camera controller to the base fixture; TearDown
 * removes the widgets before the updaters they point at. Mark creates an updater wired to the
 * fixture's listener, Move shifts it and reports the change, and FramesUntilState runs frames
 * until a widget reaches a state.
 */
#include "ui/attackmark/attack_mark_fixture.h"

#include "framework/task/ml_task.h"
#include "game/script_globals.h"
#include "game/script_mgr.h"
#include "scene/camera/cam_ctrl_mgr.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/camera/cam_screen_table_services.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/screen/ka_screen.h"

namespace uitest {

// Static because the effect creator is a plain function that gets no fixture pointer. It therefore
// outlives a test, and SetUp empties it.
std::vector<UIAttackMarkEffectRequest> AttackMarkTest::s_Effects;

namespace {

void LogEffect(const UIAttackMarkEffectRequest& request) { AttackMarkTest::s_Effects.push_back(request); }

// The camera sits at the origin and looks down -Z; the screen offset of 960 x 540 is the centre of
// 1920 x 1080. A failed assertion leaves this helper only, not SetUp.
void SetUpCamera(int32_t slot) {
    KaCamera* camera = CameraTable_GetCamera(slot);
    KaScreen* screen = CameraTable_GetScreen(slot);
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(screen, nullptr);
    camera->SetPositionXYZ(0.0f, 0.0f, 0.0f);
    camera->SetTargetXYZ(0.0f, 0.0f, -1.0f);
    camera->SetFovy(kQuarterTurn);
    screen->SetRect(0.0f, 0.0f, 1920.0f, 1080.0f);
    screen->SetOffset(960.0f, 540.0f);
}

}  // namespace

void AttackMarkTest::SetUp() {
    UiWithManagerTest::SetUp();
    m_Layer = std::make_unique<testsupport::LayerSession>();
    ASSERT_TRUE(m_Layer->Started());
    CameraTable_Create();
    SetUpCamera(kAttackMarkGameCamera);
    SetUpCamera(62);
    ASSERT_TRUE(ScriptMgr_Init());
    const struct {
        const char* key;
        double value;
    } tuning[] = {
        {"ATTACK_MARK_SCALE", 1.0},          {"ATTACK_MARK_SCALE_MIN", 0.01},
        {"ATTACK_MARK_SCALE_MAX", 1000.0},   {"ATTACK_MARK_TIME_BAR_LAST_RED_TIME", 30.0},
        {"ATTACK_MARK_FADE_IN_FRAME", 14.0}, {"ATTACK_MARK_OFFSET_X", 10.0},
        {"ATTACK_MARK_OFFSET_Y", 20.0},      {"ATTACK_MARK_FADE_IN_RATE_X", 0.5},
        {"ATTACK_MARK_FADE_IN_RATE_Y", 0.5}, {"ATTACK_MARK_FADE_IN_SPEED_RATE", 2.0},
        {"ATTACK_MARK_INIT_COLOR_R", 0.0},   {"ATTACK_MARK_INIT_COLOR_G", 0.0},
        {"ATTACK_MARK_INIT_COLOR_B", 255.0}, {"ATTACK_MARK_INIT_COLOR_A", 255.0},
        {"ATTACK_MARK_TRANSPARENT", 0.8},    {"ATTACK_MARK_TIME_BAR_FLASH_TIME", 60.0},
    };
    // These are defaults: a test that needs another value calls SetTuning before it makes its
    // widget.
    for (const auto& entry : tuning) SetScriptGlobalNumber(entry.key, entry.value);
    s_Effects.clear();
    UIAttackMarkEffect_SetCreator(&LogEffect);
    CamCtrlMgr_Create(new MlTask(m_Tasks.get()));
    ASSERT_NE(g_CamCtrlMgr, nullptr);
}

void AttackMarkTest::TearDown() {
    DestroyManager();
    m_Marks.clear();
    UIAttackMarkEffect_SetCreator(nullptr);
    ScriptMgr_Release();
    UiWithManagerTest::TearDown();
    CameraTable_Destroy();
    m_Layer.reset();
}

AttackMarkUpdater* AttackMarkTest::Mark(float timeLimit, float x, float y, int32_t shared, float size) {
    // The updater takes size before shared, the reverse of this function's parameters. Each one
    // has its own allocation, so the returned pointers stay valid when the vector grows, until
    // TearDown clears it.
    m_Marks.push_back(std::make_unique<AttackMarkUpdater>(timeLimit, size, shared));
    AttackMarkUpdater* mark = m_Marks.back().get();
    mark->SetScreenPosition(x, y, 0.0f, 1.0f);
    mark->SetWorldPosition(0.0f, 0.0f, -10.0f);
    mark->GetTimeUpSignal().Connect(K::UTILITY::Delegate0<void>(&m_Listener, &MarkListener::OnTimeUp));
    mark->GetRingBrokenSignal().insert(AttackMarkUpdater::RingBrokenListener(&m_Listener, &MarkListener::OnRingBroken));
    return mark;
}

void AttackMarkTest::Move(AttackMarkUpdater* mark, float x, float y, float worldZ) {
    // Both positions are written before the notification, so that whoever it reaches finds the new
    // pair.
    mark->SetScreenPosition(x, y, 0.0f, 1.0f);
    mark->SetWorldPosition(0.0f, 0.0f, worldZ);
    mark->NotifyPositionUpdated();
}

void AttackMarkTest::SetTuning(const char* key, double value) { SetScriptGlobalNumber(key, value); }

// The widget's state is read between frames, so the widget must reach that state before a frame
// deletes it.
int32_t AttackMarkTest::FramesUntilState(const UIAttackMarkBase* widget, int32_t state, int32_t limit) {
    return FramesUntil([&] { return widget->GetState() == state; }, limit);
}

size_t AttackMarkTest::CameraTargets() const { return g_CamCtrlMgr->GetContext()->trace.targets.size(); }

}  // namespace uitest
