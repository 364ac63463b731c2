/*
 * Builds a list of collision shapes from a character collision, for use by geometric tests.
 * CharaColli_BuildShapeList chooses the source by kind: the built-in kinds copy the capsule,
 * corners or quad the collision points to, while data kinds place the enemy records with the world
 * and joint matrices. A missing source gives null instead of an empty list. Entries point into
 * storage inside the list, so they live exactly as long as it does. The caller owns the list and
 * returns it to CharaColli_FreeShapeList with the kind it was built for.
 */
#include "physics/chara/chara_colli_shape_list.h"

#include <cstring>

#include "framework/base/vo_error_trap.h"
#include "physics/chara/chara_collision.h"
#include "physics/chara/enemy_colli_data.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_vector.h"
#include "scenegfx/model/ka_object3d.h"
#include "xw/math/xw_matrix.h"

namespace {

KaVector ShapeListPoint(const float xyz[3]) { return KaVector{xyz[0], xyz[1], xyz[2], 1.0f}; }

// p + R v for a vector of the record.
KaVector ShapeListPlace(const KaVector& p, const KaMatrix& r, const float v[3]) {
    // With w 0 the vector is only turned; the position comes entirely from p.
    const KaVector in{v[0], v[1], v[2], 0.0f};
    KaVector turned;
    KaVecTransformNormal(&turned, &r, &in);
    return KaVector{p.x + turned.x, p.y + turned.y, p.z + turned.z, 1.0f};
}

KaVector ShapeListMid(const KaVector& a, const KaVector& b) {
    return KaVector{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f, 1.0f};
}

// Fills the ends, radius and axis. The axis direction keeps the full length from end0 to end1.
// Centre and bounding radius are left to the caller, since they are computed for a live capsule
// but read from the record for a data one.
void ShapeListCapsule(CharaColliCapsuleShape* c, const KaVector& end0, const KaVector& end1, float radius) {
    c->end0 = end0;
    c->end1 = end1;
    c->radius = radius;
    c->axis.point = end0;
    c->axis.dir = end1.Sub(end0);
    c->axis.dir.w = 0.0f;
}

// Both stores get their final size before any address is taken. Resizing either one later could
// move its elements and leave the entries pointing at freed memory.
CharaColliShapeList* ShapeListNew(int32_t count) {
    auto* list = new CharaColliShapeList();
    list->count = count;
    list->entryStore.resize(static_cast<size_t>(count));
    list->shapeStore.resize(static_cast<size_t>(count));
    list->entries = list->entryStore.data();
    for (int32_t i = 0; i < count; ++i) {
        list->entries[i] = {0, CHARA_COLLI_NO_JOINT, nullptr, &list->shapeStore[static_cast<size_t>(i)]};
    }
    return list;
}

// The sense is inverted: a see-through collision yields 0, any other 1.
int32_t ShapeListAimExcluded(const CCharaCollision* c) { return c->m_SeeThrough != 0 ? 0 : 1; }

CharaColliShapeList* ShapeListOfCapsule(const CCharaCollision* c) {
    if (c->m_Capsule == nullptr) return nullptr;
    CharaColliShapeList* list = ShapeListNew(1);
    CharaColliShapeEntry& e = list->entries[0];
    e.type = CHARA_COLLI_SHAPE_CAPSULE;
    CharaColliCapsuleShape& cap = list->shapeStore[0].capsule;
    KaVector end0 = c->m_Capsule->end0;
    KaVector end1 = c->m_Capsule->end1;
    end0.w = end1.w = 1.0f;
    ShapeListCapsule(&cap, end0, end1, c->m_Capsule->radius);
    cap.centre = ShapeListMid(end0, end1);
    // Half the length plus the radius encloses the whole capsule: ends 4 apart with radius 1 give
    // 2 + 1 = 3.
    cap.boundingRadius = cap.radius + VoDistancePointPoint(&end0, &cap.centre);
    list->hasModel = 1;
    list->aimExcluded = ShapeListAimExcluded(c);
    list->reference = cap.centre;
    return list;
}

// All three corners must be present. The bounding sphere is centred on the circumcentre, while the
// reference point is the average of the corners, which lies inside even an obtuse triangle.
CharaColliShapeList* ShapeListOfTriangle(const CCharaCollision* c) {
    if (c->m_Corner[0] == nullptr || c->m_Corner[1] == nullptr || c->m_Corner[2] == nullptr) return nullptr;
    CharaColliShapeList* list = ShapeListNew(1);
    list->entries[0].type = CHARA_COLLI_SHAPE_FREE_TRIANGLE;
    CharaColliTriangleShape& t = list->shapeStore[0].triangle;
    for (int i = 0; i < 3; ++i) {
        t.corner[i] = *c->m_Corner[i];
        t.corner[i].w = 1.0f;
    }
    float centre[3];
    // Passing the address of x as a three-float array relies on x, y and z being adjacent in
    // KaVector.
    EnemyColliData_Circumcentre(centre, &t.corner[0].x, &t.corner[1].x, &t.corner[2].x);
    t.centre = ShapeListPoint(centre);
    // The circumcentre is equally far from all corners, so measuring one is enough.
    t.radius = VoDistancePointPoint(&t.corner[0], &t.centre);
    list->hasModel = 1;
    list->aimExcluded = 1;
    list->reference = KaVector{(t.corner[0].x + t.corner[1].x + t.corner[2].x) / 3.0f,
                               (t.corner[0].y + t.corner[1].y + t.corner[2].y) / 3.0f,
                               (t.corner[0].z + t.corner[1].z + t.corner[2].z) / 3.0f, 1.0f};
    return list;
}

// The quad is the diamond with corners a, b, -a and -b around the world origin; no world matrix is
// applied.
CharaColliShapeList* ShapeListOfQuad(const CCharaCollision* c) {
    if (c->m_Quad == nullptr) return nullptr;
    constexpr float kWholeWorld = 2000.0f;
    CharaColliShapeList* list = ShapeListNew(1);
    list->entries[0].type = CHARA_COLLI_SHAPE_QUAD;
    CharaColliQuadShape& q = list->shapeStore[0].quad;
    const KaVector a{c->m_Quad->a.x, c->m_Quad->a.y, c->m_Quad->a.z, 1.0f};
    const KaVector b{c->m_Quad->b.x, c->m_Quad->b.y, c->m_Quad->b.z, 1.0f};
    const KaVector minusA{-a.x, -a.y, -a.z, 1.0f};
    const KaVector minusB{-b.x, -b.y, -b.z, 1.0f};
    // Two triangles sharing the diagonal from b to -b.
    q.first[0] = b, q.first[1] = a, q.first[2] = minusB;
    q.second[0] = b, q.second[1] = minusA, q.second[2] = minusB;
    q.centre1 = q.centre2 = KaVector{0, 0, 0, 1};
    // Both bounding spheres sit at the origin with this large radius, instead of being fitted to
    // the corners.
    q.radius1 = q.radius2 = kWholeWorld;
    list->hasModel = 1;
    list->aimExcluded = ShapeListAimExcluded(c);
    list->reference = KaVector{0, 0, 0, 1};
    return list;
}

// Falls back to identity when there is no model, no matrices or no such node, so the shape then
// follows the world matrix alone. Otherwise nodeMatrices must hold an entry for each node of the
// object.
KaMatrix ShapeListJoint(const CharaColliModelRef& model, const KaMatrix* nodeMatrices, int32_t joint) {
    KaMatrix j;
    KaMatrixIdentity(&j);
    if (model.state == CharaColliModelRef::NO_MODEL || nodeMatrices == nullptr || model.object == nullptr) return j;
    if (joint < 0 || joint >= model.object->GetNodeCount()) return j;
    return nodeMatrices[joint];
}

// Combines the world matrix, joint matrix and record offset, then splits the result into a
// position p and a matrix without translation. Points are then p plus a turned record vector.
void ShapeListFromRecord(const EnemyColliShape& r, const KaMatrix& world, const CharaColliModelRef& model,
                         const KaMatrix* nodeMatrices, CharaColliShapeData* out) {
    const KaMatrix joint = ShapeListJoint(model, nodeMatrices, r.joint);
    XwMatrix w, j, combined;
    std::memcpy(w.m, world.m, sizeof w.m);
    std::memcpy(j.m, joint.m, sizeof j.m);
    xwMatrixMultiply(&combined, &w, &j);
    KaMatrix m;
    std::memcpy(m.m, combined.m, sizeof m.m);
    const KaVector offset{r.offset[0], r.offset[1], r.offset[2], 0.0f};
    KaMatrixTranslate(&m, &m, &offset);
    KaVector p;
    KaMatrixGetTranslation(&p, &m);
    p.w = 1.0f;
    KaMatrix rot = m;
    KaMatrixClearTranslation(&rot);
    switch (r.type) {
        case ENEMY_COLLI_SPHERE:
            out->sphere.centre = p;
            // Radii are copied unscaled here and in the cases below, so they match the placed
            // points only while the matrices carry no scale.
            out->sphere.radius = r.sphere->radius;
            break;
        case ENEMY_COLLI_TRIANGLE:
            for (int i = 0; i < 3; ++i) out->triangle.corner[i] = ShapeListPlace(p, rot, r.triangle->corner[i]);
            out->triangle.centre = ShapeListPlace(p, rot, r.triangle->centre);
            out->triangle.radius = r.triangle->boundingRadius;
            break;
        case ENEMY_COLLI_QUAD: {
            // Negated before placing, because p must not be negated too: with p.x = 10 and a.x = 1
            // and no rotation, the corners are at 11 and 9, not 11 and -11.
            const float minusA[3] = {-r.quad->a[0], -r.quad->a[1], -r.quad->a[2]};
            const float minusB[3] = {-r.quad->b[0], -r.quad->b[1], -r.quad->b[2]};
            CharaColliQuadShape& q = out->quad;
            // Here the shared diagonal runs from a to -a, unlike the quad built from a collision.
            q.first[0] = ShapeListPlace(p, rot, r.quad->a);
            q.first[1] = ShapeListPlace(p, rot, r.quad->b);
            q.first[2] = ShapeListPlace(p, rot, minusA);
            q.second[0] = q.first[0];
            q.second[1] = ShapeListPlace(p, rot, minusB);
            q.second[2] = q.first[2];
            q.centre1 = ShapeListPlace(p, rot, r.quad->centre1);
            q.radius1 = r.quad->radius1;
            q.centre2 = ShapeListPlace(p, rot, r.quad->centre2);
            q.radius2 = r.quad->radius2;
            break;
        }
        case ENEMY_COLLI_CAPSULE: {
            CharaColliCapsuleShape& c = out->capsule;
            ShapeListCapsule(&c, ShapeListPlace(p, rot, r.capsule->end0), ShapeListPlace(p, rot, r.capsule->end1),
                             r.capsule->radius);
            c.centre = ShapeListPlace(p, rot, r.capsule->centre);
            c.boundingRadius = r.capsule->boundingRadius;
            break;
        }
        default:
            break;
    }
}

// Makes one entry per record, in record order, so entry and record indices match.
CharaColliShapeList* ShapeListOfData(const CCharaCollision* c, const CharaColliModelRef& model,
                                     const KaMatrix* nodeMatrices, int32_t kind) {
    int32_t count = 0;
    const EnemyColliShape* records = EnemyColliData_GetShapes(kind, &count);
    if (records == nullptr || count <= 0) return nullptr;
    KaMatrix world;
    KaMatrixIdentity(&world);
    // Without a world matrix, the shapes are placed by joint and offset alone.
    if (c->m_WorldMatrix != nullptr) world = *c->m_WorldMatrix;
    CharaColliShapeList* list = ShapeListNew(count);
    list->hasModel = model.state == CharaColliModelRef::NO_MODEL ? 0 : 1;
    list->aimExcluded = 0;
    // The reference point is node 0 of a held model; in other cases it keeps the value
    // ShapeListNew left.
    if (model.state == CharaColliModelRef::HELD && model.object != nullptr) {
        KaMatrix node0;
        model.object->GetNodeMatrix(&node0, 0);
        KaMatrixGetTranslation(&list->reference, &node0);
        list->reference.w = 1.0f;
    }
    for (int32_t i = 0; i < count; ++i) {
        const EnemyColliShape& r = records[i];
        CharaColliShapeEntry& e = list->entries[i];
        // Record types are stored without translation, so the record and shape type numbering must
        // agree.
        e.type = r.type;
        e.joint = r.joint;
        e.params = EnemyColliData_GetJointParam(kind, r.joint);
        // An unknown type keeps its entry but has a null shape, so readers must check the pointer.
        // The range test relies on capsule and quad being the lowest and highest record types.
        if (r.type < ENEMY_COLLI_CAPSULE || r.type > ENEMY_COLLI_QUAD) {
            e.shape = nullptr;
            continue;
        }
        ShapeListFromRecord(r, world, model, nodeMatrices, &list->shapeStore[static_cast<size_t>(i)]);
    }
    return list;
}

}  // namespace

// Anything outside the built-in range is a data kind, negative values included. A new built-in
// kind must therefore fall between capsule and quad.
bool CharaColli_IsDataKind(int32_t kind) { return kind < CHARA_COLLI_CAPSULE || kind > CHARA_COLLI_QUAD; }

// The model and node matrices matter only to data kinds; the built-in kinds ignore them.
CharaColliShapeList* CharaColli_BuildShapeList(const CCharaCollision* collision, const CharaColliModelRef& model,
                                               const KaMatrix* nodeMatrices, int32_t kind) {
    if (collision == nullptr) return nullptr;
    switch (kind) {
        case CHARA_COLLI_CAPSULE:
        case CHARA_COLLI_PART:
        case CHARA_COLLI_CAPSULE_B:
            return ShapeListOfCapsule(collision);
        case CHARA_COLLI_TRIANGLE:
            return ShapeListOfTriangle(collision);
        case CHARA_COLLI_QUAD:
            return ShapeListOfQuad(collision);
        default:
            // A kind inside the built-in range but without a case above ends here with null.
            if (!CharaColli_IsDataKind(kind)) return nullptr;
            return ShapeListOfData(collision, model, nodeMatrices, kind);
    }
}

// Null is accepted. The kind decides whether entry types are checked, so it must be the one used
// for building.
void CharaColli_FreeShapeList(CharaColliShapeList* list, int32_t kind) {
    if (list == nullptr) return;
    if (CharaColli_IsDataKind(kind)) {
        for (int32_t i = 0; i < list->count; ++i) {
            const int32_t type = list->entries[i].type;
            // Reports the unknown types that ShapeListOfData kept with a null shape.
            if (type < CHARA_COLLI_SHAPE_CAPSULE || type > CHARA_COLLI_SHAPE_QUAD)
                VoErrorTrapf(VO_TRAP_CLASS_GENERAL, "CharaColli: free of shape type %d of collision kind %d", type,
                             kind);
        }
    }
    // Entries and shapes lie in the list's own stores and need no separate release.
    delete list;
}
