/*
 * Gives three effect variants their own per-frame behaviour. The fading one waits, then lowers the
 * alpha of its stored colour; the emitter runs a small state machine that outlives its emission
 * and even its node; the following one moves its node along a straight line. The fade counts real
 * time, the glide counts game-speed time, and the emitter's linger goes through the effect's own
 * scaler.
 */
#include "vfx/effect/plix_effect_variants.h"

#include "app/frame_timer.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "vfx/effect/plixomen_forester.h"

// --- PlixEffectWithFade ---

PlixEffectWithFade::PlixEffectWithFade(int32_t tag, const PlixEffectData* data, float totalTime, float delay)
    : PlixEffect(tag, data), m_Delay(delay), m_FadeTime(totalTime - delay) {}

void PlixEffectWithFade::SetColor(int32_t nodeSelector, uint32_t argb) {
    PlixEffect::SetColor(nodeSelector, argb);
    m_Color = argb;
}

void PlixEffectWithFade::Main() {
    // Delay and fade run in real time whatever the effect's own time scaler.
    if (m_Fading == 0) {
        // Tested before subtracting, so a delay of 0 begins to fade on the first call.
        if (m_Delay <= 0.0f) {
            m_Delay = 0.0f;
            m_Fading = 1;
        } else {
            m_Delay -= FrameTimer_GetDeltaNOGS();
        }
    }
    if (m_Fading != 0) {
        // With total 60 and delay 20 the fade lasts 40 frames; after 10 of them `left` is 0.75 and
        // alpha 191. A fade time of 0 or less gives alpha 0 at once.
        const float left = m_FadeTime > 0.0f ? 1.0f - m_FadeElapsed / m_FadeTime : 0.0f;
        const auto alpha = static_cast<uint32_t>(static_cast<int32_t>(left * 255.0f)) & 0xFFu;
        // Only the alpha byte changes, so the colour last given to SetColor keeps its red, green
        // and blue.
        m_Color = (m_Color & 0x00FFFFFFu) | (alpha << 24);
        PlixEffect::SetColor(-1, m_Color);
        m_FadeElapsed += FrameTimer_GetDeltaNOGS();
        // Capping the elapsed time holds `left` at 0; beyond it the alpha would go negative and
        // wrap in the mask.
        if (m_FadeElapsed > m_FadeTime) m_FadeElapsed = m_FadeTime;
    }
    MainUpdate();
}

// --- PlixEmitter ---

PlixEmitter::PlixEmitter(int32_t tag, const PlixEffectData* data, float lingerTime)
    : PlixEffect(tag, data), m_LingerTime(lingerTime) {}

void PlixEmitter::Start() {
    if (m_Forester == nullptr) return;
    // Play is called only from idle; a restart while stopping or lingering just switches making
    // and emission back on and refills the linger time.
    if (m_State == PLIX_EMITTER_IDLE) m_Forester->Play(-1);
    m_Forester->SetMakeEnable(-1, 1, -1);
    m_Forester->SetEmission(-1, 1, -1);
    m_State = PLIX_EMITTER_EMITTING;
    m_LingerRemaining = m_LingerTime;
}

void PlixEmitter::Stop() {
    if (m_Forester == nullptr) return;
    m_Forester->SetMakeEnable(-1, 0, -1);
    m_Forester->SetEmission(-1, 0, -1);
    m_State = PLIX_EMITTER_STOPPING;
}

bool PlixEmitter::IsFinished() {
    return PlixEffect::IsFinished();
}

// `alwaysRemove` is set for the lingering state, whose node was made only for the dying out.
void PlixEmitter::CountDownLinger(bool alwaysRemove) {
    m_LingerRemaining -= m_TimeScaler->Scale(m_TimeScale);
    if (m_LingerRemaining > 0.0f) return;
    // Idle is set before the removal, so a SetNode(nullptr) during it finds no state that would
    // start another linger.
    m_State = PLIX_EMITTER_IDLE;
    if (m_Forester != nullptr) m_Forester->Stop(-1);
    if (alwaysRemove || m_AutoRemove != 0) RemoveFromScene();
}

void PlixEmitter::Main() {
    switch (m_State) {
        case PLIX_EMITTER_EMITTING:
            UpdateLifeTimer();
            // The linger countdown begins with the next call, not in this one.
            if (IsFinished()) m_State = PLIX_EMITTER_STOPPING;
            break;
        case PLIX_EMITTER_STOPPING:
            CountDownLinger(false);
            break;
        case PLIX_EMITTER_LINGERING:
            CountDownLinger(true);
            break;
        default:
            break;
    }
}

void PlixEmitter::SetNode(SceneNode* node) {
    SceneNode* old = GetNode();
    KaMatrix lastPlace;
    KaMatrixIdentity(&lastPlace);
    // The place is copied before the base class lets go of the old node, which may not be usable
    // afterwards.
    if (node == nullptr && old != nullptr) lastPlace = old->GetWorldMatrix();
    PlixEffect::SetNode(node);
    if (node != nullptr || old == nullptr) return;
    if (m_State == PLIX_EMITTER_EMITTING) Stop();
    // An emitter already lingering stops here too, so losing its second node does not create a
    // third.
    if (m_State != PLIX_EMITTER_STOPPING || m_LingerTime <= 0.0f) return;
    SceneNode* root = SceneMgr_GetRootNode();
    if (root == nullptr) return;
    // Set before the attach, so the emitter is already in its new state when it receives the node.
    m_State = PLIX_EMITTER_LINGERING;
    auto* linger = new SceneNode(root, lastPlace);
    linger->Attach(this);
    linger->Release();
}

// --- PlixFollow ---

PlixFollow::PlixFollow(int32_t tag, const PlixEffectData* data) : PlixEffect(tag, data) {}

void PlixFollow::SetStartPosition(const KaVector& position) {
    m_Start[0] = position.x, m_Start[1] = position.y, m_Start[2] = position.z;
}

void PlixFollow::SetEndPosition(const KaVector& position) {
    m_End[0] = position.x, m_End[1] = position.y, m_End[2] = position.z;
}

void PlixFollow::SetFollowTime(float frames) {
    m_FollowTime = frames;
}

void PlixFollow::Main() {
    MainUpdate();
    // Time runs even without a node, so one attached late starts part of the way along.
    m_FollowElapsed += FrameTimer_GetDeltaGS();
    // A follow time of 0 or less puts the node at the end position immediately.
    float t = m_FollowTime > 0.0f ? m_FollowElapsed / m_FollowTime : 1.0f;
    if (t >= 1.0f) t = 1.0f;
    if (t <= 0.0f) t = 0.0f;
    SceneNode* node = GetNode();
    if (node == nullptr) return;
    // With start 0, end 10 and 15 of 60 frames elapsed, t is 0.25 and the coordinate 2.5.
    KaVector position{m_Start[0] * (1.0f - t) + m_End[0] * t, m_Start[1] * (1.0f - t) + m_End[1] * t,
                      m_Start[2] * (1.0f - t) + m_End[2] * t, 1.0f};
    node->SetPosition(position);
}
