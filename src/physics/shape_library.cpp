/*
 * Fills a fixed table of numbered primitive shapes and a map of polygon shapes keyed by bare file
 * name, both from constant tables, and serves them through one process-wide instance. The free
 * functions at the end forward to that instance, so creation has to come before any lookup that
 * expects a shape; without an instance lookups give null. The library holds one reference per
 * stored shape and gives it back in Clear. Lookups hand out the stored pointer without adding a
 * reference.
 */
#include "physics/shape_library.h"

#include "framework/base/vo_debug.h"
#include "physics/collision_shape.h"
#include "physics/polygons_shape.h"

namespace {

ShapeLibrary* g_ShapeLibrary = nullptr;

// Box is the zero value, so an entry left out of the table below would silently become a box with
// zero extents.
enum class PrimitiveKind { Box, Capsule, Cylinder, Cone, Sphere, Compound };

// One row of the table. The kind decides which of the numbers are read; the others stay 0 and are
// ignored.
struct PrimitiveEntry {
    PrimitiveKind kind;
    int32_t axis;  // capsule, cylinder and cone only
    float a, b, c;  // box: half extents; capsule: radius, height; cylinder: radius, half height;
                    // cone: radius, height; sphere: radius
};

// Row i describes slot i + 1, as slot 0 has no row: slot 6 is kPrimitives[5], a capsule on axis 2
// with radius 0.525 and height 2.1. Inserting or removing a row renumbers every slot after it, so
// callers' indices would then mean other shapes.
constexpr PrimitiveEntry kPrimitives[ShapeLibrary::kSlotCount - 1] = {
    {PrimitiveKind::Box, 0, 1.0f, 0.52f, 2.4f},          // 1
    {PrimitiveKind::Box, 0, 0.16f, 0.45f, 1.1f},         // 2
    {PrimitiveKind::Box, 0, 1.0f, 0.9f, 2.4f},           // 3
    {PrimitiveKind::Box, 0, 1.0f, 0.7f, 2.55f},          // 4
    {PrimitiveKind::Box, 0, 0.25f, 0.15f, 0.25f},        // 5
    {PrimitiveKind::Capsule, 2, 0.525f, 2.1f, 0.0f},     // 6
    {PrimitiveKind::Capsule, 2, 0.825f, 2.7f, 0.0f},     // 7
    {PrimitiveKind::Capsule, 2, 7.35f, 28.5f, 0.0f},     // 8
    {PrimitiveKind::Capsule, 2, 5.2875f, 31.5f, 0.0f},   // 9
    {PrimitiveKind::Cylinder, 1, 0.7f, 1.0f, 0.0f},      // 10
    {PrimitiveKind::Sphere, 0, 0.9f, 0.0f, 0.0f},        // 11
    {PrimitiveKind::Sphere, 0, 0.9f, 0.0f, 0.0f},        // 12
    {PrimitiveKind::Box, 0, 5.0f, 10.0f, 2.5f},          // 13
    {PrimitiveKind::Box, 0, 1.0f, 1.0f, 1.0f},           // 14
    {PrimitiveKind::Sphere, 0, 1.0f, 0.0f, 0.0f},        // 15
    {PrimitiveKind::Sphere, 0, 2.0f, 0.0f, 0.0f},        // 16
    {PrimitiveKind::Box, 0, 0.75f, 0.75f, 0.75f},        // 17
    {PrimitiveKind::Box, 0, 0.65f, 0.05f, 0.15f},        // 18
    {PrimitiveKind::Box, 0, 0.75f, 0.75f, 0.1f},         // 19
    {PrimitiveKind::Cone, 1, 0.25f, 1.03f, 0.0f},        // 20
    {PrimitiveKind::Cylinder, 1, 0.47f, 0.75f, 0.0f},    // 21
    {PrimitiveKind::Cylinder, 1, 1.0f, 2.0f, 0.0f},      // 22
    {PrimitiveKind::Capsule, 0, 0.7f, 0.55f, 0.0f},      // 23
    {PrimitiveKind::Capsule, 0, 1.05f, 0.825f, 0.0f},    // 24
    {PrimitiveKind::Capsule, 0, 1.4f, 1.1f, 0.0f},       // 25
    {PrimitiveKind::Box, 0, 4.0f, 18.0f, 4.0f},          // 26
    {PrimitiveKind::Compound, 0, 0.0f, 0.0f, 0.0f},      // 27
    {PrimitiveKind::Compound, 0, 0.0f, 0.0f, 0.0f},      // 28: filled by its first user
    {PrimitiveKind::Cylinder, 1, 0.22f, 0.19f, 0.0f},    // 29
    {PrimitiveKind::Cylinder, 1, 0.2f, 0.8f, 0.0f},      // 30
    {PrimitiveKind::Compound, 0, 0.0f, 0.0f, 0.0f},      // 31: filled by its first user
    {PrimitiveKind::Compound, 0, 0.0f, 0.0f, 0.0f},      // 32
    {PrimitiveKind::Compound, 0, 0.0f, 0.0f, 0.0f},      // 33
    {PrimitiveKind::Compound, 0, 0.0f, 0.0f, 0.0f},      // 34
    {PrimitiveKind::Compound, 0, 0.0f, 0.0f, 0.0f},      // 35
    {PrimitiveKind::Box, 0, 0.1f, 0.3f, 0.1f},           // 36
    {PrimitiveKind::Box, 0, 0.25f, 0.1f, 0.1f},          // 37
};

// The position here is the index ShapeLibrary_GetPolygonFilePath takes, and the name itself is the
// map key. Names must stay distinct: a repeated one would overwrite the first shape's pointer and
// its reference could not be released.
constexpr const char* kPolygonFiles[] = {
    "ZEZ2_O_O_St1_YM.col",      "ZEZ2_O_O_St2_YM.col",       "ZEZ2_O_O_St3_LS_C1.col",
    "ZEZ2_O_O_St3_LH_C2.col",   "ZEZ2_O_O_St3_ZY_C3_A.col",  "ZEZ2_O_O_St3_ZY_C3_B.col",
    "ZEZ2_O_O_St3_YZ_C4.col",   "ZEZ2_O_O_St3_YZ_C4_Water.col", "ZEZ2_O_O_St4_LS_C3.col",
    "ZEZ2_O_O_St4_LS_C4.col",
};

constexpr const char* kPolygonFolder = "fs/collision/";

}  // namespace

// Reads only the constant tables, so it works before the library exists. The count follows the
// array: with ten names, index 9 is the last that gives a path, while 10 and -1 give an empty
// string.
std::string ShapeLibrary_GetPolygonFilePath(int32_t index) {
    constexpr int32_t count = static_cast<int32_t>(sizeof(kPolygonFiles) / sizeof(kPolygonFiles[0]));
    return index >= 0 && index < count ? std::string(kPolygonFolder) + kPolygonFiles[index] : std::string();
}

namespace {

// The new shape goes to the library, which releases it in Clear. A compound is made with no
// children and ignores the numbers of its row. A new kind needs its own case, or its slots stay
// null.
CollisionShape* MakePrimitive(const PrimitiveEntry& entry) {
    switch (entry.kind) {
        case PrimitiveKind::Box: return new BoxShape(entry.a, entry.b, entry.c);
        case PrimitiveKind::Capsule: return new CapsuleShape(entry.axis, entry.a, entry.b);
        case PrimitiveKind::Cylinder: return new CylinderShape(entry.axis, entry.a, entry.b);
        case PrimitiveKind::Cone: return NewConeShape(entry.axis, entry.a, entry.b);
        case PrimitiveKind::Sphere: return new SphereShape(entry.a);
        case PrimitiveKind::Compound: return new CompoundShape();
    }
    return nullptr;
}

}  // namespace

// Clearing first lets a repeated Build release the old shapes instead of overwriting their
// pointers.
void ShapeLibrary::Build() {
    Clear();
    for (int32_t slot = 1; slot < kSlotCount; ++slot) m_Slots[slot] = MakePrimitive(kPrimitives[slot - 1]);
    // The folder is added only for loading; the key stays the bare name that FindShape expects.
    for (const char* name : kPolygonFiles)
        m_PolygonShapes[name] = NewPolygonsShape((std::string(kPolygonFolder) + name).c_str(), kPolygonAttributeMask);
}

// Leaves the map empty and every slot null, so a second call finds nothing to release. That
// matters because ShapeLibrary_Destroy clears and the destructor then clears again.
void ShapeLibrary::Clear() {
    for (auto& [name, shape] : m_PolygonShapes) shape->Release();
    m_PolygonShapes.clear();
    for (CollisionShape*& slot : m_Slots) {
        if (slot) slot->Release();
        slot = nullptr;
    }
}

// Slot 0 is in range but never filled, so it gives null without a message; -1 or 38 gives null and
// prints the error.
CollisionShape* ShapeLibrary::GetShape(int32_t index) const {
    if (index < 0 || index >= kSlotCount) {
        VoPrintError("[ShapeLibrary] shape index %d outside 0 to %d\n", index, kSlotCount - 1);
        return nullptr;
    }
    return m_Slots[index];
}

PolygonsShape* ShapeLibrary::FindShape(const char* name) const {
    // Building the std::string key from a null pointer would be undefined.
    if (!name) return nullptr;
    const auto it = m_PolygonShapes.find(name);
    return it == m_PolygonShapes.end() ? nullptr : it->second;
}

// A second call keeps the existing library, and with it the pointers already handed out.
void ShapeLibrary_Create() {
    if (g_ShapeLibrary) return;
    g_ShapeLibrary = new ShapeLibrary();
    g_ShapeLibrary->Build();
}

void ShapeLibrary_Destroy() {
    if (!g_ShapeLibrary) return;
    g_ShapeLibrary->Clear();
    delete g_ShapeLibrary;
    // Resetting the pointer makes later lookups give null and lets ShapeLibrary_Create build
    // afresh.
    g_ShapeLibrary = nullptr;
}

CollisionShape* ShapeLibrary_GetShape(int32_t index) {
    return g_ShapeLibrary ? g_ShapeLibrary->GetShape(index) : nullptr;
}

PolygonsShape* ShapeLibrary_FindShape(const char* name) {
    return g_ShapeLibrary ? g_ShapeLibrary->FindShape(name) : nullptr;
}
