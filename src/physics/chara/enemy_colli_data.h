// The registry of enemy collision data: per enemy number the shape records of its collision item
// and three per-joint tables, loaded once and read every frame by the shape-list builder.
//
// Data item (the payload of a "KCCL" bank item), little-endian:
//
//   offset       size     field
//   0            4        reserved (not read)
//   4            4        int32 offset of the joint tables, counted from byte 16
//   8            4        int32 joint count n
//   12           2        reserved (not read)
//   14           2        uint16 shape-record count
//   16           ...      the shape records, one after another
//   16 + offset  16 x n   joint table
//   then         12 x n   ragdoll table
//   then         12 x n   joint parameter table
//
// Shape record: a 24-byte header, then the type's part (vectors are 4 floats, x, y, z used):
//
//   offset  size  field
//   0       4     int32 type: 1 capsule, 2 sphere, 3 triangle, 4 quad
//   4       4     int32 joint index
//   8       12    float x, y, z offset from the joint along its axes
//   20      4     reserved (kept)
//
//   type        size  bytes 24..
//   1 capsule   80    end 0 (16), end 1 (16), radius (4), bounding radius (4), centre vector (16)
//   2 sphere    28    radius (4)
//   3 triangle  92    corners 0, 1, 2 (16 each), bounding radius (4), bounding centre vector (16)
//   4 quad      96    half-diagonals a, b (16 each), radius 1 (4), centre 1 (16), radius 2 (4),
//                     centre 2 (16)
//   other       24    nothing
#pragma once

#include <cstdint>

enum EnemyColliShapeType : int32_t {
    ENEMY_COLLI_CAPSULE = 1,
    ENEMY_COLLI_SPHERE = 2,
    ENEMY_COLLI_TRIANGLE = 3,
    ENEMY_COLLI_QUAD = 4,
};

inline constexpr uint32_t ENEMY_COLLI_HEADER_BYTES = 16;
inline constexpr uint32_t ENEMY_COLLI_RECORD_HEADER_BYTES = 24;
inline constexpr uint32_t ENEMY_COLLI_JOINT_BYTES = 16;
inline constexpr uint32_t ENEMY_COLLI_RAG_BYTES = 12;
inline constexpr uint32_t ENEMY_COLLI_JOINT_PARAM_BYTES = 12;

// Bytes a record of the type takes in the item.
uint32_t EnemyColliData_RecordSize(int32_t type);

struct EnemyColliCapsule {
    float end0[3];
    float end1[3];
    float radius;
    float boundingRadius;
    float centre[3];
};

struct EnemyColliSphere {
    float radius;
};

struct EnemyColliTriangle {
    float corner[3][3];
    float boundingRadius;
    float centre[3];
};

struct EnemyColliQuad {
    float a[3];
    float b[3];
    float radius1;
    float centre1[3];
    float radius2;
    float centre2[3];
};

// The six header words and the type's part (all null for a type outside 1..4).
struct EnemyColliShape {
    int32_t type;
    int32_t joint;
    float offset[3];
    int32_t reserved;
    EnemyColliCapsule* capsule;
    EnemyColliSphere* sphere;
    EnemyColliTriangle* triangle;
    EnemyColliQuad* quad;
};

struct EnemyColliJoint {
    uint8_t bytes[ENEMY_COLLI_JOINT_BYTES];
};
struct EnemyColliRag {
    uint8_t bytes[ENEMY_COLLI_RAG_BYTES];
};
struct EnemyColliJointParam {
    int32_t words[3];
};

// Loads item `item` of bank `bank` under the enemy number; -1 and numbers already loaded are
// ignored. A missing or malformed item loads nothing (with a message). 1 when an entry was added.
int32_t EnemyColliData_Load(int32_t bank, int32_t item, int32_t number);
// The lookups store the shape-record count (not n) in count when given. A number without an
// entry prints its miss message and stops in the error trap.
const EnemyColliShape* EnemyColliData_GetShapes(int32_t number, int32_t* count);
const EnemyColliJoint* EnemyColliData_GetJoints(int32_t number, int32_t* count);
const EnemyColliRag* EnemyColliData_GetRag(int32_t number, int32_t* count);
// Null for n = 0; a static zero-filled table (and no count) for a number without an entry.
const EnemyColliJointParam* EnemyColliData_GetJointParams(int32_t number, int32_t* count);
// The joint's parameter entry, or null for a joint outside the table (or without one).
const EnemyColliJointParam* EnemyColliData_GetJointParam(int32_t number, int32_t joint);
bool EnemyColliData_Has(int32_t number);
void EnemyColliData_Free(int32_t number);
void EnemyColliData_FreeAll();

// The derived fields, from the others: a capsule's centre and bounding radius, a quad's two
// bounding spheres (circles through a, b, -a and a, -b, -a).
void EnemyColliData_DeriveCapsule(EnemyColliCapsule* capsule);
void EnemyColliData_DeriveQuad(EnemyColliQuad* quad);
// Centre of the circle through three points, in their plane.
void EnemyColliData_Circumcentre(float out[3], const float a[3], const float b[3], const float c[3]);
