// The world-space shapes a character collision is turned into once per frame for the attack
// manager's hit tests.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/geometry/vo_geometry.h"

class CCharaCollision;
class KaObject3D;
struct EnemyColliJointParam;

enum CharaColliShapeType : int32_t {
    CHARA_COLLI_SHAPE_CAPSULE = 1,
    CHARA_COLLI_SHAPE_SPHERE = 2,
    CHARA_COLLI_SHAPE_TRIANGLE = 3,
    CHARA_COLLI_SHAPE_QUAD = 4,
    CHARA_COLLI_SHAPE_FREE_TRIANGLE = 5,
};

// The joint index of shapes that come from no collision data.
inline constexpr int32_t CHARA_COLLI_NO_JOINT = -2;

struct CharaColliCapsuleShape {
    VoLine axis;  // end 0 and the vector to end 1
    KaVector end0;
    KaVector end1;
    float radius;
    KaVector centre;
    float boundingRadius;
};

struct CharaColliSphereShape {
    KaVector centre;
    float radius;
};

// Triangles and free triangles.
struct CharaColliTriangleShape {
    KaVector corner[3];
    KaVector centre;
    float radius;
};

struct CharaColliQuadShape {
    KaVector first[3];
    KaVector second[3];
    KaVector centre1;
    float radius1;
    KaVector centre2;
    float radius2;
};

union CharaColliShapeData {
    CharaColliCapsuleShape capsule;
    CharaColliSphereShape sphere;
    CharaColliTriangleShape triangle;
    CharaColliQuadShape quad;
};

struct CharaColliShapeEntry {
    int32_t type;
    int32_t joint;
    const EnemyColliJointParam* params;  // null without one
    const CharaColliShapeData* shape;    // null for a record type without shape data
};

// What a collision's model is: none given (registered nowhere), the no-model marker (shapes
// placed by the world matrix alone), or a model object.
struct CharaColliModelRef {
    enum State : int32_t { NONE_GIVEN = 0, NO_MODEL = 1, HELD = 2 };
    State state = NONE_GIVEN;
    KaObject3D* object = nullptr;

    static CharaColliModelRef NoneGiven() { return {}; }
    static CharaColliModelRef NoModel() { return {NO_MODEL, nullptr}; }
    static CharaColliModelRef Of(KaObject3D* model) { return {HELD, model}; }
};

struct CharaColliShapeList {
    int32_t count = 0;
    CharaColliShapeEntry* entries = nullptr;
    int32_t hasModel = 0;
    int32_t aimExcluded = 0;
    KaVector reference{0, 0, 0, 1};

    std::vector<CharaColliShapeEntry> entryStore;
    std::vector<CharaColliShapeData> shapeStore;
};

// A new list, or null for collision data without shapes. Node matrices index by joint; joints
// outside the model's node count use the identity.
CharaColliShapeList* CharaColli_BuildShapeList(const CCharaCollision* collision, const CharaColliModelRef& model,
                                               const KaMatrix* nodeMatrices, int32_t kind);
// Frees the list; a shape of an enemy collision with a type outside 1..4 stops in the error trap
// before anything is freed.
void CharaColli_FreeShapeList(CharaColliShapeList* list, int32_t kind);
// Whether the kind's shapes come from enemy collision data.
bool CharaColli_IsDataKind(int32_t kind);
