// MomCoordinate (behaviour type 250): binds the node's world matrix once to another node or one of
// its parts (making it the node's matrix parent), follows the camera's position or look-at point
// every frame, or freezes the world matrix. MomDimensionConvert (type 251): converts the node's
// position between screen and world coordinates every frame.
#pragma once

#include <cstdint>

#include "effect/behaviour/qmx_momentum.h"
#include "framework/memory/ptr32.h"

inline constexpr int32_t QMX_MOM_BIND_NODE = 0;
inline constexpr int32_t QMX_MOM_BIND_FREEZE = -1;
inline constexpr int32_t QMX_MOM_BIND_CAMERA_TARGET = -2;
inline constexpr int32_t QMX_MOM_BIND_CAMERA_POSITION = -3;
inline constexpr int32_t QMX_MOM_BIND_PART = -4;

struct MomBinding {
    int32_t kind;             // 0
    int32_t dataId;           // 4
    int32_t translationOnly;  // 8: 1 keeps only the bound translation
    int32_t partIndex;        // 12: >= 0 by index; negative by name
    Ptr32<char> partName;     // 16
};
static_assert(sizeof(MomBinding) == 20);

struct MomCoordinateParams {
    int32_t entryCount;           // 0
    Ptr32<MomBinding> entries;    // 4
};
static_assert(sizeof(MomCoordinateParams) == 8);

struct MomDimensionConvertParams {
    int32_t direction;  // 0 world to screen; nonzero screen to world
    float distance;     // from the camera (screen to world)
    uint32_t flags;     // bit 0: strip rotation and scale
};
static_assert(sizeof(MomDimensionConvertParams) == 12);

class MomCoordinate : public QmxMomentum {
public:
    static constexpr uint32_t kTypeId = 250;
    MomCoordinate(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount);

    uint32_t GetType() override { return kTypeId; }
    void Apply(QmxQuimbel* node, QmxMatrix* output, int32_t* flag) override;

    int32_t GetBindingIndex() const { return m_Index; }

private:
    void Bind(QmxQuimbel* node, QmxMatrix* world, QmxMatrix* output, int32_t* flag);
    void FollowCamera(QmxQuimbel* node, QmxMatrix* output, int32_t* flag);

    int32_t m_Index = 0;
    MomBinding m_Binding{};
    const char* m_PartName = nullptr;
};

class MomDimensionConvert : public QmxMomentum {
public:
    static constexpr uint32_t kTypeId = 251;
    MomDimensionConvert(QmxQuimbel* node, const void* record, QmxEssence** essences, int32_t essenceCount);

    uint32_t GetType() override { return kTypeId; }
    void Apply(QmxQuimbel* node, QmxMatrix* output, int32_t* flag) override;

private:
    const MomDimensionConvertParams* m_Params = nullptr;
};
