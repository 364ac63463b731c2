/*
 * Interprets reference elements, whose first word is an id that contains their kind. The kind
 * indexes parallel tables giving a type id, flags and named fields, and it decides which words the
 * cell unit helpers read. Field lookups go from element to kind to table to descriptor, and end in
 * null when a step fails. The remaining helpers translate kinds to smaller codes and work on crop
 * rectangles and arrange records.
 */
#include "effect/core/essence/qmx_ref_id.h"

#include <cmath>
#include <cstring>

#include "effect/core/qmx_material.h"
#include "framework/memory/arena.h"

namespace {

struct RefKind {
    uint16_t typeId;
    uint16_t flags;
};

// Indexed by kind. Several kinds share a type id (3 and 4, 5 and 6, 8 to 10), so a type id alone
// does not give the kind back.
constexpr RefKind kRefKinds[QMX_REF_KIND_COUNT] = {
    {0, 0},         {1008, 0x2000}, {1014, 0x2001}, {1011, 0x4002}, {1011, 0x4000}, {1012, 0x4002},
    {1012, 0x4000}, {1009, 0x8000}, {1013, 0},      {1013, 0},      {1013, 0},      {1015, 0x2000},
    {1016, 0x2000}, {1017, 0x2000}, {1019, 0x2000}, {0, 0},         {1020, 0x2000},
};

constexpr uint32_t kRefFloat = 0x102;
constexpr uint32_t kRefColor = 0x103;
constexpr uint32_t kRefHandleValue = 0x100;
constexpr uint32_t kRefHandle = 0x1030007;
constexpr uint32_t kRefIndex = 0x30008;

// Each row holds name, number, byte offset and value type. The number must equal the row's
// position, or `QmxRefFieldDescriptor` rejects it.
constexpr QmxRefField kRefCropFields[] = {
    {"UV_U0", 0, 8, kRefFloat}, {"UV_V0", 1, 12, kRefFloat}, {"UV_U1", 2, 16, kRefFloat}, {"UV_V1", 3, 20, kRefFloat}};
constexpr QmxRefField kRefFlatFields[] = {
    {"_fSizeW", 0, 24, kRefFloat},  {"_fSizeH", 1, 28, kRefFloat},   {"_fPivotX", 2, 32, kRefFloat},
    {"_fPivotY", 3, 36, kRefFloat}, {"_uCol", 4, 48, kRefColor},     {"ref_handle", 5, 4, kRefHandle},
    {"ref_index", 6, 8, kRefIndex}};
// The four corner colours must stay adjacent from byte 48 on: `QmxCellUnitColors` returns them as
// one array.
constexpr QmxRefField kRefGouraudFields[] = {
    {"_fSizeW", 0, 24, kRefFloat},  {"_fSizeH", 1, 28, kRefFloat},  {"_fPivotX", 2, 32, kRefFloat},
    {"_fPivotY", 3, 36, kRefFloat}, {"_uColLT", 4, 48, kRefColor},  {"_uColLB", 5, 52, kRefColor},
    {"_uColRT", 6, 56, kRefColor},  {"_uColRB", 7, 60, kRefColor},  {"ref_handle", 8, 4, kRefHandle},
    {"ref_index", 9, 8, kRefIndex}};
// Rows follow the field number, not the offset: the handle and index come last here but lie before
// the position in the record.
constexpr QmxRefField kRefArrangeFields[] = {
    {"PosX", 0, 28, kRefFloat},   {"PosY", 1, 32, kRefFloat},   {"PosZ", 2, 36, kRefFloat},
    {"Rot", 3, 40, kRefFloat},    {"ScaleX", 4, 44, kRefFloat}, {"ScaleY", 5, 48, kRefFloat},
    {"ref_handle", 6, 20, kRefHandle}, {"ref_index", 7, 24, kRefIndex}};
constexpr QmxRefField kRefWorkFields[] = {
    {"m_uCol", 0, 12, kRefColor},       {"m_vTrans_x", 1, 16, kRefFloat},  {"m_vTrans_y", 2, 20, kRefFloat},
    {"m_vTrans_z", 3, 24, kRefFloat},   {"m_vScale_x", 4, 32, kRefFloat},  {"m_vScale_y", 5, 36, kRefFloat},
    {"m_vScale_z", 6, 40, kRefFloat},   {"m_vRotate_x", 7, 48, kRefFloat}, {"m_vRotate_y", 8, 52, kRefFloat},
    {"m_vRotate_z", 9, 56, kRefFloat}};
constexpr QmxRefField kRefHandleFields[] = {{"val", 0, 4, kRefHandleValue}};

template <size_t N>
constexpr QmxRefFieldList RefList(const QmxRefField (&fields)[N]) {
    return {fields, static_cast<int32_t>(N)};
}
// A null list with count -1 marks a kind without named fields; the lookups test the pointer before
// using the list.
constexpr QmxRefFieldList kRefNone = {nullptr, -1};

// Must stay in step with `kRefKinds`: entry 3 describes kind 3. Kinds 1, 3, 5, 7, 13 and 14 have
// fields.
constexpr QmxRefFieldList kRefFieldTables[QMX_REF_KIND_COUNT] = {
    kRefNone, RefList(kRefCropFields),    kRefNone, RefList(kRefFlatFields), kRefNone, RefList(kRefGouraudFields),
    kRefNone, RefList(kRefArrangeFields), kRefNone, kRefNone,                kRefNone, kRefNone,
    kRefNone, RefList(kRefWorkFields),    RefList(kRefHandleFields), kRefNone, kRefNone,
};

constexpr const char* kShotFrameListTypes[] = {"EscShotFrameListRefMinMaxArray", "EscShotFrameListRefMinMaxOnePrmArray",
                                               "EscShotFrameListRefMinMaxFullPrmArray"};
constexpr const char* kShotFrameElementTypes[] = {"EscShotFrameListRefMinMax", "EscShotFrameListRefMinMaxOnePrm",
                                                  "EscShotFrameListRefMinMaxFullPrm"};
constexpr const char* kShotFrameParamTypes[] = {"qmxShotFramePrm", "qmxShotFrameOnePrm", "qmxShotFrameFullPrm"};

// A null element gives a value past the last kind, so callers that compare against a kind need no
// null check of their own.
uint32_t RefElementKind(const void* element) {
    return element == nullptr ? QMX_REF_KIND_COUNT : QmxRefKindOf(*static_cast<const uint32_t*>(element));
}

// Takes a word index, not a byte offset: word 12 is byte 48. Copying avoids any demand on the
// element's alignment.
uint32_t RefWord(const void* element, uint32_t word) {
    uint32_t value;
    std::memcpy(&value, static_cast<const uint8_t*>(element) + word * 4, 4);
    return value;
}

float RefFloat(const void* element, uint32_t word) {
    float value;
    std::memcpy(&value, static_cast<const uint8_t*>(element) + word * 4, 4);
    return value;
}

bool RefIsCellUnit(uint32_t kind) {
    return kind == 3 || kind == 5;
}

}  // namespace

uint32_t QmxRefKindTypeId(uint32_t kind) {
    // 0 is ambiguous: it stands for a kind out of range as well as for kinds 0 and 15, whose table
    // entries are 0.
    return kind < QMX_REF_KIND_COUNT ? kRefKinds[kind].typeId : 0;
}

uint32_t QmxRefKindFlags(uint32_t kind) {
    return kind < QMX_REF_KIND_COUNT ? kRefKinds[kind].flags : 0;
}

const QmxRefFieldList* QmxRefFieldTable(const void* element) {
    const uint32_t kind = RefElementKind(element);
    // A valid kind without fields yields a list with null descriptors, not a null list, so callers
    // must check both.
    return kind >= 1 && kind < QMX_REF_KIND_COUNT ? &kRefFieldTables[kind] : nullptr;
}

const QmxRefField* QmxRefFieldDescriptor(const void* element, int32_t number) {
    const QmxRefFieldList* list = QmxRefFieldTable(element);
    if (list == nullptr || list->descriptors == nullptr || number < 0 || number >= list->count) return nullptr;
    const QmxRefField* field = &list->descriptors[number];
    return field->number == number ? field : nullptr;
}

void* QmxRefFieldAddress(void* element, int32_t number) {
    const QmxRefField* field = QmxRefFieldDescriptor(element, number);
    // For a kind 5 element, number 6 gives the element's address plus 56.
    return field == nullptr ? nullptr : static_cast<uint8_t*>(element) + field->offset;
}

const QmxRefField* QmxRefFieldByName(const QmxRefFieldList* list, const char* name) {
    if (list == nullptr || list->descriptors == nullptr || name == nullptr) return nullptr;
    for (int32_t i = 0; i < list->count; ++i)
        if (std::strcmp(list->descriptors[i].name, name) == 0) return &list->descriptors[i];
    return nullptr;
}

uint32_t QmxRefKindCode(uint32_t id) {
    // Drops the bits below `QMX_REF_KIND_SHIFT`, so ids that differ only there share a code; kind
    // 12 is set apart by a low bit of 1.
    return (id & ~((1u << QMX_REF_KIND_SHIFT) - 1)) + (QmxRefKindOf(id) == 12 ? 1u : 0u);
}

void* QmxIsTransitionRef(void* element) {
    return RefElementKind(element) == 11 ? element : nullptr;
}

void* QmxIsHandleRef(void* element) {
    return RefElementKind(element) == 14 ? element : nullptr;
}

void* QmxAsCellUnitElement(void* element) {
    return RefIsCellUnit(RefElementKind(element)) ? element : nullptr;
}

void* QmxCellUnitNextElement(void* element) {
    const uint32_t kind = RefElementKind(element);
    if (!RefIsCellUnit(kind)) return nullptr;
    // The step is the element's size: the last colour ends at 48 + 4 = 52 for kind 3 and at 60 + 4
    // = 64 for kind 5. Nothing here detects the end of a list, so the caller must count.
    return static_cast<uint8_t*>(element) + (kind == 3 ? 52 : 64);
}

void* QmxCellUnitElementLink(void* element) {
    if (!RefIsCellUnit(RefElementKind(element))) return nullptr;
    // Word 11 is byte 44, just before the colours; it holds an arena offset, not a pointer.
    return arena::AtOffset(RefWord(element, 11));
}

// Callers must use the returned pointer, not `out`. Kind 3 has one colour, repeated four times
// into `out`; kind 5 leaves `out` untouched and returns a pointer into the element, valid only as
// long as the element is.
const uint32_t* QmxCellUnitColors(const void* element, uint32_t* out) {
    const uint32_t kind = RefElementKind(element);
    if (kind == 3) {
        for (int i = 0; i < 4; ++i) out[i] = RefWord(element, 12);
        return out;
    }
    if (kind == 5) return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(element) + 48);
    return nullptr;
}

uint32_t* QmxCellUnitBlendColors(const void* element, uint32_t* out, uint32_t color, int32_t mode) {
    const uint32_t kind = RefElementKind(element);
    if (!RefIsCellUnit(kind)) return nullptr;
    // Kind 3 blends word 12 four times and kind 5 blends words 12 to 15. The result goes to `out`
    // in both cases, so the element keeps its colours.
    for (uint32_t i = 0; i < 4; ++i) out[i] = QmxBlendColor(RefWord(element, kind == 3 ? 12 : 12 + i), color, mode);
    return out;
}

uint32_t QmxCellUnitKindOf(uint32_t id) {
    switch (QmxRefKindOf(id)) {
        case 3:
        case 4:
            return 0;
        case 5:
        case 6:
            return 1;
        case 12:
            return 2;
        case 16:
            return 3;
        // 4 means that the id is no cell unit kind known here.
        default:
            return 4;
    }
}

uint32_t QmxShotFrameListOf(uint32_t id) {
    const uint32_t kind = QmxRefKindOf(id);
    // Kinds 8, 9 and 10 become lists 0, 1 and 2, and 3 means none. `QmxShotFrameKindOf` reverses
    // this and turns 3 into 0.
    return kind >= 8 && kind <= 10 ? kind - 8 : 3;
}

uint32_t QmxShotFrameKindOf(uint32_t list) {
    return list <= 2 ? list + 8 : 0;
}

const char* QmxShotFrameListTypeName(uint32_t list) {
    // Only the low 16 bits select the list, so 0x10001 names list 1. The two functions below mask
    // in the same way.
    return (list & 0xFFFF) <= 2 ? kShotFrameListTypes[list & 0xFFFF] : nullptr;
}

const char* QmxShotFrameElementTypeName(uint32_t list) {
    return (list & 0xFFFF) <= 2 ? kShotFrameElementTypes[list & 0xFFFF] : nullptr;
}

const char* QmxShotFrameParamTypeName(uint32_t list) {
    return (list & 0xFFFF) <= 2 ? kShotFrameParamTypes[list & 0xFFFF] : nullptr;
}

void QmxFlipCellRect(float* out, const void* crop, int32_t flip) {
    const float u0 = RefFloat(crop, 2);
    const float v0 = RefFloat(crop, 3);
    const float u1 = RefFloat(crop, 4);
    const float v1 = RefFloat(crop, 5);
    // 1 swaps left and right, 2 top and bottom, 3 both; other values copy the rectangle as it is.
    // With u from 0.25 to 0.5, flip 1 writes 0.5 first and 0.25 third.
    const bool horizontal = flip == 1 || flip == 3;
    const bool vertical = flip == 2 || flip == 3;
    out[0] = horizontal ? u1 : u0;
    out[1] = vertical ? v1 : v0;
    out[2] = horizontal ? u0 : u1;
    out[3] = vertical ? v0 : v1;
}

void QmxCropExtent(const void* crop, float* out) {
    // The absolute value keeps the extent positive for a crop stored back to front: u from 0.75 to
    // 0.25 still gives 0.5.
    out[0] = std::fabs(RefFloat(crop, 4) - RefFloat(crop, 2));
    out[1] = std::fabs(RefFloat(crop, 5) - RefFloat(crop, 3));
}

void QmxInitArrangeWork(void* record) {
    // The id word is cleared too, so the caller must fill in the id and any other field after this
    // call. The record must have room for 60 bytes.
    std::memset(record, 0, 60);
    const float one = 1.0f;
    // Bytes 44 and 48 are the `ScaleX` and `ScaleY` fields; left at 0 they would shrink the cell
    // to nothing.
    std::memcpy(static_cast<uint8_t*>(record) + 44, &one, 4);
    std::memcpy(static_cast<uint8_t*>(record) + 48, &one, 4);
}
