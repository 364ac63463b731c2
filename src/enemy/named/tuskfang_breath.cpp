// The Tuskfang's breath: two puffs at the nostrils of the head and smoke at random points of the
// body, each a one-shot effect left in the world where it was made.
#include <cstdint>
#include <cstring>
#include <numbers>
#include <vector>

#include "enemy/named/tuskfang_form.h"
#include "enemy/troop/geometry_helpers.h"
#include "game/data_mgr.h"
#include "game/script_globals.h"
#include "platform/d3d9/d3dx_math.h"
#include "scene/mgr/scene_mgr_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_random.h"
#include "vfx/effect/effect_unit_pool.h"
#include "vfx/effect/plix_effect.h"

namespace {

constexpr int32_t kTuskfangBreathEffect = 51;
constexpr int32_t kNostrilHeadPart = 2;
constexpr int32_t kSmokeSpinePart = 1;
// Radians per degree; the smoke points are written in degrees, the nostrils already in radians.
constexpr float kSmokeDegrees = 0.017453292f;
constexpr int32_t kTuskfangSmokePointCount = 3;

// `angles` are yaw, pitch and roll, not x, y and z. The two nostrils share a yaw of about 305
// degrees, while pitches of 30 and 150 degrees and opposite z positions mirror them.
struct TuskfangNostril {
    float angles[3];
    float position[3];
};
const TuskfangNostril kTuskfangNostrils[2] = {
    {{5.323254f, 0.5235988f, 0.0f}, {3.55f, 5.55f, 0.8f}},
    {{5.323254f, 2.6179938f, 0.0f}, {3.55f, 5.55f, -0.8f}},
};

struct TuskfangSmokePoint {
    float position[3];
    float angles[3];  // degrees
};
const TuskfangSmokePoint kTuskfangSmokePoints[kTuskfangSmokePointCount] = {
    {{5.75f, 3.35f, -1.45f}, {-18.0f, 48.0f, -9.0f}},
    {{6.55f, 3.35f, 0.7f}, {36.0f, -9.0f, -9.0f}},
    {{4.35f, 2.6f, 1.5f}, {63.0f, 15.0f, -6.0f}},
};

// Rotation Rz x Rx x Ry of the angles (radians), then the move to the point.
KaMatrix TuskfangTurnedAt(const float angles[3], const float position[3]) {
    KaMatrix identity;
    KaMatrixIdentity(&identity);
    D3DXMATRIX turned(identity.m);
    MatrixSetRotationYawPitchRoll(&turned, angles[0], angles[1], angles[2]);
    KaMatrix out;
    // Copies the whole matrix, so both types must share one layout, and the translation has to be
    // set after it.
    std::memcpy(out.m, &turned, sizeof(out.m));
    const KaVector at{position[0], position[1], position[2], 1.0f};
    KaMatrixSetTranslation(&out, &at);
    return out;
}

// The number of smoke puffs: MIN plus a draw below MAX - MIN, kept to the three points.
int32_t TuskfangSmokeCount() {
    const int64_t least = GetTuningInt("TUSKFNAG_BODY_EFFECT_MIN_NUM");
    const int64_t bound = GetTuningInt("TUSKFANG_BODY_EFFECT_MAX_NUM");
    const int64_t range = bound - least;
    // With MIN 1 and MAX 3 the draw is 0 or 1, giving 1 or 2 puffs; MAX itself is not reached.
    // When MAX is not above MIN, nothing is drawn and MIN stands. The 64-bit values keep the
    // subtraction from overflowing.
    int64_t count = least;
    if (range > 0) count += KaMathRandInt(static_cast<int32_t>(range > INT32_MAX ? INT32_MAX : range));
    if (count < 0) count = 0;
    if (count > kTuskfangSmokePointCount) count = kTuskfangSmokePointCount;
    return static_cast<int32_t>(count);
}

}  // namespace

// Both lookups are tested before anything is allocated, so a missing root or effect makes no puff
// and leaves nothing to undo.
void EnemyForm_TUSKFANG::SpawnBreath(const KaMatrix& world) {
    SceneNode* root = SceneMgr_GetRootNode();
    const PlixEffectData* data = DataMgr_GetCameraMotion(kCommonEffectBank, kTuskfangBreathEffect);
    if (root == nullptr || data == nullptr) return;
    auto* node = new SceneNode(root, world);
    auto* effect = new PlixEffect(0, data);
    effect->m_AutoRemove = 1;
    effect->Start();
    node->Attach(effect);
    // The local references are dropped once the effect hangs on the node and the node on the root;
    // from then on the scene keeps them alive.
    effect->Release();
    node->Release();
}

void EnemyForm_TUSKFANG::CreateNoseEffect() {
    const KaMatrix world = FormNodeWorld();
    KaMatrix head;
    GetBodyPartWorldMatrix(kNostrilHeadPart, &head);
    for (const TuskfangNostril& nostril : kTuskfangNostrils) {
        const KaMatrix local = TuskfangTurnedAt(nostril.angles, nostril.position);
        KaMatrix onHead, placed;
        // Order matters: the nostril's placement is taken into the head part's space, then through
        // the form node's world matrix.
        KaMatrixMultiplyAffine(&onHead, &local, &head);
        KaMatrixMultiplyAffine(&placed, &onHead, &world);
        SpawnBreath(placed);
    }
}

void EnemyForm_TUSKFANG::CreateRandomBodySmokeEffect() {
    const int32_t count = TuskfangSmokeCount();
    // Indices into the smoke points; they must match the table's length.
    std::vector<int32_t> candidates = {0, 1, 2};
    const KaMatrix world = FormNodeWorld();
    KaMatrix spine;
    GetBodyPartWorldMatrix(kSmokeSpinePart, &spine);
    KaMatrix identity, upright;
    KaMatrixIdentity(&identity);
    // A quarter turn back about x, applied before each point's own rotation.
    KaMatrixRotateX(&upright, &identity, -std::numbers::pi_v<float> / 2.0f);
    for (int32_t i = 0; i < count && !candidates.empty(); ++i) {
        const int32_t pick = KaMathRandInt(static_cast<int32_t>(candidates.size()));
        const TuskfangSmokePoint& point = kTuskfangSmokePoints[candidates[static_cast<size_t>(pick)]];
        // Removing the pick prevents two puffs at one point. Picking index 1 of {0, 1, 2} leaves
        // {0, 2}, where index 1 then means point 2. `point` refers to the constant table, so the
        // erase does not disturb it.
        candidates.erase(candidates.begin() + pick);
        const float angles[3] = {point.angles[0] * kSmokeDegrees, point.angles[1] * kSmokeDegrees, point.angles[2] * kSmokeDegrees};
        const KaMatrix local = TuskfangTurnedAt(angles, point.position);
        KaMatrix turned, onSpine, placed;
        KaMatrixMultiplyAffine(&turned, &upright, &local);
        KaMatrixMultiplyAffine(&onSpine, &turned, &spine);
        KaMatrixMultiplyAffine(&placed, &onSpine, &world);
        SpawnBreath(placed);
    }
}
