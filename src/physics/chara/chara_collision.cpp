/*
 * Ties a character collision to the collision managers: a constructor given geometry registers the
 * object, except when its model state is NONE_GIVEN, and the destructor removes it. Capsule, quad,
 * corner and matrix pointers are kept, not copied, so their targets must stay valid while the
 * collision is in use. A part points its base at a capsule of its own, which SetCapsule describes
 * locally and UpdateCapsule places in the world. The box functions share no state with the rest.
 */
#include "physics/chara/chara_collision.h"

#include <cstdlib>

#include "physics/chara/attack_colli_mgr.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_vector.h"

namespace {

void CharaColliRegisterAttack(CCharaCollision* c) {
    if (g_CAttackColliMgr != nullptr) g_CAttackColliMgr->AddCollision(c);
}

}  // namespace

// Both flags must agree before anything is released, and the arrays must then come from malloc.
CRagDollData::~CRagDollData() {
    if (m_None == 0 && m_Allocated != 0) {
        std::free(m_Arrays[0]);
        std::free(m_Arrays[1]);
    }
}

CCharaCollision::CCharaCollision(int32_t kind) { m_Kind = kind; }

CCharaCollision::CCharaCollision(const VoCapsule* capsule, int32_t kind) {
    m_Capsule = capsule;
    m_Kind = kind;
    CharaColliRegisterAttack(this);
}

CCharaCollision::CCharaCollision(const CharaColliQuad* quad, int32_t kind) {
    m_Quad = quad;
    m_Kind = kind;
    CharaColliRegisterAttack(this);
}

CCharaCollision::CCharaCollision(const KaMatrix* world, const VoCapsule* capsule, const CharaColliModelRef& model,
                                 const KaMatrix* nodeMatrices, int32_t kind) {
    m_WorldMatrix = world;
    m_Capsule = capsule;
    m_Model = model;
    m_NodeMatrices = nodeMatrices;
    m_Kind = kind;
    // With m_None and m_Allocated both 0, the ragdoll destructor frees nothing for a collision set
    // up here.
    if (model.state == CharaColliModelRef::HELD) {
        m_None = 0;
        m_Allocated = 0;
        m_RagKind = kind;
        m_State = 0;
        m_RagModel = model.object;
    }
    if (model.state == CharaColliModelRef::NONE_GIVEN) return;
    if (kind == CHARA_COLLI_VOLUME) {
        if (g_CAttackColliMgr != nullptr) g_CAttackColliMgr->AddVolume(this);
        return;
    }
    CharaColliRegisterAttack(this);
    if (g_CBodyColliMgr != nullptr) g_CBodyColliMgr->AddCollision(this);
}

CCharaCollision::CCharaCollision(const KaVector* p1, const KaVector* p2, const KaVector* p3) {
    m_Corner[0] = p1;
    m_Corner[1] = p2;
    m_Corner[2] = p3;
    m_Kind = CHARA_COLLI_TRIANGLE;
    CharaColliRegisterAttack(this);
}

// m_Kind selects the managers to leave, so it must not change after construction.
CCharaCollision::~CCharaCollision() {
    const int32_t kind = m_Kind;
    if (kind == CHARA_COLLI_VOLUME) {
        if (g_CAttackColliMgr != nullptr) g_CAttackColliMgr->RemoveVolume(this);
    } else if (kind == CHARA_COLLI_CAPSULE || kind == CHARA_COLLI_PART || kind == CHARA_COLLI_CAPSULE_B ||
               kind == CHARA_COLLI_TRIANGLE) {
        if (g_CAttackColliMgr != nullptr) g_CAttackColliMgr->RemoveCollision(this);
    } else {
        if (g_CAttackColliMgr != nullptr) g_CAttackColliMgr->RemoveCollision(this);
        if (g_CBodyColliMgr != nullptr) g_CBodyColliMgr->RemoveCollision(this);
    }
    // Lists left behind by a trapped free.
    delete m_ShapeList;
    delete m_VolumeShapeList;
}

// The base registers the part before m_WorldCapsule is initialised, using only its address; being
// disabled marks it inactive until a capsule is set.
CCharaCollisionPart::CCharaCollisionPart() : CCharaCollision(&m_WorldCapsule, CHARA_COLLI_PART) { m_Disabled = 1; }

void CCharaCollisionPart::SetCapsule(ColliHitListener* listener, const CharaColliLocalCapsule& local) {
    m_Listener = listener;
    m_LocalCapsule = local;
    m_Disabled = 0;
}

// Must run after SetCapsule and whenever the matrix changes, since SetCapsule leaves the world
// capsule alone. The radius is copied unscaled, even if the matrix scales the ends.
void CCharaCollisionPart::UpdateCapsule(const KaMatrix* matrix) {
    const KaVector end0{m_LocalCapsule.end0[0], m_LocalCapsule.end0[1], m_LocalCapsule.end0[2], 1.0f};
    const KaVector end1{m_LocalCapsule.end1[0], m_LocalCapsule.end1[1], m_LocalCapsule.end1[2], 1.0f};
    KaVecTransformCoord(&m_WorldCapsule.end0, matrix, &end0);
    KaVecTransformCoord(&m_WorldCapsule.end1, matrix, &end1);
    m_WorldCapsule.radius = m_LocalCapsule.radius;
}

int32_t CCharaCollisionPart::OnHit(ColliHitInfo* info) {
    return m_Listener != nullptr ? m_Listener->OnHit(info) : 0;
}

// Extents are full lengths. With no rotation, centre (10, 0, 0) and extents (2, 4, 6) give an edge
// sum of (2, 4, 6) and the origin (9, -2, -3).
void CharaColli_MakeBoxRotated(VoBox* out, const KaVector* centre, const float extents[3], const KaMatrix* rotation) {
    const KaVector axes[3] = {{extents[0], 0, 0, 0}, {0, extents[1], 0, 0}, {0, 0, extents[2], 0}};
    KaVector* edges[3] = {&out->e1, &out->e2, &out->e3};
    KaVector sum{0, 0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        KaVecTransformNormal(edges[i], rotation, &axes[i]);
        edges[i]->w = 0.0f;
        sum.AddAssign(*edges[i]);
    }
    out->origin = centre->Sub(sum.MulScalar(0.5f));
}

void CharaColli_MakeBox(VoBox* out, const KaVector* centre, const float extents[3], int32_t ax, int32_t ay,
                        int32_t az) {
    KaMatrix rotation;
    KaMatrixIdentity(&rotation);
    KaMatrixRotateXYZAng(&rotation, &rotation, ax, ay, az);
    CharaColli_MakeBoxRotated(out, centre, extents, &rotation);
}
