/*
 * Shows what a gun gives off when it fires. A flash controller hangs under the gun's node, builds
 * its effects once when it first gets a node, and is then armed by Start; its Main counts the time
 * down and stops the effects when it runs out or when CanShow fails. The bullet and the smoke
 * emitter are instead sent off once and leave the scene when their age reaches their life. The
 * timers run on FrameTimer_GetDeltaNOGS, while the smoke's look is read from script globals as it
 * is emitted.
 */
#include "player/gun/player_gun_effects.h"

#include <algorithm>

#include "app/frame_timer.h"
#include "cabinet/gun/gun_mgr.h"
#include "game/data_mgr.h"
#include "game/game_mgr_entries.h"
#include "game/script_globals.h"
#include "player/player_mgr.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "vfx/objects/scene_effect_helpers.h"
#include "vfx/smoke/smoke_puff_calls.h"

KaMatrix PlayerGun_Translation(const KaVector& at) {
    KaMatrix m;
    KaMatrixIdentity(&m);
    m.m[12] = at.x;
    m.m[13] = at.y;
    m.m[14] = at.z;
    return m;
}

namespace {

void PlaceAt(SceneObj* object, const KaVector& at) {
    if (object != nullptr && object->GetNode() != nullptr) object->GetNode()->SetLocalMatrix(PlayerGun_Translation(at));
}

// A random value in [-v, v).
float Spread(float v) { return v > 0.0f ? KaMathRandFloat(2.0f * v) - v : 0.0f; }

float EffectKey(const char* key) { return GetScriptGlobalNumber(key); }

}  // namespace

PlixEffect* PlayerGun_NewEffect(SceneNode* parent, int32_t entry, const KaVector& at, const KaVector& scale) {
    if (parent == nullptr) return nullptr;
    auto* node = new SceneNode(parent, PlayerGun_Translation(at));
    auto* effect = new PlixEffect(0, DataMgr_GetCameraMotion(kPlayerGunEffectBank, entry));
    effect->SetDrawLayer(kPlayerGunLayer);
    effect->m_TimeScaler = SpeederNOGS::GetInstance();
    // The owners stop and start the same effect again and keep a pointer to it, so it must not
    // remove itself after one run.
    effect->m_AutoRemove = 0;
    effect->SetScale(scale);
    node->Attach(effect);
    // Only the node's creation reference is dropped; the effect's goes to the caller, who gives it
    // back through PlayerGun_DropEffect.
    node->Release();
    return effect;
}

void PlayerGun_DropEffect(PlixEffect*& effect) {
    if (effect == nullptr) return;
    effect->Stop();
    SceneEffect_Drop(effect);
}

bool PlayerGun_IsShowing(int32_t player) {
    return PlayerMgr_IsHoldMode() == 0 && PlayerMgr_IsQTEMode() == 0 && PlayerMgr_IsPlaying(player, 0) != 0 &&
           GmMgr_IsInStage();
}

PlayerGunEffectCtrl::PlayerGunEffectCtrl(int32_t player, float time, const KaVector& offset)
    : SceneObj(""), m_Player(player), m_Time(time), m_Offset(offset) {}

bool PlayerGunEffectCtrl::CanShow() const {
    const int32_t state = PlayerMgr_GetState(m_Player);
    return PlayerGun_IsShowing(m_Player) && state != 4 && state != 5;
}

PlayerGunEffectFlame::PlayerGunEffectFlame(int32_t player, float time, const KaVector& offset, int32_t entry,
                                           float scale)
    : PlayerGunEffectCtrl(player, time, offset), m_Entry(entry), m_Scale(scale) {}

PlayerGunEffectFlame::~PlayerGunEffectFlame() { PlayerGun_DropEffect(m_Effect); }

void PlayerGunEffectFlame::SetNode(SceneNode* node) {
    SceneObj::SetNode(node);
    if (node != nullptr && m_Effect == nullptr) {
        m_Effect = PlayerGun_NewEffect(node, m_Entry, KaVector{0, 0, 0, 1}, KaVector{m_Scale, m_Scale, m_Scale, 1});
    }
}

void PlayerGunEffectFlame::Start() {
    m_Running = 1;
    m_Timer = m_Time;
    if (m_Effect != nullptr) m_Effect->Start();
}

void PlayerGunEffectFlame::Main() {
    if (!CanShow()) {
        if (m_Effect != nullptr) m_Effect->Stop();
        m_Running = 0;
    } else if (m_Running != 0) {
        m_Timer -= FrameTimer_GetDeltaNOGS();
        // The test follows the subtraction and is strict: with a time of 2 and a delta of 1 the
        // timer goes 1, 0, -1 and the flame stops on the third frame.
        if (m_Timer < 0.0f) {
            if (m_Effect != nullptr) m_Effect->Stop();
            m_Running = 0;
        }
    }
    // The flame leans towards the aim so that it stays in front of the barrel.
    float u = 0.0f;
    float v = 0.0f;
    GunMgr_GetShotPositionNormalized(&u, &v, static_cast<uint8_t>(m_Player), 0);
    // The shift starts again from m_Offset each frame, so it cannot add up. With offset (0, 0.7,
    // 2.3), player 1 aiming at u 0.4, v 0.2 gets (0.4, 1.0, 2.3).
    KaVector at = m_Offset;
    if (m_Player == 1 && u < 0.5f) at.x += 0.4f;
    if (m_Player == 0 && u > 0.5f) at.x -= 0.4f;
    if (v < 0.3f) at.y += 0.3f;
    PlaceAt(this, at);
}

PlayerGunEffectFlameBlink::PlayerGunEffectFlameBlink(int32_t player, float time, const KaVector& offset,
                                                     const int32_t entries[2], float scale)
    : PlayerGunEffectCtrl(player, time, offset), m_Entries{entries[0], entries[1]}, m_Scale(scale) {}

PlayerGunEffectFlameBlink::~PlayerGunEffectFlameBlink() {
    for (PlixEffect*& effect : m_Effects) PlayerGun_DropEffect(effect);
}

void PlayerGunEffectFlameBlink::SetNode(SceneNode* node) {
    SceneObj::SetNode(node);
    if (node == nullptr || m_Effects[0] != nullptr) return;
    for (int32_t i = 0; i < 2; ++i) {
        m_Effects[i] =
            PlayerGun_NewEffect(node, m_Entries[i], KaVector{0, 0, 0, 1}, KaVector{m_Scale, m_Scale, m_Scale, 1});
    }
}

void PlayerGunEffectFlameBlink::Start() {
    m_Running = 1;
    m_Timer = m_Time;
}

void PlayerGunEffectFlameBlink::StopAll() {
    for (PlixEffect* effect : m_Effects) {
        if (effect != nullptr) effect->Stop();
    }
    m_Current = -1;
}

void PlayerGunEffectFlameBlink::Main() {
    // A burst that may not show keeps its running flag and timer, so it goes on with the remaining
    // time once CanShow holds again.
    if (!CanShow() || m_Running == 0) {
        StopAll();
    } else if (m_Timer >= 0.0f) {
        if (m_Current >= 0 && m_Effects[m_Current] != nullptr) m_Effects[m_Current]->Stop();
        // The old flame is stopped first, so at most one of the two burns. The first entry comes
        // up about three times in four.
        m_Current = KaMathRandFloat(1.0f) > 0.25f ? 0 : 1;
        if (m_Effects[m_Current] != nullptr) m_Effects[m_Current]->Start();
        // The timer is tested before it is lowered, so a time of 2 at a delta of 1 shows flames at
        // 2, 1 and 0: three frames.
        m_Timer -= FrameTimer_GetDeltaNOGS();
    } else {
        m_Running = 0;
        StopAll();
    }
    PlaceAt(this, m_Offset);
}

PlayerGunBullet::PlayerGunBullet(int32_t player, const PlixEffectData* data, const KaVector& start,
                                 const KaVector& aim, const int32_t rotation[3])
    : PlixEffect(0, data), m_Player(player), m_Start(start), m_Aim(aim), m_Rotation{rotation[0], rotation[1], rotation[2]} {
    SetDrawLayer(kPlayerGunLayer);
}

void PlayerGunBullet::Main() {
    // The same matrix is written every frame, so the node stays at the start point and does not
    // itself travel towards m_Aim.
    if (SceneNode* node = GetNode()) {
        KaMatrix local;
        KaMatrixIdentity(&local);
        KaMatrixRotateXYZAngSelf(&local, m_Rotation[0], m_Rotation[1], m_Rotation[2]);
        local.m[12] = m_Start.x;
        local.m[13] = m_Start.y;
        local.m[14] = m_Start.z;
        node->SetLocalMatrix(local);
    }
    m_Age += FrameTimer_GetDeltaNOGS();
    if (m_Age >= kLife) {
        Stop();
        RemoveFromScene();
    }
    PlixEffect::Main();
}

void PlayerGunBullet::Draw() {
    if (PlayerGun_IsShowing(m_Player)) PlixEffect::Draw();
}

PlayerGunBulletWaterEmitter::PlayerGunBulletWaterEmitter(float life, const KaVector& start, const KaVector& direction)
    : SceneObj(""), m_Life(life), m_Start(start), m_Direction(direction) {}

void PlayerGunBulletWaterEmitter::Main() {
    m_Age += FrameTimer_GetDeltaNOGS();
    const float step = EffectKey("PLAYER_GUN_SMOKE_EMITTER_STEP_TIME");
    const float speed = EffectKey("PLAYER_GUN_SMOKE_EMITTER_SPEED");
    // Without a positive step one puff a frame keeps the loop finite.
    const float advance = step > 0.0f ? step : std::max(m_Age - m_Emitted, 1.0f);
    // Each puff is placed by its own emission time, not by the frame, which keeps the spacing
    // even. With step 0.5, speed 2 and a unit direction, a first frame that brings the age to 1
    // makes puffs 0 and 1 units from the start.
    while (m_Emitted < std::min(m_Age, m_Life)) {
        SmokePuffRequest puff{};
        puff.position = KaVector{m_Start.x + m_Direction.x * speed * m_Emitted,
                                 m_Start.y + m_Direction.y * speed * m_Emitted,
                                 m_Start.z + m_Direction.z * speed * m_Emitted, 1.0f};
        puff.direction = m_Direction;
        puff.life = EffectKey("PLAYER_GUN_SMOKE_BASE_LIFE") + Spread(EffectKey("PLAYER_GUN_SMOKE_OFFSET_LIFE"));
        puff.width = EffectKey("PLAYER_GUN_SMOKE_BASE_WIDTH") + Spread(EffectKey("PLAYER_GUN_SMOKE_OFFSET_WIDTH"));
        puff.widthSpeed = EffectKey("PLAYER_GUN_SMOKE_WIDTH_SPEED");
        puff.widthMax = EffectKey("PLAYER_GUN_SMOKE_WIDTH_MAX");
        puff.rayOffsetX = Spread(EffectKey("PLAYER_GUN_SMOKE_RAY_OFFSET_X"));
        puff.rayOffsetY = Spread(EffectKey("PLAYER_GUN_SMOKE_RAY_OFFSET_Y"));
        puff.rayOffsetSpeed = EffectKey("PLAYER_GUN_SMOKE_RAY_OFFSET_SPEED");
        puff.alpha = EffectKey("PLAYER_GUN_SMOKE_BASE_ALPHA");
        SmokeMgr_AddSmokePuff(puff);
        m_Emitted += advance;
    }
    // Checked after the loop, so a long last frame still emits what was due: with life 3 and step
    // 0.5, an age going from 1.8 to 3.2 adds the puffs of 2.0 and 2.5.
    if (m_Age >= m_Life) RemoveFromScene();
}
