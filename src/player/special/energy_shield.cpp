/*
 * Runs a shield in front of the camera that absorbs attacks until its time or its capacity runs
 * out. OnAttack only queues a reaction; StepReactions, called from Main, later takes the damage
 * off, creates the reaction's objects, animates them and erases the record at its end. Main first
 * moves the effect and the reactions to the stored camera pose, then steps the current state. An
 * ending state set in one frame leads to removal from the scene in the next. The free functions
 * reach the shield through one global pointer, which the constructor sets and the destructor
 * clears.
 */
#include "player/special/energy_shield.h"

#include <cmath>
#include <cstring>

#include "app/delegate.h"
#include "app/display_mode.h"
#include "app/frame_timer.h"
#include "cabinet/led/panel_mgr_services.h"
#include "enemy/rotation_helpers.h"
#include "game/achievement/achievement_system.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "player/player_mgr_services.h"
#include "player/weapon/weapon_camera.h"
#include "player/weapon/weapon_effect_player.h"
#include "player/weapon/weapon_matrix.h"
#include "render/compositor/water_wave_technique.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/camera/ka_camera.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "sound/sound_mgr.h"
#include "vfx/effect/plix_effect.h"
#include "vfx/timer_obj.h"

namespace {

EnergyShield* g_EnergyShield = nullptr;

constexpr int32_t kShieldEffect = 151;
constexpr KaVector kShieldEffectLocalPosition{0.1f, 0.1f, 0.1f, 1.0f};
constexpr int32_t kShieldRippleEffect = 152;
constexpr int32_t kShieldPieceBank = 140;
constexpr int32_t kShieldFirstPiece = 12;
constexpr int32_t kShieldStartSound = 0x70022;
constexpr int32_t kShieldStartVoice = 0x100001;
constexpr int32_t kShieldEndVoice = 0x100003;
constexpr int32_t kShieldHitSound = 0x7001B;
constexpr int32_t kShieldWarningSound = 0x70028;
constexpr float kShieldWarningFrames = 180.0f;
constexpr int32_t kShieldHitAchievement = 33;
constexpr int32_t kShieldLedPattern = 31;
constexpr int32_t kShieldLedPatternAfter = 8;
constexpr float kShieldLedFrames = 360.0f;
constexpr float kShieldDegreesToRadians = 3.14159265f / 180.0f;
constexpr float kShieldPi = 3.14159265f;
// Camera field-of-view units (1/65536 of a turn) to radians.
constexpr float kShieldAngleToRadians = 9.58738e-05f;

// Read again at each use, so script changes take effect at once, except for the duration, capacity
// and reaction time, which the constructor stores.
float ShieldKey(const char* name) { return GetScriptGlobalNumber(name); }

void ShieldPlayLedAfter() { PanelMgr_PlayLedPattern(kShieldLedPatternAfter); }

D3DXVECTOR3 ShieldVec3(const KaVector& v) { return D3DXVECTOR3(v.x, v.y, v.z); }

D3DXVECTOR3 ShieldNormalized(const D3DXVECTOR3& v) {
    const float length = WeaponLength3(v);
    // A zero vector comes back unchanged instead of being divided by 0; the negated test also
    // catches a NaN length.
    if (!(length > 0.0f)) return v;
    return D3DXVECTOR3(v.x / length, v.y / length, v.z / length);
}

D3DXVECTOR3 ShieldCross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    D3DXVECTOR3 out;
    D3DXVec3Cross(&out, &a, &b);
    return out;
}

float ShieldDot(const D3DXVECTOR3& a, const D3DXVECTOR3& b) { return D3DXVec3Dot(&a, &b); }

D3DXMATRIX ShieldInverse(const D3DXMATRIX& m) {
    D3DXMATRIX out;
    // A matrix without an inverse yields the identity, so callers always get a usable matrix.
    if (D3DXMatrixInverse(&out, nullptr, &m) == nullptr) D3DXMatrixIdentity(&out);
    return out;
}

D3DXMATRIX ShieldMultiply(const D3DXMATRIX& a, const D3DXMATRIX& b) {
    D3DXMATRIX out;
    D3DXMatrixMultiply(&out, &a, &b);
    return out;
}

// The caller owns a reference to the new node and releases it after attaching an object. Null when
// the scene has no root.
SceneNode* ShieldNewRootNode(const KaMatrix& matrix) {
    SceneNode* root = SceneMgr_GetRootNode();
    return root != nullptr ? new SceneNode(root, matrix) : nullptr;
}

// Takes the object out of the scene before giving up the reference, as the release may destroy it.
// The pointer is cleared, so a second call does nothing.
void ShieldDrop(SceneObj*& object) {
    if (object == nullptr) return;
    object->RemoveFromScene();
    object->Release();
    object = nullptr;
}

}  // namespace

EnergyShield* EnergyShield_Get() { return g_EnergyShield; }
bool EnergyShield_Exists() { return g_EnergyShield != nullptr; }

void EnergyShield_OnAttack(float damage, const float position[4], int32_t effectValue, float effectScale) {
    if (g_EnergyShield == nullptr) return;
    // Only the first two components of the position are used, as the screen point; the other two
    // slots carry the effect value and scale.
    const float screen[4] = {position[0], position[1], static_cast<float>(effectValue), effectScale};
    g_EnergyShield->OnAttack(damage, screen);
}

void EnergyShield_SetCamera(const KaVector* position, const KaVector* target, const KaVector* up,
                            const KaMatrix* view) {
    if (g_EnergyShield != nullptr && position != nullptr && target != nullptr && up != nullptr && view != nullptr)
        g_EnergyShield->SetCamera(*position, *target, *up, *view);
}

// Forgets the shield without deleting it, so the test still has to dispose of the object.
void EnergyShield_ResetForTest() { g_EnergyShield = nullptr; }

// The duration is given in seconds and kept in frames, 10 becoming 600, while the reaction time is
// used as it is against the summed frame deltas. m_InitialCapacity copies m_Capacity, so
// m_Capacity must be declared before it in the class.
EnergyShield::EnergyShield(int32_t /*launchArgument*/)
    : EntityObj(DataMgr_GetModel(0, 0), 0, ""),
      m_Duration(ShieldKey("ENERGY_SHIELD_TIME") * 60.0f),
      m_Capacity(ShieldKey("ENERGY_SHIELD_CAN_AFFORD_DAMAGE")),
      m_InitialCapacity(m_Capacity),
      m_ReactionTime(ShieldKey("ENERGY_SHIELD_REACT_TIME")) {
    g_EnergyShield = this;
    KaMatrixIdentity(&m_View);
    if (KaCamera* camera = WeaponCamera_Get()) {
        camera->GetPosition(&m_Eye);
        camera->GetTarget(&m_Target);
        camera->GetUpVector(&m_Up);
        camera->GetViewMatrix(&m_View);
    }
    SoundMgr_PlaySE(kShieldStartSound, 1.0f);
    SoundMgr_PlayVoice(kShieldStartVoice, 0.7f);
    PanelMgr_PlayLedPattern(kShieldLedPattern);
    TimerObj* timer = nullptr;
    // The callback is a free function that holds no shield, so the timer may fire after the shield
    // is gone.
    CreateTimerObj(&timer, K::UTILITY::Delegate0<void>(ShieldPlayLedAfter), kShieldLedFrames, 1.0f,
                   SpeederNOGS::GetInstance());
    if (timer != nullptr) timer->Release();
}

EnergyShield::~EnergyShield() {
    if (g_EnergyShield == this) g_EnergyShield = nullptr;
    // ShieldDrop takes a reference to a SceneObj pointer, which m_Effect's own type cannot bind
    // to; hence the copy and the separate clearing.
    SceneObj* effect = m_Effect;
    ShieldDrop(effect);
    m_Effect = nullptr;
    for (Reaction& reaction : m_Reactions) ReleaseReaction(reaction);
}

// Main places everything from this stored pose and never reads the camera's position itself, so
// the pose must be passed in whenever the camera moves.
void EnergyShield::SetCamera(const KaVector& eye, const KaVector& target, const KaVector& up, const KaMatrix& view) {
    m_Eye = eye;
    m_Target = target;
    m_Up = up;
    m_View = view;
}

// The damage is not taken off here but when StepReactions first meets the record. The random roll
// is drawn once, so the pieces keep their angle for the whole reaction.
void EnergyShield::OnAttack(float damage, const float screen[4]) {
    m_State = kReacting;
    RaiseAchievementEvent(kShieldHitAchievement, 0);
    SoundMgr_PlaySE(kShieldHitSound, 1.5f);
    Reaction reaction;
    reaction.damage = damage;
    reaction.roll = KaMathRandFloat(360.0f);
    std::memcpy(reaction.screen, screen, sizeof(reaction.screen));
    m_Reactions.push_back(reaction);
}

KaVector EnergyShield::Forward() const {
    const D3DXVECTOR3 f = ShieldNormalized(ShieldVec3(m_Target) - ShieldVec3(m_Eye));
    return KaVector{f.x, f.y, f.z, 0.0f};
}

void EnergyShield::Main() {
    PlaceEffect();
    for (Reaction& reaction : m_Reactions) {
        // A reaction has no objects until its damage has been counted, and none at all if that hit
        // broke the shield. Incomplete sets are skipped as well.
        if (reaction.ripple == nullptr || reaction.pieces[0] == nullptr || reaction.pieces[1] == nullptr ||
            reaction.pieces[2] == nullptr)
            continue;
        KaMatrix pieces, ripple;
        // Worked out anew each frame from the stored screen point, so the reaction stays at its
        // place on the screen while the camera moves.
        ReactionMatrices(reaction, &pieces, &ripple);
        for (EntityObj* piece : reaction.pieces)
            if (SceneNode* node = piece->GetNode()) node->SetLocalMatrix(pieces);
        if (SceneNode* node = reaction.ripple->GetNode()) node->SetLocalMatrix(ripple);
    }

    switch (m_State) {
    case kStanding:
        // Made on the first standing frame; if there was no root node then, the next frame tries
        // again.
        if (m_Effect == nullptr) MakeEffect();
        m_Elapsed += FrameTimer_GetDeltaNOGS();
        if (m_Elapsed >= m_Duration) m_State = kTimeOver;
        break;
    case kReacting: StepReactions(); break;
    default:
        // RemoveFromScene must run once only, though Main may be called again in an ending state.
        if (!m_Removed) {
            m_Removed = true;
            RemoveFromScene();
        }
        break;
    }

    // Plays once, when fewer than 180 frames are left: with a duration of 600, after frame 420. A
    // shorter duration than 180 gives the warning in the first frame.
    if (m_Duration - m_Elapsed < kShieldWarningFrames && !m_WarningPlayed) {
        SoundMgr_PlaySE(kShieldWarningSound, 0.75f);
        m_WarningPlayed = true;
    }
}

void EnergyShield::PlaceEffect() {
    if (m_Effect == nullptr || m_Effect->GetNode() == nullptr) return;
    D3DXMATRIX lift;
    D3DXMatrixTranslation(&lift, 0.0f, ShieldKey("ENERGY_SHIELD_Y_OFFSET"), 0.0f);
    // The inverse of the view matrix is the camera's place in the world. The lift is multiplied on
    // the right, so it moves the effect along the world's Y axis and not along the camera's own
    // up.
    m_Effect->GetNode()->SetLocalMatrix(WeaponToKa(ShieldMultiply(ShieldInverse(WeaponToD3DX(m_View)), lift)));
}

void EnergyShield::MakeEffect() {
    KaMatrix at;
    KaMatrixIdentity(&at);
    // Only the eye's position is set here; the camera's rotation follows when PlaceEffect runs in
    // the next frame.
    at.m[12] = m_Eye.x;
    at.m[13] = m_Eye.y + ShieldKey("ENERGY_SHIELD_Y_OFFSET");
    at.m[14] = m_Eye.z;
    SceneNode* node = ShieldNewRootNode(at);
    if (node == nullptr) return;
    m_Effect = new PlixEffect(0, WeaponEffectData(kShieldEffect));
    m_Effect->Start();
    m_Effect->SetLocalPosition(kShieldEffectLocalPosition);
    node->Attach(m_Effect);
    node->Release();
}

void EnergyShield::StepReactions() {
    const float delta = FrameTimer_GetDeltaNOGS();
    // Records that end are erased in place; the index then names the next one.
    for (size_t i = 0; i < m_Reactions.size();) {
        Reaction& reaction = m_Reactions[i];
        // Each record pays its damage once, before its time has advanced. Reaching exactly 0
        // breaks the shield: with a capacity of 100, a hit of 60 leaves 40 and shows a reaction,
        // and a further hit of 40 breaks it without one.
        if (reaction.time <= 0.0f && !reaction.counted) {
            reaction.counted = true;
            m_Capacity -= reaction.damage;
            reaction.damage = 0.0f;
            if (m_Capacity > 0.0f) {
                CreateReactionObjects(reaction);
            } else if (m_State != kBroken) {
                m_State = kBroken;
                SoundMgr_PlayVoice(kShieldEndVoice, 0.7f);
            }
        }
        FadeAndPulse(reaction);
        reaction.time += delta;
        if (reaction.time > m_ReactionTime) {
            // The objects must be released before the erase, which discards the only pointers to
            // them. The reference into the vector is not used after it.
            ReleaseReaction(reaction);
            m_Reactions.erase(m_Reactions.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
    // A broken shield is removed next frame whatever is left of its reactions.
    if (m_State == kBroken) return;
    // The shield's time runs on during reactions, but it ends only when the last of them is over.
    // Until then the state stays at reacting, even past the duration.
    if (m_Reactions.empty()) m_State = kStanding;
    m_Elapsed += delta;
    if (m_Elapsed >= m_Duration && m_Reactions.empty()) {
        m_State = kTimeOver;
        SoundMgr_PlayVoice(kShieldEndVoice, 0.7f);
    }
}

// Turns a display pixel into a point on the plane that faces the camera at the configured distance
// from the eye, and hands out the ray's direction if asked.
KaVector EnergyShield::ReactionPoint(float x, float y, KaVector* ray) const {
    uint32_t width = 0, height = 0;
    App_GetDisplayModeSize(&width, &height);
    const float w = width > 0 ? static_cast<float>(width) : 1.0f;
    const float h = height > 0 ? static_cast<float>(height) : 1.0f;
    // Maps pixels to the range -1 to 1 and flips y, which runs downwards on the display: on 1280 x
    // 720, the pixel (960, 180) gives (0.5, 0.5). The depth of 1 picks the far plane, so the point
    // lies well away from the eye.
    const D3DXVECTOR4 ndc((x / w - 0.5f) * 2.0f, ((h - y) / h - 0.5f) * 2.0f, 1.0f, 1.0f);

    D3DXMATRIX projection;
    D3DXMatrixIdentity(&projection);
    if (KaCamera* camera = WeaponCamera_Get()) {
        D3DXMatrixPerspectiveFovRH(&projection, static_cast<float>(camera->GetFovy()) * kShieldAngleToRadians,
                                   camera->GetAspect(), camera->GetNear(), camera->GetFar());
    }
    // With row vectors the left matrix acts first: the projection is undone, then the view, which
    // leads to world space.
    const D3DXMATRIX unproject = ShieldMultiply(ShieldInverse(projection), ShieldInverse(WeaponToD3DX(m_View)));
    const D3DXVECTOR4 q = WeaponTransform4(ndc, unproject);

    const D3DXVECTOR3 eye = ShieldVec3(m_Eye);
    const KaVector forward = Forward();
    const D3DXVECTOR3 f(forward.x, forward.y, forward.z);
    D3DXVECTOR3 v = f;
    // The division by w completes the unprojection. With w near 0 the ray stays the camera's
    // forward direction.
    if (std::fabs(q.w) > 1e-12f) v = ShieldNormalized(D3DXVECTOR3(q.x / q.w, q.y / q.w, q.z / q.w) - eye);
    const D3DXVECTOR3 plane = eye + f * ShieldKey("ENERGY_SHIELD_REACT_TO_TARGET_OFFSET");
    D3DXVECTOR3 c = plane;
    const float along = ShieldDot(v, f);
    // The distance along the ray is the plane's distance divided by the cosine between ray and
    // forward: 10 at a cosine of 0.8 gives 12.5. A ray almost parallel to the plane, or pointing
    // backwards, would give a huge or negative distance, so the plane's centre is kept instead.
    if (along > 0.001f) c = eye + v * (ShieldDot(plane - eye, f) / along);
    if (ray != nullptr) *ray = KaVector{v.x, v.y, v.z, 0.0f};
    return KaVector{c.x, c.y, c.z, 1.0f};
}

void EnergyShield::ReactionMatrices(const Reaction& reaction, KaMatrix* pieces, KaMatrix* ripple) const {
    KaVector ray{};
    const KaVector c = ReactionPoint(reaction.screen[0], reaction.screen[1], &ray);
    const D3DXVECTOR3 up = ShieldVec3(m_Up);
    // The camera's up vector tilts the facing direction. The two cross products then build a
    // right-angled basis around it, with up2 replacing the original up, which need not be
    // perpendicular to the tilted direction.
    const D3DXVECTOR3 a = ShieldNormalized(ShieldVec3(ray) + up * ShieldKey("ENERGY_SHIELD_REACT_OFFSET_Y"));
    const D3DXVECTOR3 side = ShieldNormalized(ShieldCross(up, a));
    const D3DXVECTOR3 up2 = ShieldNormalized(ShieldCross(a, side));
    D3DXMATRIX basis;
    D3DXMatrixIdentity(&basis);
    // The rows hold the local X, Y and Z axes, as row vectors require.
    basis._11 = side.x, basis._12 = side.y, basis._13 = side.z;
    basis._21 = up2.x, basis._22 = up2.y, basis._23 = up2.z;
    basis._31 = a.x, basis._32 = a.y, basis._33 = a.z;
    D3DXMATRIX at;
    D3DXMatrixTranslation(&at, c.x, c.y, c.z);
    D3DXMATRIX rx, ry, rz;
    D3DXMatrixRotationX(&rx, 0.0f);
    D3DXMatrixRotationY(&ry, kShieldPi);
    // The half turn about Y and the roll go to the left of the basis, so they spin the pieces
    // about their own origin before they are placed. The ripple gets the same place without
    // either.
    D3DXMatrixRotationZ(&rz, reaction.roll * kShieldDegreesToRadians);
    const D3DXMATRIX placed = ShieldMultiply(basis, at);
    *pieces = WeaponToKa(ShieldMultiply(ShieldMultiply(ShieldMultiply(rx, ry), rz), placed));
    *ripple = WeaponToKa(placed);
}

void EnergyShield::CreateReactionObjects(Reaction& reaction) {
    KaMatrix pieces, ripple;
    ReactionMatrices(reaction, &pieces, &ripple);
    // The rotations come before the translation, so these elements are still the reaction point.
    const float c[3] = {pieces.m[12], pieces.m[13], pieces.m[14]};
    WaterWave_Add(c[0], c[1], c[2], 0.5f, 0.02f, 0.004f, 3.0f, 0.05f);

    const float scale = ShieldKey("ENERGY_SHIELD_REACT_SCALE");
    for (int32_t i = 0; i < 3; ++i) {
        SceneNode* node = ShieldNewRootNode(pieces);
        if (node == nullptr) break;
        auto* piece = new EntityObj(DataMgr_GetModel(kShieldPieceBank, kShieldFirstPiece + i), 0, "");
        piece->SetScale(scale, scale, scale);
        // Starts invisible; StepReactions calls FadeAndPulse right after this method, which begins
        // the fade-in.
        piece->SetAlpha(0.0f);
        piece->SetChannel15Highlight(1);
        piece->SetHighlightColor(1.0f, 5.0f, 10.0f, 1.0f);
        piece->SetDrawInChannel0(1);
        piece->SetDrawInChannel1(1);
        node->Attach(piece);
        node->Release();
        reaction.pieces[i] = piece;
    }
    if (SceneNode* node = ShieldNewRootNode(ripple)) {
        reaction.ripple = new PlixEffect(0, WeaponEffectData(kShieldRippleEffect));
        reaction.ripple->Start();
        node->Attach(reaction.ripple);
        node->Release();
    }
}

void EnergyShield::FadeAndPulse(Reaction& reaction) const {
    const float total = m_ReactionTime, t = reaction.time;
    // The ratios are cumulative shares of the reaction time and must rise for each stage to have a
    // length. With 60 frames and 0.2, 0.4 and 0.6, the pieces fade in one after another over
    // frames 0-12, 12-24 and 24-36, and all fade out together until 60. A piece whose stage is
    // over keeps its last alpha until the common fade.
    const float r1 = ShieldKey("ENERGY_SHIELD_REACT_STEP_ONE_RATIO");
    const float r2 = ShieldKey("ENERGY_SHIELD_REACT_STEP_TWO_RATIO");
    const float r3 = ShieldKey("ENERGY_SHIELD_REACT_STEP_THREE_RATIO");
    const auto alpha = [&reaction](int32_t i, float value) {
        if (reaction.pieces[i] != nullptr) reaction.pieces[i]->SetAlpha(value);
    };
    if (t < total * r1) {
        alpha(0, EaseSine(0.0f, 1.0f, total * r1, t));
    } else if (t < total * r2) {
        alpha(1, EaseSine(0.0f, 0.4f, (r2 - r1) * total, t - total * r1));
    } else if (t < total * r3) {
        alpha(2, EaseSine(0.0f, 0.2f, (r3 - r2) * total, t - total * r2));
    } else {
        const float fade = EaseSine(0.4f, 0.0f, (1.0f - r3) * total, t - total * r3);
        for (int32_t i = 0; i < 3; ++i) alpha(i, fade);
    }

    // A cycle time of 0 or less has no pulses.
    const float cycle = ShieldKey("ENERGY_SHIELD_REACT_SHAKE_CYCLE_TIME");
    if (!(cycle > 0.0f)) return;
    // Counts the finished cycles: at t = 23 with a cycle of 10, two are done and p is 3. Once the
    // maximum is reached, the scale is left as it is.
    const float done = std::floor(t / cycle);
    if (!(done < ShieldKey("ENERGY_SHIELD_REACT_SHAKE_MAX_CYCLE_NUM"))) return;
    const float p = t - done * cycle;
    // Each finished cycle lowers the peak: from 1.5 with a step of 0.1, the third cycle peaks at
    // 1.3.
    const float peak = ShieldKey("ENERGY_SHIELD_REACT_SHAKE_SCALE_MAX") - done * ShieldKey("ENERGY_SHIELD_REACT_SHAKE_SCALE_DESCRESS");
    const float s1 = ShieldKey("ENERGY_SHIELD_REACT_SHAKE_SCALE_STEP_ONE_RATIO");
    const float s2 = ShieldKey("ENERGY_SHIELD_REACT_SHAKE_SCALE_STEP_TWO_RATIO");
    float s = 1.0f;
    // The scale rises to the peak, falls back to 1 and rests there for the remainder of the cycle.
    // These two ratios are cumulative shares of the cycle as well.
    if (p < s1 * cycle) {
        s = EaseSine(1.0f, peak, s1 * cycle, p);
    } else if (p < s2 * cycle) {
        s = EaseSine(peak, 1.0f, (s2 - s1) * cycle, p - s1 * cycle);
    }
    const float scale = ShieldKey("ENERGY_SHIELD_REACT_SCALE") * s;
    for (EntityObj* piece : reaction.pieces)
        if (piece != nullptr) piece->SetScale(scale, scale, scale);
}

// Works on records with some or no objects and leaves every pointer null, so it may be called
// again on the same record.
void EnergyShield::ReleaseReaction(Reaction& reaction) {
    for (EntityObj*& piece : reaction.pieces) {
        SceneObj* object = piece;
        ShieldDrop(object);
        piece = nullptr;
    }
    SceneObj* ripple = reaction.ripple;
    ShieldDrop(ripple);
    reaction.ripple = nullptr;
}
