/*
 * Parses enemy collision items and keeps the results in one map keyed by enemy number. Load reads
 * the payload into a local entry through a bounds-checked cursor and moves it into the map only
 * once the whole item has parsed. The getters hand out pointers into that map, which stay valid
 * until the number is freed. The circumcentre and derive functions work on their arguments alone
 * and are not part of loading, which takes the stored bounding values as they are.
 */
#include "physics/chara/enemy_colli_data.h"

#include <cmath>
#include <map>
#include <vector>

#include "framework/base/vo_debug.h"
#include "framework/base/vo_error_trap.h"
#include "physics/chara/colli_item_reader.h"

namespace {

// Joints a number without an entry may name and still read zeros.
constexpr int32_t kEnemyColliZeroParams = 256;

// The shapes hold owning raw pointers that no destructor releases, so EnemyColliFreeShapes has to
// run before an entry is dropped.
struct EnemyColliEntry {
    std::vector<EnemyColliShape> shapes;
    int32_t jointCount = 0;
    std::vector<EnemyColliJoint> joints;
    std::vector<EnemyColliRag> rag;
    std::vector<EnemyColliJointParam> params;
};

std::map<int32_t, EnemyColliEntry>& EnemyColliRegistry() {
    static std::map<int32_t, EnemyColliEntry> registry;
    return registry;
}

const EnemyColliJointParam* EnemyColliZeroTable() {
    static const EnemyColliJointParam zeros[kEnemyColliZeroParams] = {};
    return zeros;
}

void EnemyColliFreeShapes(std::vector<EnemyColliShape>& shapes) {
    for (EnemyColliShape& shape : shapes) {
        delete shape.capsule;
        delete shape.sphere;
        delete shape.triangle;
        delete shape.quad;
    }
    shapes.clear();
}

// Vectors take 16 bytes in the item; the fourth float is read only to move the cursor past it.
bool EnemyColliReadVector(ColliItemCursor& in, float out[3]) {
    float v[4];
    if (!in.ReadFloats(v, 4)) return false;
    out[0] = v[0], out[1] = v[1], out[2] = v[2];
    return true;
}

// Reads the type's part after the header; the cursor already holds the whole record.
void EnemyColliReadPart(ColliItemCursor& in, EnemyColliShape* shape) {
    // Read results are ignored because the caller has checked that the whole part is present. The
    // cursor advances by exactly what is read here, so these reads must add up to
    // EnemyColliData_RecordSize less the header.
    switch (shape->type) {
        case ENEMY_COLLI_CAPSULE: {
            auto* c = new EnemyColliCapsule();
            EnemyColliReadVector(in, c->end0);
            EnemyColliReadVector(in, c->end1);
            in.ReadFloat(&c->radius);
            in.ReadFloat(&c->boundingRadius);
            EnemyColliReadVector(in, c->centre);
            shape->capsule = c;
            break;
        }
        case ENEMY_COLLI_SPHERE: {
            auto* s = new EnemyColliSphere();
            in.ReadFloat(&s->radius);
            shape->sphere = s;
            break;
        }
        case ENEMY_COLLI_TRIANGLE: {
            auto* t = new EnemyColliTriangle();
            for (auto& corner : t->corner) EnemyColliReadVector(in, corner);
            in.ReadFloat(&t->boundingRadius);
            EnemyColliReadVector(in, t->centre);
            shape->triangle = t;
            break;
        }
        case ENEMY_COLLI_QUAD: {
            auto* q = new EnemyColliQuad();
            EnemyColliReadVector(in, q->a);
            EnemyColliReadVector(in, q->b);
            in.ReadFloat(&q->radius1);
            EnemyColliReadVector(in, q->centre1);
            in.ReadFloat(&q->radius2);
            EnemyColliReadVector(in, q->centre2);
            shape->quad = q;
            break;
        }
        default:
            break;
    }
}

// False when a record or a table leaves the payload, or a count is negative.
bool EnemyColliRead(const ColliItemBytes& bytes, EnemyColliEntry* entry) {
    ColliItemCursor in(bytes);
    int32_t tableOffset = 0;
    uint16_t count = 0;
    // These reads consume exactly the 16 header bytes, which leaves the cursor on the first shape
    // record.
    if (!in.Skip(4) || !in.ReadInt32(&tableOffset) || !in.ReadInt32(&entry->jointCount) || !in.Skip(2) ||
        !in.ReadUint16(&count))
        return false;
    if (tableOffset < 0 || entry->jointCount < 0) return false;
    entry->shapes.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        EnemyColliShape shape{};
        if (!in.ReadInt32(&shape.type) || !in.ReadInt32(&shape.joint) || !in.ReadFloats(shape.offset, 3) ||
            !in.ReadInt32(&shape.reserved))
            return false;
        // Checked before the part is allocated, so a failed read never leaves a part outside
        // entry->shapes, where the caller could not free it. A capsule needs 80 - 24 = 56 more
        // bytes; an unknown type needs 0 and is kept with null parts.
        if (!in.Has(EnemyColliData_RecordSize(shape.type) - ENEMY_COLLI_RECORD_HEADER_BYTES)) return false;
        EnemyColliReadPart(in, &shape);
        entry->shapes.push_back(shape);
    }
    const uint64_t n = static_cast<uint64_t>(entry->jointCount);
    // Without joints the table offset is never used and all three tables stay empty.
    if (n == 0) return true;
    // Seek counts from the payload start. One capsule and one triangle take 80 + 92 = 172 bytes,
    // so tables right behind them have offset 172 and start at byte 188.
    if (!in.Seek(uint64_t{ENEMY_COLLI_HEADER_BYTES} + static_cast<uint64_t>(tableOffset))) return false;
    // Tested before the resizes, so an oversized joint count cannot cause a huge allocation. Each
    // joint takes 16 + 12 + 12 = 40 bytes, and the 64-bit product cannot overflow for a 32-bit
    // count.
    if (!in.Has(n * (ENEMY_COLLI_JOINT_BYTES + ENEMY_COLLI_RAG_BYTES + ENEMY_COLLI_JOINT_PARAM_BYTES))) return false;
    entry->joints.resize(n);
    entry->rag.resize(n);
    entry->params.resize(n);
    // The tables lie back to back in this order and are copied raw, so each struct's size must
    // equal its byte constant.
    in.ReadRaw(entry->joints.data(), n * ENEMY_COLLI_JOINT_BYTES);
    in.ReadRaw(entry->rag.data(), n * ENEMY_COLLI_RAG_BYTES);
    in.ReadRaw(entry->params.data(), n * ENEMY_COLLI_JOINT_PARAM_BYTES);
    return true;
}

EnemyColliEntry& EnemyColliLookup(int32_t number, const char* what) {
    auto found = EnemyColliRegistry().find(number);
    if (found == EnemyColliRegistry().end()) {
        VoPrintInfo("ENEMY NO [%d] %s MISS", number, what);
        VoErrorTrap(nullptr);
    }
    return found->second;
}

float EnemyColliDistance(const float a[3], const float b[3]) {
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

}  // namespace

uint32_t EnemyColliData_RecordSize(int32_t type) {
    switch (type) {
        case ENEMY_COLLI_CAPSULE: return 80;
        case ENEMY_COLLI_SPHERE: return 28;
        case ENEMY_COLLI_TRIANGLE: return 92;
        case ENEMY_COLLI_QUAD: return 96;
        default: return ENEMY_COLLI_RECORD_HEADER_BYTES;
    }
}

int32_t EnemyColliData_Load(int32_t bank, int32_t item, int32_t number) {
    if (number == -1 || EnemyColliData_Has(number)) return 0;
    ColliItemBytes bytes;
    if (!ColliItem_GetPayload(bank, item, "EnemyColliData", &bytes)) return 0;
    EnemyColliEntry entry;
    if (!EnemyColliRead(bytes, &entry)) {
        VoPrintError("EnemyColliData: item %d of bank %d for enemy %d is malformed; nothing loaded", item, bank,
                     number);
        // Records read before the failure already own their parts, and the local entry would not
        // delete them.
        EnemyColliFreeShapes(entry.shapes);
        return 0;
    }
    // Moving the vectors hands the raw part pointers to the map; the local entry is left without
    // shapes to free.
    EnemyColliRegistry().emplace(number, std::move(entry));
    return 1;
}

const EnemyColliShape* EnemyColliData_GetShapes(int32_t number, int32_t* count) {
    EnemyColliEntry& e = EnemyColliLookup(number, "COLLISION");
    if (count != nullptr) *count = static_cast<int32_t>(e.shapes.size());
    return e.shapes.empty() ? nullptr : e.shapes.data();
}

const EnemyColliJoint* EnemyColliData_GetJoints(int32_t number, int32_t* count) {
    EnemyColliEntry& e = EnemyColliLookup(number, "JOINT");
    if (count != nullptr) *count = static_cast<int32_t>(e.shapes.size());
    return e.joints.empty() ? nullptr : e.joints.data();
}

const EnemyColliRag* EnemyColliData_GetRag(int32_t number, int32_t* count) {
    EnemyColliEntry& e = EnemyColliLookup(number, "RAG");
    if (count != nullptr) *count = static_cast<int32_t>(e.shapes.size());
    return e.rag.empty() ? nullptr : e.rag.data();
}

const EnemyColliJointParam* EnemyColliData_GetJointParams(int32_t number, int32_t* count) {
    auto found = EnemyColliRegistry().find(number);
    if (found == EnemyColliRegistry().end()) return EnemyColliZeroTable();
    if (count != nullptr) *count = static_cast<int32_t>(found->second.shapes.size());
    return found->second.params.empty() ? nullptr : found->second.params.data();
}

// The bound here is the table's real length, not the shape count the other getters report. For a
// number without an entry, joint 255 still reads zeros and joint 256 gives null.
const EnemyColliJointParam* EnemyColliData_GetJointParam(int32_t number, int32_t joint) {
    auto found = EnemyColliRegistry().find(number);
    if (found == EnemyColliRegistry().end())
        return joint >= 0 && joint < kEnemyColliZeroParams ? &EnemyColliZeroTable()[joint] : nullptr;
    const std::vector<EnemyColliJointParam>& params = found->second.params;
    return joint >= 0 && static_cast<size_t>(joint) < params.size() ? &params[static_cast<size_t>(joint)] : nullptr;
}

bool EnemyColliData_Has(int32_t number) { return EnemyColliRegistry().count(number) != 0; }

// Pointers obtained earlier for this number dangle afterwards; other numbers' entries are
// unaffected, as map nodes do not move.
void EnemyColliData_Free(int32_t number) {
    auto found = EnemyColliRegistry().find(number);
    if (found == EnemyColliRegistry().end()) return;
    EnemyColliFreeShapes(found->second.shapes);
    EnemyColliRegistry().erase(found);
}

void EnemyColliData_FreeAll() {
    for (auto& [number, entry] : EnemyColliRegistry()) EnemyColliFreeShapes(entry.shapes);
    EnemyColliRegistry().clear();
}

// With u = b - a, v = c - a and w = u x v, the centre is a + ((|u|²v - |v|²u) x w) / (2|w|²). For
// (0, 0, 0), (2, 0, 0) and (0, 2, 0), w is (0, 0, 4), x is (32, 32, 0) and the divisor 32, giving
// (1, 1, 0).
void EnemyColliData_Circumcentre(float out[3], const float a[3], const float b[3], const float c[3]) {
    const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
    const float v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
    const float w[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const float ww = w[0] * w[0] + w[1] * w[1] + w[2] * w[2];
    // Collinear or coincident points have no finite circle and would divide by about zero, so
    // their mean is used instead.
    if (ww < 1e-12f) {
        for (int i = 0; i < 3; ++i) out[i] = (a[i] + b[i] + c[i]) / 3.0f;
        return;
    }
    const float uu = u[0] * u[0] + u[1] * u[1] + u[2] * u[2];
    const float vv = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    const float m[3] = {uu * v[0] - vv * u[0], uu * v[1] - vv * u[1], uu * v[2] - vv * u[2]};
    const float x[3] = {m[1] * w[2] - m[2] * w[1], m[2] * w[0] - m[0] * w[2], m[0] * w[1] - m[1] * w[0]};
    for (int i = 0; i < 3; ++i) out[i] = a[i] + x[i] / (2.0f * ww);
}

// The centre must be computed first, as the radius is measured from it. Ends (0, 0, 0) and (0, 4,
// 0) with radius 1 give centre (0, 2, 0) and bounding radius 1 + 2 = 3.
void EnemyColliData_DeriveCapsule(EnemyColliCapsule* capsule) {
    for (int i = 0; i < 3; ++i) capsule->centre[i] = (capsule->end0[i] + capsule->end1[i]) * 0.5f;
    capsule->boundingRadius = capsule->radius + EnemyColliDistance(capsule->end0, capsule->centre);
}

// The quad is split along the diagonal from a to -a, so a lies on both circles and serves to
// measure both radii. For a = (1, 0, 0) and b = (0, 2, 0) the centres are (0, 0.75, 0) and (0,
// -0.75, 0), each with radius 1.25.
void EnemyColliData_DeriveQuad(EnemyColliQuad* quad) {
    const float minusA[3] = {-quad->a[0], -quad->a[1], -quad->a[2]};
    const float minusB[3] = {-quad->b[0], -quad->b[1], -quad->b[2]};
    EnemyColliData_Circumcentre(quad->centre1, quad->a, quad->b, minusA);
    quad->radius1 = EnemyColliDistance(quad->a, quad->centre1);
    EnemyColliData_Circumcentre(quad->centre2, quad->a, minusB, minusA);
    quad->radius2 = EnemyColliDistance(quad->a, quad->centre2);
}
