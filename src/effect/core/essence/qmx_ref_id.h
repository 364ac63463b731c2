// Reference ids of the 2D cell data: the kind of an element is its id shifted right by 18 (kinds
// 0-16; larger ids have none), the lower 18 bits number it. The elements these functions accept
// begin with their own reference id word. Kinds map to essence type ids and flags, and most
// kinds name their fields through a descriptor list.
#pragma once

#include <cstdint>

inline constexpr uint32_t QMX_REF_KIND_SHIFT = 18;
inline constexpr uint32_t QMX_REF_KIND_COUNT = 17;

struct QmxRefField {
    const char* name;
    int32_t number;  // equal to its position in the list
    int32_t offset;  // in the element
    uint32_t typeCode;
};

struct QmxRefFieldList {
    const QmxRefField* descriptors;  // null (count -1) for kinds without names
    int32_t count;
};

inline uint32_t QmxRefKindOf(uint32_t id) { return id >> QMX_REF_KIND_SHIFT; }

uint32_t QmxRefKindTypeId(uint32_t kind);
uint32_t QmxRefKindFlags(uint32_t kind);
// The kind's list entry for an element of kinds 1-16; null otherwise or for a null element.
const QmxRefFieldList* QmxRefFieldTable(const void* element);
const QmxRefField* QmxRefFieldDescriptor(const void* element, int32_t number);
void* QmxRefFieldAddress(void* element, int32_t number);
// Case-sensitive byte comparison of the names.
const QmxRefField* QmxRefFieldByName(const QmxRefFieldList* list, const char* name);
// The id with its lower 18 bits cleared, plus 1 for kind 12.
uint32_t QmxRefKindCode(uint32_t id);

void* QmxIsTransitionRef(void* element);
void* QmxIsHandleRef(void* element);
void* QmxAsCellUnitElement(void* element);
void* QmxCellUnitNextElement(void* element);
// Word 11 of a flat or Gouraud unit element (the state a node attached to it).
void* QmxCellUnitElementLink(void* element);
// Four corner colours (left-top, left-bottom, right-top, right-bottom): a flat element's one
// colour four times into out, or a Gouraud element's own four; null for other kinds.
const uint32_t* QmxCellUnitColors(const void* element, uint32_t* out);
uint32_t* QmxCellUnitBlendColors(const void* element, uint32_t* out, uint32_t color, int32_t mode);
// 0 flat (kinds 3, 4), 1 Gouraud (5, 6), 2 rectangle collision (12), 3 coordinate system (16),
// 4 anything else.
uint32_t QmxCellUnitKindOf(uint32_t id);
uint32_t QmxShotFrameListOf(uint32_t id);
uint32_t QmxShotFrameKindOf(uint32_t list);
const char* QmxShotFrameListTypeName(uint32_t list);
const char* QmxShotFrameElementTypeName(uint32_t list);
const char* QmxShotFrameParamTypeName(uint32_t list);

// The crop's texture rectangle (U0, V0, U1, V1 at its words 2-5) as left, top, right, bottom:
// flip 1 mirrors horizontally, 2 vertically, 3 both; any other value none.
void QmxFlipCellRect(float* out, const void* crop, int32_t flip);
// out = {|U1 - U0|, |V1 - V0|}.
void QmxCropExtent(const void* crop, float* out);
// Zeroes a 60-byte arrangement work record with scale x and y (words 11 and 12) 1.0.
void QmxInitArrangeWork(void* record);

inline uint32_t QmxItemRefEssenceType(uint32_t kind) { return QmxRefKindTypeId(kind); }
inline const QmxRefField* QmxItemFieldInfo(const void* element, int32_t number) { return QmxRefFieldDescriptor(element, number); }
inline void* QmxItemFieldAddress(void* element, int32_t number) { return QmxRefFieldAddress(element, number); }
inline void* QmxItemGetAttachedState(void* element) { return QmxCellUnitElementLink(element); }
