// QdtLensFlare (node type 203, "Lens Flare"): the node's world position projected to the screen
// and a chain of tinted squares drawn along the line from there through the screen centre. The
// brightness flickers between two bounds and follows the point's distance from the centre; the
// flare hides behind the camera and beyond a margin outside the screen.
#pragma once

#include <cstddef>
#include <cstdint>

#include "effect/scene/qdt_drawable.h"
#include "framework/memory/ptr32.h"

class QmxQdtDynamicPrimitive;

inline constexpr uint32_t QMX_NODE_TYPE_LENS_FLARE = 203;

struct _qdtLensFlareElement {
    float position;  // 0 at the projected point, 1 at the screen centre
    float size;      // edge length, px
    uint32_t colour; // ARGB
    float ul, vt, ur, vb;
};
static_assert(sizeof(_qdtLensFlareElement) == 28);

struct _qdtLensFlareInfo {
    int32_t elementCount;
    Ptr32<const _qdtLensFlareElement> elements;
    int32_t highestAlpha;
    int32_t lowestAlpha;
    float z;
    float margin;       // px outside the screen the point may lie; below 1e-7 none
    float innerRadius;  // px from the centre
    int32_t innerAlpha;
    float outerRadius;
    int32_t outerAlpha;
};
static_assert(sizeof(_qdtLensFlareInfo) == 40);
static_assert(offsetof(_qdtLensFlareInfo, outerAlpha) == 36);

class QdtLensFlare : public QdtDrawable {
public:
    QdtLensFlare(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
                 const QmxMakeParams* parameters);
    ~QdtLensFlare() override;

    static uint32_t TypeId() { return QMX_NODE_TYPE_LENS_FLARE; }
    static QmxQuimbel* Create(QmxQuimbel* parent, QmxQdtDataControl* control, const void* record,
                              const void* parameters) {
        return QdtCreateNode<QdtLensFlare>(parent, control, record, parameters);
    }

    uint32_t GetType() override { return QMX_NODE_TYPE_LENS_FLARE; }
    void Update(QmxQuimbel* parent) override;
    void Draw(QmxQuimbel* parent, QmxQuimbelSortManager* sorter, int32_t passCode) override;
    const char* GetName() override { return "Lens Flare"; }

    bool IsHidden() const { return m_Hidden; }
    float GetScreenX() const { return m_ScreenX; }
    float GetScreenY() const { return m_ScreenY; }
    // The flare's alpha for base alpha b at distance r from the centre of a screen w wide.
    static int32_t FlareAlpha(const _qdtLensFlareInfo& info, int32_t b, float r, float w);

private:
    const _qdtLensFlareInfo* m_Info = nullptr;
    const _qdtLensFlareElement* m_Elements = nullptr;
    QmxQdtDynamicPrimitive* m_Primitive = nullptr;
    EscMaterial* m_Material = nullptr;
    EscTexture* m_Texture = nullptr;
    bool m_Hidden = true;
    float m_ScreenX = 0.0f;
    float m_ScreenY = 0.0f;
    int32_t m_VertexCount = 0;
};

// The element array a lens flare record names, for the checked tree walk: its offset and its
// size in bytes (computed in 64 bits). False for a negative count.
bool QdtLensFlareElementBytes(const _qdtLensFlareInfo& info, uint64_t* bytes);
