// Character collisions: what characters register with the character collision managers, turned
// into world-space shape lists once per frame, receiving hit messages.
#pragma once

#include <cstdint>

#include "physics/chara/chara_colli_shape_list.h"
#include "physics/chara/colli_hit_info.h"

enum CharaColliKind : int32_t {
    CHARA_COLLI_ENEMY_LAST = 256,  // 0..256 are enemy numbers
    CHARA_COLLI_VOLUME = 257,
    CHARA_COLLI_CAPSULE = 258,
    CHARA_COLLI_PART = 259,
    CHARA_COLLI_CAPSULE_B = 262,
    CHARA_COLLI_TRIANGLE = 263,
    CHARA_COLLI_QUAD = 264,
};

// Two half-diagonals of a quad around the world origin.
struct CharaColliQuad {
    KaVector a;
    KaVector b;
};

// A part's capsule in its own space.
struct CharaColliLocalCapsule {
    float radius;
    float end0[3];
    float end1[3];
};

class CharaColliData {
public:
    virtual ~CharaColliData() = default;

    const KaVector* m_Corner[3] = {nullptr, nullptr, nullptr};
    const KaMatrix* m_WorldMatrix = nullptr;
    const VoCapsule* m_Capsule = nullptr;
    const CharaColliQuad* m_Quad = nullptr;
    CharaColliModelRef m_Model;
    int32_t m_Kind = 0;
    int32_t m_Disabled = 0;
    int32_t m_NoAttack = 0;
    int32_t m_SeeThrough = 0;
    const KaMatrix* m_NodeMatrices = nullptr;
    CharaColliShapeList* m_ShapeList = nullptr;
    CharaColliShapeList* m_VolumeShapeList = nullptr;
};

// A ragdoll record that nothing fills; its arrays are released when present.
class CRagDollData {
public:
    virtual ~CRagDollData();

    int32_t m_None = 1;
    int32_t m_Allocated = 0;
    int32_t m_Reserved0 = 0;
    int32_t m_RagKind = 0;
    int32_t m_State = 0;
    void* m_Arrays[2] = {nullptr, nullptr};
    KaObject3D* m_RagModel = nullptr;
    int32_t m_Reserved1 = 0;
};

class CColliHitMsg : public ColliHitListener {
public:
    virtual ~CColliHitMsg() = default;
    int32_t OnHit(ColliHitInfo*) override { return 0; }
};

class CCharaCollision : public CharaColliData, public CRagDollData, public CColliHitMsg {
public:
    explicit CCharaCollision(int32_t kind);
    CCharaCollision(const VoCapsule* capsule, int32_t kind);
    CCharaCollision(const CharaColliQuad* quad, int32_t kind);
    // Registered only when a model (or the no-model marker) is given.
    CCharaCollision(const KaMatrix* world, const VoCapsule* capsule, const CharaColliModelRef& model,
                    const KaMatrix* nodeMatrices, int32_t kind);
    CCharaCollision(const KaVector* p1, const KaVector* p2, const KaVector* p3);
    ~CCharaCollision() override;
    CCharaCollision(const CCharaCollision&) = delete;
    CCharaCollision& operator=(const CCharaCollision&) = delete;

    bool IsActive() const { return m_Disabled == 0; }
    void SetDisabled() { m_Disabled = 1; }
    void ClearDisabled() { m_Disabled = 0; }
    int32_t GetDisabled() const { return m_Disabled; }
    int32_t GetNoAttack() const { return m_NoAttack; }

    int32_t m_Tail = 0;
};

// A collision null or disabled counts as inactive.
inline bool CharaColli_IsActive(const CCharaCollision* c) { return c != nullptr && c->IsActive(); }

// A collision with its own capsule and a listener for its messages; disabled until SetCapsule.
class CCharaCollisionPart : public CCharaCollision {
public:
    CCharaCollisionPart();

    void SetCapsule(ColliHitListener* listener, const CharaColliLocalCapsule& local);
    void UpdateCapsule(const KaMatrix* matrix);
    int32_t OnHit(ColliHitInfo* info) override;

    const VoCapsule& GetWorldCapsule() const { return m_WorldCapsule; }

private:
    ColliHitListener* m_Listener = nullptr;
    CharaColliLocalCapsule m_LocalCapsule{};
    VoCapsule m_WorldCapsule{};
};

// A box {corner, three edge vectors}: the extents along x, y and z turned by the angles (or the
// rotation), the corner the centre less half their sum.
void CharaColli_MakeBox(VoBox* out, const KaVector* centre, const float extents[3], int32_t ax, int32_t ay,
                        int32_t az);
void CharaColli_MakeBoxRotated(VoBox* out, const KaVector* centre, const float extents[3], const KaMatrix* rotation);
