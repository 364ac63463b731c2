// QdtFog (node type 450): an environment node that saves the environment's fog, applies its own
// for its subtree and restores the saved fog afterwards, so nested fog nodes unwind in order.
//
// Fog record _qdtFogInfo (at the node record's 0x5c):
//   0x00 s32 fog mode   0x04..0x10 f32 fog values 0 to 3 (tiny slots 0 to 3)
//   0x14 s32 nonzero: the clear colour becomes the fog colour in Draw
//   0x18 s32 on destruction: nonzero switches the fog off, zero applies this fog once more
//   0x1c s32 on destruction: nonzero restores the clear colour of construction time
#pragma once

#include <cstdint>

#include "effect/scene/qdt_environment_node.h"

class EscMaterial;

inline constexpr uint32_t QMX_NODE_TYPE_FOG = 450;
inline constexpr int32_t QMX_FOG_TINY_COUNT = 4;

struct _qdtFogInfo {
    int32_t mode;              // 0x00
    float values[4];           // 0x04
    int32_t setClearColor;     // 0x14
    int32_t offOnDestroy;      // 0x18
    int32_t restoreClearColor; // 0x1c
};
static_assert(sizeof(_qdtFogInfo) == 32);

// The environment's fog as a fog node saves and restores it.
struct QmxFogState {
    int32_t enabled;
    int32_t mode;
    uint32_t colour;
    float values[4];
};

class QdtFog : public QdtEnvironmentNode {
public:
    // Failed without a record or a colour essence (101).
    QdtFog(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
           const QmxMakeParams* parameters);
    ~QdtFog() override;
    static uint32_t TypeId() { return QMX_NODE_TYPE_FOG; }
    static QmxQuimbel* Create(QmxQuimbel* parent, QmxQdtDataControl* control, const void* record,
                              const void* parameters);

    uint32_t GetType() override { return QMX_NODE_TYPE_FOG; }
    void Update(QmxQuimbel*) override;
    void Draw(QmxQuimbel*, QmxQuimbelSortManager*, int32_t) override;
    void DrawPost(QmxQuimbel*, QmxQuimbelSortManager*, int32_t) override;
    const char* GetName() override { return "Fog"; }
    int32_t IsEnvironmentNode() override { return 1; }

private:
    void ApplyFog();

    const _qdtFogInfo* m_Info = nullptr;
    EscMaterial* m_Colour = nullptr;
    uint32_t m_ClearColorAtConstruction = 0;
    QmxFogState m_Saved = {};
};

// The environment's fog now, and the fog set back from a saved state.
QmxFogState QmxSaveFogState();
void QmxRestoreFogState(const QmxFogState& state);
