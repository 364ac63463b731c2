// Building background sets: the data-item reader, the strip rule and the set keys.
#include <memory>

#include "framework/base/vo_debug.h"
#include "framework/base/vo_error_trap.h"
#include "physics/chara/bg_colli_internal.h"
#include "physics/chara/colli_item_reader.h"
#include "scenegfx/math/ka_matrix.h"
#include "scenegfx/math/ka_vector.h"

namespace bgcolli {

namespace {

constexpr int32_t kBgColliBoundsMarker = -1;
// Three floats of four bytes.
constexpr uint64_t kBgColliVertexBytes = 12;

KaVector BgColliPoint(const float xyz[3]) {
    return KaVector{xyz[0], xyz[1], xyz[2], 1.0f};
}

KaVector BgColliTransformed(const KaMatrix& m, const KaVector& v) {
    KaVector out;
    KaVecTransformCoord(&out, &m, &v);
    return out;
}

// The corner order sets the side the normal points to: (0,0,0), (1,0,0), (0,1,0) gives (0,0,1),
// and swapping two corners turns it round.
void BgColliAddTriangle(BgColliGroup* group, const KaVector& a, const KaVector& b, const KaVector& c,
                        int32_t attribute) {
    BgColliTriangle t{};
    t.corner[0] = a;
    t.corner[1] = b;
    t.corner[2] = c;
    KaVector e1 = b.Sub(a);
    KaVector e2 = c.Sub(a);
    KaVector n;
    KaVecCross(&n, &e1, &e2);
    n.w = 0.0f;
    KaVecNormalize(&n, nullptr);
    t.normal = n;
    // Indexing from x by axis relies on x, y and z lying next to each other in KaVector.
    const float* xyz[3] = {&a.x, &b.x, &c.x};
    for (int axis = 0; axis < 3; ++axis) {
        float lo = xyz[0][axis];
        float hi = lo;
        for (int k = 1; k < 3; ++k) {
            lo = xyz[k][axis] < lo ? xyz[k][axis] : lo;
            hi = xyz[k][axis] > hi ? xyz[k][axis] : hi;
        }
        // Bounds are in half units and coarse: a triangle from x 3 to x 9 gets 1 and 4.
        t.bounds[axis] = BgColli_Bound(lo);
        t.bounds[axis + 3] = BgColli_Bound(hi);
    }
    t.attribute = attribute;
    group->triangles.push_back(t);
}

// Reads one group's strips; false when the payload ends early or a count is negative.
bool BgColliReadStrips(ColliItemCursor& in, BgColliGroup* group, int32_t attribute, const KaMatrix& build) {
    int32_t strips = 0;
    if (!in.ReadInt32(&strips) || strips < 0) return false;
    for (int32_t s = 0; s < strips; ++s) {
        int32_t lists = 0;
        if (!in.ReadInt32(&lists) || lists < 0) return false;
        // Counts lists, not vertices, and restarts with each strip. All vertices of one list share
        // j, so lists 0 and 1 only fill the previous vertices, and each vertex of a later list
        // adds a triangle.
        int64_t j = 0;
        for (int32_t l = 0; l < lists; ++l, ++j) {
            int32_t c = 0;
            if (!in.ReadInt32(&c)) return false;
            // Widened first so that the largest c cannot overflow. A c of -1 is an empty list and
            // is accepted; anything lower fails.
            const int64_t vertices = int64_t{c} + 1;
            if (vertices < 0 || !in.Has(static_cast<uint64_t>(vertices) * kBgColliVertexBytes)) return false;
            for (int64_t v = 0; v < vertices; ++v) {
                float xyz[3];
                // The check of the whole list above covers this read, so its result is not tested.
                in.ReadFloats(xyz, 3);
                // The placement goes into the vertices here, so a set built with a real placement
                // already holds placed triangles.
                AddStripVertex(group, BgColliTransformed(build, BgColliPoint(xyz)), j, attribute);
            }
        }
    }
    return true;
}

bool BgColliReadSet(ColliItemCursor& in, BgColliSet* set, const KaMatrix& build) {
    int32_t first = 0;
    if (!in.ReadInt32(&first)) return false;
    set->noBounds = first == kBgColliBoundsMarker ? 0 : 1;
    // Without the marker the word just read is the origin's x, so reading starts again from the
    // beginning.
    if (set->noBounds != 0) in.Seek(0);
    float origin[3];
    int32_t blocks = 0;
    if (!in.ReadFloats(origin, 3) || !in.ReadFloat(&set->radius) || !in.ReadInt32(&blocks) || blocks < 0)
        return false;
    set->position = BgColliTransformed(build, BgColliPoint(origin));
    for (int32_t b = 0; b < blocks; ++b) {
        int32_t groups = 0;
        if (!in.ReadInt32(&groups) || groups < 0) return false;
        for (int32_t g = 0; g < groups; ++g) {
            auto* group = new BgColliGroup();
            // Added before its data is read, so that FreeSet also releases a half-read group when
            // the item turns out malformed.
            set->groups.push_back(group);
            int32_t attribute = 0;
            if (!in.ReadInt32(&attribute)) return false;
            if (set->noBounds == 0) {
                float centre[3];
                if (!in.ReadFloats(centre, 3) || !in.ReadFloat(&group->radius)) return false;
                group->centre = BgColliTransformed(build, BgColliPoint(centre));
            } else {
                // Without a bounding sphere there is nothing to reject the group by, so it is
                // marked for testing in every case.
                group->alwaysTest = 1;
            }
            if (!BgColliReadStrips(in, group, attribute, build)) return false;
        }
    }
    return true;
}

}  // namespace

State& Global() {
    // Created on first use and shared by all functions here: the map of sets, the two key counters
    // and the previous two strip vertices.
    static State state;
    return state;
}

// Frees the set and its groups but not the owner. A set that is in the map must also be taken out
// of it by the caller.
void FreeSet(BgColliSet* set) {
    if (set == nullptr) return;
    for (BgColliGroup* group : set->groups) delete group;
    delete set;
}

void AddStripVertex(BgColliGroup* group, const KaVector& v, int64_t j, int32_t attribute) {
    State& s = Global();
    // Vertices A, B, C, D with j 0 to 3 give (A, B, C) and then (C, B, D). Swapping the first two
    // corners at odd steps keeps the facing the same along the strip.
    if (j >= 2) {
        if ((j - 2) % 2 == 0) BgColliAddTriangle(group, s.previous2, s.previous1, v, attribute);
        else BgColliAddTriangle(group, s.previous1, s.previous2, v, attribute);
    }
    // The older vertex is replaced first; the other order would make both equal and flatten the
    // next triangle.
    s.previous2 = s.previous1;
    s.previous1 = v;
}

// The caller owns the set returned. Null means that the payload was not available or was
// malformed.
BgColliSet* BuildSetFromItem(int32_t bank, int32_t item, const KaMatrix& build) {
    ColliItemBytes bytes;
    if (!ColliItem_GetPayload(bank, item, "BgColli", &bytes)) return nullptr;
    State& s = Global();
    // The previous vertices carry over between sets, so a failed item must put them back or it
    // would change what the next strip starts from. After a success the new ones stay.
    const KaVector saved1 = s.previous1;
    const KaVector saved2 = s.previous2;
    auto* set = new BgColliSet();
    set->matrix = build;
    ColliItemCursor in(bytes);
    if (!BgColliReadSet(in, set, build)) {
        VoPrintError("BgColli: item %d of bank %d is malformed at byte %llu; nothing loaded", item, bank,
                     static_cast<unsigned long long>(in.At()));
        s.previous1 = saved1;
        s.previous2 = saved2;
        FreeSet(set);
        return nullptr;
    }
    return set;
}

}  // namespace bgcolli

using namespace bgcolli;

namespace {

BgColliSet* BgColliAt(int32_t key) {
    auto found = Global().sets.find(key);
    return found != Global().sets.end() ? found->second : nullptr;
}

KaMatrix BgColliPlacement(const KaVector* position, int32_t angle) {
    KaMatrix m;
    KaMatrixIdentity(&m);
    const KaVector zero{0, 0, 0, 0};
    // A null position means no shift.
    KaMatrixTranslate(&m, &m, position != nullptr ? position : &zero);
    KaMatrixRotateYAng(&m, &m, angle);
    return m;
}

// A static set under the key; false when the item loads nothing.
bool BgColliMakeStatic(int32_t key, int32_t bank, int32_t item, const KaVector* position, int32_t angle,
                       ColliHitListener* owner) {
    BgColliSet* set = BuildSetFromItem(bank, item, BgColliPlacement(position, angle));
    if (set == nullptr) return false;
    set->owner = owner;
    set->movable = 0;
    // The key must be free, as both callers check: assigning over an existing entry would lose the
    // old set without freeing it.
    Global().sets[key] = set;
    return true;
}

void BgColliErase(int32_t key) {
    auto found = Global().sets.find(key);
    if (found == Global().sets.end()) return;
    FreeSet(found->second);
    Global().sets.erase(found);
}

}  // namespace

int32_t BgColli_Bound(float coordinate) {
    const float half = coordinate * 0.5f;
    // Only NaN differs from itself. It has to be caught here because it would also pass both range
    // checks and reach the cast.
    if (!(half == half)) return 0;
    // Casting a float outside the int32 range is undefined, so both ends are held first. Exactly
    // -2147483648 still fits and goes through the cast.
    if (half >= 2147483648.0f) return INT32_MAX;
    if (half < -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(half);
}

int32_t BgColli_StaticKey(int32_t bank, int32_t item, int32_t k) {
    // Unsigned arithmetic makes the wrapping well defined. Bank 2, item 5, k 1 gives 0x20005 +
    // 0x1000000 = 0x1020005.
    const uint32_t key = (static_cast<uint32_t>(bank) << 16) + static_cast<uint32_t>(item) +
                         static_cast<uint32_t>(k) * 0x1000000u;
    return static_cast<int32_t>(key);
}

void BgColli_CreateSet(int32_t bank, int32_t item, const KaVector* position, int32_t angle, ColliHitListener* owner) {
    const int32_t key = BgColli_StaticKey(bank, item, 0);
    // An existing set stays as it is; the new position, angle and owner are ignored.
    if (BgColliAt(key) != nullptr) return;
    BgColliMakeStatic(key, bank, item, position, angle, owner);
}

int32_t BgColli_CreateSetUnique(int32_t bank, int32_t item, const KaVector* position, int32_t angle,
                                ColliHitListener* owner) {
    // 256 steps of 0x1000000 run once through the 32-bit range, so a further try would meet the
    // first key again.
    for (int32_t k = 0; k < BG_COLLI_UNIQUE_TRIES; ++k) {
        const int32_t key = BgColli_StaticKey(bank, item, k);
        if (BgColliAt(key) != nullptr) continue;
        // Only the first free key is used; -1 reports that the item did not load.
        return BgColliMakeStatic(key, bank, item, position, angle, owner) ? key : -1;
    }
    VoErrorTrapf(VO_TRAP_CLASS_GENERAL, "BgColli_CreateSetUnique: all %d keys of bank %d item %d are taken",
                 BG_COLLI_UNIQUE_TRIES, bank, item);
}

int32_t BgColli_CreateMovableSet(int32_t bank, int32_t item, const KaMatrix* matrix, ColliHitListener* owner) {
    State& s = Global();
    const int32_t key = BG_COLLI_MOVABLE_KEY_BASE + s.movableCounter;
    if (BgColliAt(key) == nullptr) {
        // Built with identity so that the vertices stay in the set's own space. The matrix is kept
        // beside them and can be replaced later through BgColli_SetMatrix, without rebuilding
        // triangles.
        KaMatrix identity;
        KaMatrixIdentity(&identity);
        BgColliSet* set = BuildSetFromItem(bank, item, identity);
        if (set != nullptr) {
            if (matrix != nullptr) set->matrix = *matrix;
            set->owner = owner;
            set->movable = 1;
            s.sets[key] = set;
        }
    }
    // Wrapping at 256 keeps movable keys within 0x30000 to 0x300FF, just below the one-frame keys.
    s.movableCounter = (s.movableCounter + 1) % 256;
    return key;
}

void BgColli_BuildStrip(BgColliGroup* group, const KaVector* vertices, int32_t count, int32_t attribute) {
    if (vertices == nullptr || count < 3)
        VoErrorTrapf(VO_TRAP_CLASS_GENERAL, "BgColli_BuildStrip: a strip needs 3 vertices, got %d", count);
    for (int32_t i = 0; i < count; ++i) {
        KaVector v = vertices[i];
        v.w = 1.0f;
        // The index serves as j, so the first two vertices add no triangle and nothing left from
        // an earlier strip joins this one.
        AddStripVertex(group, v, i, attribute);
    }
}

int32_t BgColli_CreateFrameSet(const KaVector* vertices, int32_t count, int32_t attribute, ColliHitListener* owner) {
    State& s = Global();
    if (s.frameCounter >= BG_COLLI_FRAME_SETS_MAX)
        VoErrorTrapf(VO_TRAP_CLASS_GENERAL, "BgColli_CreateFrameSet: %d one-frame sets in this frame",
                     BG_COLLI_FRAME_SETS_MAX);
    // Held by unique_ptr until the map takes the raw pointer, so leaving early does not leak the
    // set or its group.
    auto set = std::make_unique<BgColliSet>();
    auto group = std::make_unique<BgColliGroup>();
    group->alwaysTest = 1;
    BgColli_BuildStrip(group.get(), vertices, count, attribute);
    set->groups.push_back(group.release());
    set->position = KaVector{0, 0, 0, 1};
    KaMatrixIdentity(&set->matrix);
    set->owner = owner;
    set->noBounds = 1;
    const int32_t key = BG_COLLI_FRAME_KEY_BASE + s.frameCounter;
    // Frees whatever is still under the key; the assignment below would only overwrite the
    // pointer.
    BgColliErase(key);
    s.sets[key] = set.release();
    ++s.frameCounter;
    return key;
}

void BgColli_SetMatrix(int32_t key, const KaMatrix* matrix) {
    BgColliSet* set = BgColliAt(key);
    // Replaces the matrix alone; triangles, group centres and position stay as they were built.
    if (set != nullptr && matrix != nullptr) set->matrix = *matrix;
}

// Reaches only the key with k 0. A set that BgColli_CreateSetUnique placed at a higher k has to be
// deleted by the key it returned.
void BgColli_DeleteSet(int32_t bank, int32_t item) { BgColliErase(BgColli_StaticKey(bank, item, 0)); }
void BgColli_DeleteSetByKey(int32_t key) { BgColliErase(key); }
void BgColli_DeleteMovableSet(int32_t key) { BgColliErase(key); }

void BgColli_DeleteAll() {
    // The map holds raw pointers, so clearing it alone would free no set.
    for (auto& [key, set] : Global().sets) FreeSet(set);
    Global().sets.clear();
}

void BgColli_DeleteFrameSets() {
    auto& sets = Global().sets;
    // The map is ordered by key, so the one-frame sets form one run from the base key to the last.
    // Erase returns the next entry, since the erased iterator is no longer valid.
    for (auto it = sets.lower_bound(BG_COLLI_FRAME_KEY_BASE);
         it != sets.end() && it->first <= BG_COLLI_FRAME_KEY_LAST;) {
        FreeSet(it->second);
        it = sets.erase(it);
    }
    // The next one-frame set starts at the base key again; without this the count would reach its
    // limit and trap.
    Global().frameCounter = 0;
}

// The pointer is valid only until the set is deleted.
const BgColliSet* BgColli_FindSet(int32_t key) { return BgColliAt(key); }

ColliHitListener* BgColli_GetSetOwner(int32_t key) {
    BgColliSet* set = BgColliAt(key);
    return set != nullptr ? set->owner : nullptr;
}

int32_t BgColli_GetSetPosition(int32_t key, KaVector* out) {
    BgColliSet* set = BgColliAt(key);
    // On failure out is left untouched, so the return value has to be checked first.
    if (set == nullptr || out == nullptr) return 0;
    *out = set->position;
    return 1;
}

float BgColli_GetSetRadius(int32_t key) {
    BgColliSet* set = BgColliAt(key);
    return set != nullptr ? set->radius : 0.0f;
}

int32_t BgColli_IsSetMovable(int32_t key) {
    BgColliSet* set = BgColliAt(key);
    return set != nullptr ? set->movable : 0;
}

int32_t BgColli_GetSetMatrix(int32_t key, KaMatrix* out) {
    BgColliSet* set = BgColliAt(key);
    if (set == nullptr || out == nullptr) return 0;
    *out = set->matrix;
    return 1;
}

int32_t BgColli_GetSetCount() { return static_cast<int32_t>(Global().sets.size()); }
