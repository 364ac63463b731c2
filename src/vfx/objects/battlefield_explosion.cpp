/*
 * Keeps starting explosion effects in front of the game camera from a countdown object in the
 * scene. The generator picks a start point in camera space and hands it to a new effect, which
 * converts it to world space in its first Main and from then on moves by itself. Ranges and speed
 * are read from script values at each use, so a change shows at the next spawn or step. The free
 * functions manage a single generator through a file-level pointer that its destructor clears.
 */
#include "vfx/objects/battlefield_explosion.h"

#include "app/frame_timer.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "platform/d3d9/d3dx_math.h"
#include "scene/node/scene_node.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/math/ka_random.h"
#include "vfx/objects/scene_effect_helpers.h"

namespace {

BattleFieldExplosionObj* g_BattleFieldExplosion = nullptr;

constexpr float kBattleFieldDegrees = 3.14159265358979f / 180.0f;

// min + random [0, max - min), from the two globals.
float BattleFieldRandomBetween(const char* minName, const char* maxName) {
    const float low = GetScriptGlobalNumber(minName);
    return low + KaMathRandFloat(GetScriptGlobalNumber(maxName) - low);
}

// The range applies to the size of the angle and a coin flip picks the side. With 10 and 30 the
// result lies in [10, 30) or (-30, -10], so a positive minimum keeps a gap around the centre of
// the view.
float BattleFieldSignedAngle(const char* minName, const char* maxName) {
    const float angle = BattleFieldRandomBetween(minName, maxName);
    return KaMathRandInt(2) == 0 ? -angle : angle;
}

float BattleFieldDelay() {
    return BattleFieldRandomBetween("BATTLE_FIELD_EXPLOSION_BUILD_DELTA_MIN",
                                    "BATTLE_FIELD_EXPLOSION_BUILD_DELTA_MAX");
}

}  // namespace

// The first wait is drawn like the later ones, so construction itself spawns nothing.
BattleFieldExplosionObj::BattleFieldExplosionObj() : SceneObj(""), m_TimeToNext(BattleFieldDelay()) {}

BattleFieldExplosionObj::~BattleFieldExplosionObj() {
    if (g_BattleFieldExplosion == this) g_BattleFieldExplosion = nullptr;
}

void BattleFieldExplosionObj::Main() {
    // A paused generator keeps its remaining time and carries on from there.
    if (m_Paused != 0) return;
    m_TimeToNext -= FrameTimer_GetDeltaNOGS();
    if (m_TimeToNext > 0.0f) return;
    Spawn();
    // Overshoot is not carried over: with 0.5 left, a frame of 2 spawns one explosion and a full
    // new delay starts.
    m_TimeToNext = BattleFieldDelay();
}

void BattleFieldExplosionObj::Spawn() {
    const float h =
        BattleFieldSignedAngle("BATTLE_FIELD_EXPLOSION_H_ANGLE_MIN", "BATTLE_FIELD_EXPLOSION_H_ANGLE_MAX");
    const float v =
        BattleFieldSignedAngle("BATTLE_FIELD_EXPLOSION_V_ANGLE_MIN", "BATTLE_FIELD_EXPLOSION_V_ANGLE_MAX");
    const float d = BattleFieldRandomBetween("BATTLE_FIELD_EXPLOSION_DISTANCE_MIN",
                                             "BATTLE_FIELD_EXPLOSION_DISTANCE_MAX");
    D3DXMATRIX aboutX, aboutY, turn;
    // The camera looks along -z. The pitch about X comes first, then the turn about Y: with d =
    // 100, v = 90 and h = 0 the start is (0, 100, 0), while v = 0 and h = 90 give (-100, 0, 0).
    D3DXMatrixRotationX(&aboutX, v * kBattleFieldDegrees);
    D3DXMatrixRotationY(&aboutY, h * kBattleFieldDegrees);
    D3DXMatrixMultiply(&turn, &aboutX, &aboutY);
    const D3DXVECTOR3 ahead(0.0f, 0.0f, -d);
    D3DXVECTOR3 start;
    D3DXVec3TransformCoord(&start, &ahead, &turn);
    const KaVector startInCamera{start.x, start.y, start.z, 1.0f};

    SceneNode* node = SceneEffect_NewRootNode();
    if (node == nullptr) return;
    // Still the camera-space point; the effect's first Main places the node in world space.
    node->SetPosition(startInCamera);
    // The bank may be reloaded between stages, so the entries are looked up at each spawn.
    const int32_t entry = kBattleFieldExplosionFirstEffect + KaMathRandInt(kBattleFieldExplosionEffectCount);
    auto* explosion = new ExplosionEffect(DataMgr_GetCameraMotion(kCommonEffectBank, entry), startInCamera);
    explosion->Start();
    // The generator keeps no pointer to the explosion, so the effect has to remove itself after
    // playing out.
    explosion->m_AutoRemove = 1;
    explosion->m_TimeScale = kBattleFieldExplosionTimeScale;
    node->Attach(explosion);
    // The node now holds the effect, so the creation references can go.
    explosion->Release();
    node->Release();
}

ExplosionEffect::ExplosionEffect(const PlixEffectData* data, const KaVector& cameraSpaceStart)
    : PlixEffect(0, data), m_StartInCamera(cameraSpaceStart) {}

void ExplosionEffect::Main() {
    PlixEffect::Main();
    SceneNode* node = GetNode();
    // The camera is sampled just once, so its later movement does not bend the explosion's path.
    if (m_FirstFrame != 0) {
        m_FirstFrame = 0;
        // Without a game camera these values stand: the explosion stays at the world origin.
        m_Position = KaVector{0.0f, 0.0f, 0.0f, 1.0f};
        m_Velocity = KaVector{0.0f, 0.0f, 0.0f, 0.0f};
        if (KaCamera* camera = SceneEffect_GameCamera()) {
            D3DXMATRIX toWorld;
            // The inverse of the view matrix leads from camera space to world space.
            D3DXMatrixInverse(&toWorld, nullptr,
                              reinterpret_cast<const D3DXMATRIX*>(camera->GetViewMatrixPtr()));
            const D3DXVECTOR3 start(m_StartInCamera.x, m_StartInCamera.y, m_StartInCamera.z);
            const D3DXVECTOR3 ahead(0.0f, 0.0f, -1.0f);
            D3DXVECTOR3 at, along;
            D3DXVec3TransformCoord(&at, &start, &toWorld);
            // TransformNormal leaves out the camera's translation, which a direction must not
            // receive, while the point above needs it.
            D3DXVec3TransformNormal(&along, &ahead, &toWorld);
            m_Position = KaVector{at.x, at.y, at.z, 1.0f};
            m_Velocity = KaVector{along.x, along.y, along.z, 0.0f};
        }
    } else {
        // Movement starts with the second Main; a delta of 2 at speed 3 moves it 6 units.
        const float step = FrameTimer_GetDeltaGS() * GetTuningNumber("BATTLE_FIELD_SPEED");
        m_Position = m_Position.Add(m_Velocity.MulScalar(step));
    }
    SceneEffect_Place(node, m_Position);
}

BattleFieldExplosionObj* BattleFieldExplosion_Get() {
    return g_BattleFieldExplosion;
}

void BattleFieldExplosionCreate() {
    // A second call while a generator exists changes nothing.
    if (g_BattleFieldExplosion != nullptr || !SceneEffect_HasScene()) return;
    g_BattleFieldExplosion = new BattleFieldExplosionObj();
    SceneEffect_AttachToNewRootNode(g_BattleFieldExplosion);
}

void BattleFieldExplosionPause() {
    // Stops new spawns; explosions already started run on in their own Main.
    if (g_BattleFieldExplosion != nullptr) g_BattleFieldExplosion->SetPaused(1);
}

void BattleFieldExplosionContinue() {
    if (g_BattleFieldExplosion != nullptr) g_BattleFieldExplosion->SetPaused(0);
}

void BattleFieldExplosionDestroy() {
    SceneEffect_RemoveSingle(g_BattleFieldExplosion);
}
