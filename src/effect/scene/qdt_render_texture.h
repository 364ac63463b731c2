// QdtRenderTexture (node type 1007, registered by the game's start-up): an environment node that
// sends the drawing of its subtree into an off-screen texture registered under the record's id,
// so other nodes can draw with it through an external texture state of kind 2.
//
// Render-texture record _qdtRenderTextureInfo (at the node record's 0x5c):
//   0x00 s32 target id   0x04 s32 width   0x08 s32 height (texels)
#pragma once

#include <cstdint>

#include "effect/scene/qmx_draw_services.h"
#include "effect/scene/qmx_quimbel.h"

class QmxRenderTarget;

struct _qdtRenderTextureInfo {
    int32_t targetId;  // 0x00
    int32_t width;     // 0x04
    int32_t height;    // 0x08
};
static_assert(sizeof(_qdtRenderTextureInfo) == 12);

class QdtRenderTexture : public QmxQuimbel {
public:
    // Failed without a record or when the render target cannot be made; a failed node leaves
    // the current render target alone, so its subtree draws there.
    QdtRenderTexture(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
                     const QmxMakeParams* parameters);
    ~QdtRenderTexture() override;
    static uint32_t TypeId() { return QMX_NODE_TYPE_RENDER_TEXTURE; }
    static QmxQuimbel* Create(QmxQuimbel* parent, QmxQdtDataControl* control, const void* record,
                              const void* parameters);

    uint32_t GetType() override { return QMX_NODE_TYPE_RENDER_TEXTURE; }
    void Draw(QmxQuimbel*, QmxQuimbelSortManager*, int32_t) override;
    void DrawPost(QmxQuimbel*, QmxQuimbelSortManager*, int32_t) override;
    const char* GetName() override { return "Render Texture"; }
    int32_t IsEnvironmentNode() override { return 1; }

    QmxRenderTarget* GetRenderTarget() const { return m_Target; }

private:
    const _qdtRenderTextureInfo* m_Info = nullptr;
    QmxRenderTarget* m_Target = nullptr;
};
