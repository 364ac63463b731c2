// QdtMask (node type 1002): an environment node that hands a textured quad to a mask object
// before its subtree is drawn and ends the mask after it. The mask object's operations are empty
// in this program, so the node's visible effect is its debug rectangle.
//
// Mask record _qdtMaskInfo (at the node record's 0x5c), f32 corners in screen units:
//   0x00 (not used)   0x04 corner 0 x, 0x08 y (texture left, top)
//   0x0c corner 1 x, 0x10 y (left, bottom)   0x14 corner 2 x, 0x18 y (right, top)
//   0x1c corner 3 x, 0x20 y (right, bottom)
#pragma once

#include <cstdint>

#include "effect/scene/qmx_quimbel.h"

class EscTexture;

inline constexpr uint32_t QMX_NODE_TYPE_MASK = 1002;
inline constexpr uint32_t QMX_MASK_DEBUG_COLOUR = 0x80FFFFFFu;

struct QmxQdtMaskInfo {
    uint32_t word00;       // 0x00
    float corners[4][2];   // 0x04
};
static_assert(sizeof(QmxQdtMaskInfo) == 36);

class QmxMaskBase : public QmxBase {
public:
    virtual void SetCorner(int32_t, float, float, float, float) {}
    virtual void Begin(const QmxMatrix*, void*) {}
    virtual void End() {}
};

class QmxMask : public QmxMaskBase {
public:
    void SetCorner(int32_t, float, float, float, float) override {}
    void Begin(const QmxMatrix*, void*) override {}
    void End() override {}
};

class QdtMask : public QmxQuimbel {
public:
    QdtMask(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
            const QmxMakeParams* parameters);
    ~QdtMask() override;
    static uint32_t TypeId() { return QMX_NODE_TYPE_MASK; }
    static QmxQuimbel* Create(QmxQuimbel* parent, QmxQdtDataControl* control, const void* record,
                              const void* parameters);

    uint32_t GetType() override { return QMX_NODE_TYPE_MASK; }
    void Update(QmxQuimbel*) override;
    void Draw(QmxQuimbel*, QmxQuimbelSortManager*, int32_t) override;
    void DrawPost(QmxQuimbel*, QmxQuimbelSortManager*, int32_t) override;
    float GetCameraDistanceSq(const QmxCameraRecord*) override { return 1.0f; }
    float GetCameraDepthSq(const QmxCameraRecord*) override { return 1.0f; }
    const char* GetName() override { return "Mask"; }
    int32_t IsEnvironmentNode() override { return 1; }

    QmxMaskBase* GetMask() const { return m_Mask; }
    // Puts another mask object in place (the node owns and deletes it) and gives its corners.
    void ReplaceMask(QmxMaskBase* mask);

private:
    void SetRecordCorners();

    const QmxQdtMaskInfo* m_Info = nullptr;
    QmxMaskBase* m_Mask = nullptr;
    EscTexture* m_Texture = nullptr;
};
