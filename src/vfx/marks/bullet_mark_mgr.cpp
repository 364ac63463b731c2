/*
 * Turns a shot's contact into a decal. The surface attribute picks a mark type, four rays from the
 * camera test the place, and a model, lent from the pool or newly made, is hung on a node under
 * the hit object's node. The manager fills its pool once, in the constructor, and keeps the marks
 * in a queue, oldest first, trimmed before a new one joins. Marks may show pooled objects, so they
 * have to go before the pool does.
 */
#include "vfx/marks/bullet_mark_mgr.h"

#include <cmath>

#include "framework/base/vo_debug.h"
#include "game/data_mgr.h"
#include "game/game_math.h"
#include "game/game_mgr_services.h"
#include "game/script_globals.h"
#include "objects/common/object_math.h"
#include "objects/object_helpers.h"
#include "physics/contact_filter.h"
#include "physics/physics_queries.h"
#include "physics/rigid_body.h"
#include "render/background/background_collision.h"
#include "scene/camera/cam_ctrl_services.h"
#include "scene/node/scene_node.h"
#include "scenegfx/math/ka_random.h"
#include "scenegfx/model/ka_object3d.h"
#include "script/check/check_stage_script_mgr.h"

BulletMarkMgr* g_BulletMarkMgr = nullptr;

namespace {

const D3DXVECTOR3 kAxisY(0.0f, 1.0f, 0.0f);
const D3DXVECTOR3 kAxisZ(0.0f, 0.0f, 1.0f);

// The mark type is the index. Types 11 to 13 repeat a single model, so the random choice among
// four variants changes nothing for them.
const BulletMarkTypeInfo kMarkTypes[kBulletMarkTypeCount] = {
    {{4, 5, 6, 7}, kAxisZ},     {{8, 9, 10, 11}, kAxisZ},   {{12, 13, 14, 15}, kAxisZ},
    {{16, 17, 18, 19}, kAxisZ}, {{4, 5, 6, 7}, kAxisZ},     {{20, 21, 22, 23}, kAxisZ},
    {{0, 1, 2, 3}, kAxisZ},     {{24, 25, 26, 27}, kAxisZ}, {{24, 25, 26, 27}, kAxisZ},
    {{24, 25, 26, 27}, kAxisZ}, {{4, 5, 6, 7}, kAxisZ},     {{30, 30, 30, 30}, kAxisY},
    {{31, 31, 31, 31}, kAxisY}, {{28, 28, 28, 28}, kAxisZ},
};

// The pools in the order they are filled; model 29 has none.
constexpr int32_t kPooledModels[] = {4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                                     20, 21, 22, 23, 0,  1,  2,  3,  24, 25, 26, 27, 30, 31, 28};

constexpr float kCheckOffset = 0.12f;
constexpr float kCheckReach = 0.36f;
constexpr uint32_t kCheckGroups = 0x00808000u;

// Maps the script id of a background object to a mark type. An id of -1, used for a body with no
// such owner, reaches the default and leaves no mark.
int32_t BackgroundIdRule(int32_t id) {
    switch (id) {
        case 1:
        case 5:
        case 6: return 7;
        case 4:
        case 8: return 1;
        case 7: return 3;
        case 13: return 6;
        default: return -1;
    }
}

// The categories are tested in a fixed order, so an attribute with several category bits follows
// the first that matches: ground, then polygon, then background. A material without a case keeps
// type -1 and leaves no mark, even where the scale has already been set. Ground with material 80
// gives type 3 at scale 2.
BulletMarkChoice ChooseForCannon(uint32_t attribute, uint32_t material, int32_t backgroundId) {
    BulletMarkChoice c;
    if ((attribute & COLLISION_CATEGORY_STAGE_GROUND) != 0) {
        switch (material) {
            case 0: c.type = 11; c.scale = 0.8f; break;
            case 32: c.type = 12; c.scale = 0.8f; break;
            case 48: c.type = 13; c.pushOff = 0.05f; break;
            case 80: c.type = 3; c.scale = 2.0f; break;
            default: break;
        }
    } else if ((attribute & COLLISION_CATEGORY_STAGE_POLYGON) != 0) {
        c.scale = 2.0f;
        if (material == 0 || material == 48) c.type = 5;
        if (material == 16) c.type = 7;
    } else if ((attribute & kBulletMarkBackgroundFlag) != 0) {
        c.scale = 2.0f;
        c.type = BackgroundIdRule(backgroundId);
    }
    return c;
}

// Uses the same category order as the cannon rule but sets only the type, so scale and push-off
// keep their defaults of 1 and 0.
BulletMarkChoice ChooseForShot(uint32_t attribute, uint32_t material, int32_t backgroundId, int32_t stage,
                               int32_t scene) {
    BulletMarkChoice c;
    if ((attribute & COLLISION_CATEGORY_STAGE_GROUND) != 0) {
        switch (material) {
            case 0:
                // Ground of material 0 stays unmarked in scenes 0 to 2 of stage 2; everywhere else
                // it gets type 0.
                if (!(stage == 2 && scene >= 0 && scene <= 2)) c.type = 0;
                break;
            case 16: c.type = 1; break;
            case 32: c.type = 2; break;
            case 80: c.type = 3; break;
            case 144: c.type = 4; break;
            default: break;
        }
    } else if ((attribute & COLLISION_CATEGORY_STAGE_POLYGON) != 0) {
        switch (material) {
            case 0: c.type = 5; break;
            case 16: c.type = 7; break;
            case 48: c.type = 6; break;
            case 64: c.type = 8; break;
            case 80: c.type = 9; break;
            case 96: c.type = 10; break;
            default: break;
        }
    } else if ((attribute & kBulletMarkBackgroundFlag) != 0) {
        c.type = BackgroundIdRule(backgroundId);
    }
    return c;
}

// The script id of the background collision owning the body; -1 for any other owner.
int32_t BackgroundIdOf(const RigidBody* body) {
    if (body == nullptr) return -1;
    // The cast of a null owner gives null, so a body without an owner also ends at -1.
    const auto* background = dynamic_cast<const BackgroundCollision*>(body->GetOwner());
    return background != nullptr ? background->GetId() : -1;
}

D3DXMATRIX RotationTo(const D3DXVECTOR3& from, const D3DXVECTOR3& to) {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    MatrixSetRotationFromTo(&m, from, to);
    return m;
}

// The decal's local matrix in the frame of the hit body: turned about its axis at random, its
// axis onto the surface normal, at the hit point, lifted along the axis by the push-off.
D3DXMATRIX MarkMatrixInBody(const BulletMarkTypeInfo& info, const BulletMarkChoice& choice, const Contact& contact,
                            const RigidBody& body) {
    D3DXMATRIX spin;
    // The angle is drawn with 6.28, about one full turn in radians. Turning about the mark's own
    // axis varies the look without tilting the decal off the surface.
    D3DXMatrixRotationAxis(&spin, &info.axis, KaMathRandFloat(6.28f));
    const D3DXMATRIX world = body.GetWorldMatrix();
    D3DXMATRIX toBody = world;
    // With the translation cleared, the transpose of a pure rotation is its inverse, so this
    // matrix takes world directions into the body's frame. That holds only while the body's matrix
    // carries no scale.
    toBody._41 = toBody._42 = toBody._43 = 0.0f;
    D3DXMatrixTranspose(&toBody, &toBody);
    D3DXVECTOR3 localNormal;
    D3DXVec3TransformNormal(&localNormal, &contact.normal, &toBody);
    const D3DXMATRIX turn = RotationTo(info.axis, localNormal);
    D3DXMATRIX m;
    // Vectors are rows here, so the left factor acts first: the spin happens about the model axis,
    // and then that axis is turned onto the normal.
    D3DXMatrixMultiply(&m, &spin, &turn);
    // The body's origin is subtracted before rotating. For an unrotated body at (10, 0, 0) and a
    // hit at (12, 0, 0), the local point is (2, 0, 0).
    const D3DXVECTOR3 offset(contact.point.x - world._41, contact.point.y - world._42, contact.point.z - world._43);
    D3DXVECTOR3 localPoint;
    D3DXVec3TransformNormal(&localPoint, &offset, &toBody);
    m._41 = localPoint.x;
    m._42 = localPoint.y;
    m._43 = localPoint.z;
    if (choice.pushOff != 0.0f) {
        D3DXMATRIX lift;
        D3DXMatrixTranslation(&lift, info.axis.x * choice.pushOff, info.axis.y * choice.pushOff,
                              info.axis.z * choice.pushOff);
        // Standing on the left, the lift moves the model along its own axis before the turn, so
        // the shift ends up along the surface normal. Type 13 from the cannon rule is raised by
        // 0.05 this way.
        D3DXMatrixMultiply(&m, &lift, &m);
    }
    return m;
}

// Takes the mark out of the scene, then gives up the reference the list has held since
// construction. The caller still has to drop the pointer from the list.
void RemoveMark(BulletMark* mark) {
    mark->RemoveFromScene();
    mark->Release();
}

}  // namespace

const BulletMarkTypeInfo* BulletMark_TypeInfo(int32_t type) {
    return type >= 0 && type < kBulletMarkTypeCount ? &kMarkTypes[type] : nullptr;
}

BulletMarkChoice BulletMark_Choose(int32_t kind, uint32_t attribute, int32_t backgroundId, int32_t stage,
                                   int32_t scene) {
    // The material is bits 4 to 7, left in place, so its values are multiples of 16 from 0 to 240.
    // An attribute ending in 0x35 gives 0x30, which is case 48 in the rules.
    const uint32_t material = attribute & 0xF0u;
    if (kind == 1) return ChooseForCannon(attribute, material, backgroundId);
    if (kind == 0) return ChooseForShot(attribute, material, backgroundId, stage, scene);
    return BulletMarkChoice{};
}

namespace {

// A setting of -3 becomes 0 and one of 300 becomes 256, each with a message; values within the
// range pass unchanged.
int32_t ReadMarkLimit() {
    const int32_t limit = GetTuningInt("PLAYER_BULLET_MARK_NUM_MAX");
    if (limit >= 0 && limit <= kBulletMarkLimitMax) return limit;
    const int32_t clamped = limit < 0 ? 0 : kBulletMarkLimitMax;
    VoPrintError("PLAYER_BULLET_MARK_NUM_MAX %d is outside 0 to %d; %d is used\n", limit, kBulletMarkLimitMax, clamped);
    return clamped;
}

}  // namespace

BulletMarkMgr::BulletMarkMgr() : m_MarkLimit(ReadMarkLimit()) {
    g_BulletMarkMgr = this;
    for (int32_t model : kPooledModels) {
        // Each of the 31 listed models gets as many units as the limit, so a limit of 20 builds
        // 620 units.
        for (int32_t i = 0; i < m_MarkLimit; ++i) m_Pool.emplace(model, std::make_unique<BulletMarkUnit>(model));
    }
}

BulletMarkMgr::~BulletMarkMgr() {
    // Marks can still refer to objects lent by the pool, so they are removed before the units
    // release those objects.
    ClearList();
    m_Pool.clear();
    if (g_BulletMarkMgr == this) g_BulletMarkMgr = nullptr;
}

KaObject3D* BulletMarkMgr::TakeObject(int32_t modelIndex, int32_t* owns) {
    // Units with equal keys keep their insertion order, so the lower bound is the unit of this
    // model lent longest ago. If that unit has no object, the call falls through to making a new
    // one.
    const auto first = m_Pool.lower_bound(modelIndex);
    if (first != m_Pool.end() && first->first == modelIndex && first->second->GetObject3D() != nullptr) {
        KaObject3D* object = first->second->GetObject3D();
        // Back to the end of its model's range: the instances are lent in rotation.
        m_Pool.insert(m_Pool.extract(first));
        *owns = 0;
        return object;
    }
    // No instance to lend (a limit of 0 leaves the pool empty): the mark gets one of its own.
    *owns = 1;
    return DataMgr_CreateObject3D(kBulletMarkBank, modelIndex);
}

BulletMark* BulletMarkMgr::AddMark(int32_t kind, const Contact& contact, float showDelay) {
    RigidBody* body = contact.secondBody;
    const BulletMarkChoice choice =
        BulletMark_Choose(kind, contact.secondAttribute, BackgroundIdOf(body), GmMgr_GetStageNo(), GmMgr_GetSceneNo());
    const BulletMarkTypeInfo* info = BulletMark_TypeInfo(choice.type);
    // A type of -1 has no info, so it is turned away before any ray is cast.
    if (info == nullptr || !BulletMarkMgr_CheckPlacement(choice.type, contact)) return nullptr;
    SceneObj* owner = body != nullptr ? body->GetOwner() : nullptr;
    SceneNode* ownerNode = owner != nullptr ? owner->GetNode() : nullptr;
    // A null body gives no owner and therefore no node, so past this test the body can be
    // dereferenced.
    if (ownerNode == nullptr) return nullptr;

    const D3DXMATRIX local = MarkMatrixInBody(*info, choice, contact, *body);
    const int32_t model = info->models[KaMathRandInt(4)];
    int32_t owns = 0;
    KaObject3D* object = TakeObject(model, &owns);
    if (object == nullptr) return nullptr;

    SceneNode* node = NewSceneNodeWithMatrix(ownerNode, KaMatrixOf(local));
    auto* mark = new BulletMark(object, owns, showDelay);
    node->Attach(mark);
    node->Release();
    mark->SetScale(choice.scale, choice.scale, choice.scale);

    // At most limit + 1 marks: the oldest go before the new one joins.
    while (static_cast<int64_t>(m_Marks.size()) > m_MarkLimit) {
        // With a limit of 3 the list grows to four marks, and from then on each new mark pushes
        // out one. A limit of 0 still keeps the newest mark.
        RemoveMark(m_Marks.front());
        m_Marks.pop_front();
    }
    m_Marks.push_back(mark);  // the construction reference
    return mark;
}

// Only the marks go. The pool keeps its units, ready for the next hit.
void BulletMarkMgr::ClearList() {
    while (!m_Marks.empty()) {
        RemoveMark(m_Marks.front());
        m_Marks.pop_front();
    }
}

void BulletMarkMgr_Create() {
    // The constructor stores the instance in the global pointer, so the result of new is not
    // needed here.
    if (g_BulletMarkMgr == nullptr) new BulletMarkMgr();
}

int32_t BulletMarkMgr_Destroy() {
    if (g_BulletMarkMgr == nullptr) return 0;
    // The destructor resets the global pointer, so a later create call can build a new manager.
    delete g_BulletMarkMgr;
    return 1;
}

int32_t BulletMarkMgr_AddMark(int32_t kind, const Contact& contact, float showDelay) {
    if (g_BulletMarkMgr == nullptr) return 0;
    return g_BulletMarkMgr->AddMark(kind, contact, showDelay) != nullptr ? 1 : 2;
}

bool BulletMarkMgr_CheckPlacement(int32_t type, const Contact& contact) {
    const BulletMarkTypeInfo* info = BulletMark_TypeInfo(type);
    if (info == nullptr) return false;
    const D3DXMATRIX toSurface = RotationTo(kAxisZ, contact.normal);
    KaVector eyeAt{0.0f, 0.0f, 0.0f, 1.0f};
    CamCtrlMgr_GetCameraPos(&eyeAt);
    const D3DXVECTOR3 eye(eyeAt.x, eyeAt.y, eyeAt.z);
    const float range = GetTuningNumber("PLAYER_RANGE_OF_FIRE");
    const float minCos = std::cos(3.14159265f / 4.0f);
    const float normalLength = D3DXVec3Length(&contact.normal);

    const D3DXVECTOR3 directions[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
    for (const D3DXVECTOR3& d : directions) {
        // The model's own axis points off the surface: only the four directions across it count.
        if (std::fabs(D3DXVec3Dot(&d, &info->axis)) > 0.5f) continue;
        const D3DXVECTOR3 beside = d * kCheckOffset;
        D3DXVECTOR3 p;
        D3DXVec3TransformNormal(&p, &beside, &toSurface);
        p += contact.point;
        // The ray runs through the spot for the whole firing range instead of stopping there, so a
        // surface slightly behind the spot can still be met.
        D3DXVECTOR3 along = p - eye;
        D3DXVec3Normalize(&along, &along);
        along *= range;
        ContactFilterNotMe filter(kCheckGroups, nullptr);
        Contact hit{};
        if (!PhysicsWorld_RayTest(eye, along, &filter, &hit)) return false;
        const D3DXVECTOR3 apart = hit.point - contact.point;
        // On a flat wall seen head-on, a ray lands about 0.12 from the hit and passes. One that
        // slips past an edge and lands 2 units away fails, and a single failure refuses the mark.
        if (D3DXVec3Length(&apart) > kCheckReach) return false;
        const float lengths = D3DXVec3Length(&hit.normal) * normalLength;
        // Dividing the dot product by both lengths gives the cosine of the angle, so the normals
        // need not be unit vectors; a zero length is refused before the division. A face turned 30
        // degrees gives about 0.87 and passes the limit of about 0.71, while 60 degrees gives 0.5
        // and fails.
        if (lengths <= 0.0f || D3DXVec3Dot(&hit.normal, &contact.normal) / lengths < minCos) return false;
    }
    return true;
}

void BulletMarkClearList() {
    if (CheckStageScriptMgr_IsEnabled() || g_BulletMarkMgr == nullptr) return;
    g_BulletMarkMgr->ClearList();
}
