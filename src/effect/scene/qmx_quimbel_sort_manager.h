// The sort manager: collects the nodes a frame's draw traversal hands in, orders them by layer,
// sub-priority, group and camera depth, and draws them layer by layer in three passes (opaque,
// translucent, optional third), putting back for each item the graphics layer's layer-draw state
// that was current when it was handed in. Environment nodes (camera, light, fog, mask, render
// texture) go to per-layer lists, are drawn before the layer's items and restored afterwards.
//
// Frame use: for each scene entry SetGroupOverride(1) + SetGroupValue(group), Add (or a tree's
// DrawTree into this manager), SetGroupOverride(0); then Sort; DrawPassA(.., 1, layer) for
// layers 0..31; DrawPassB(.., 0, layer) for 0..31; the draw manager's flush;
// DrawEnvironmentPost(layer) for 0..31; Clear.
#pragma once

#include <cstdint>

#include "effect/core/qmx_base.h"
#include "scenegfx/env/ka_layer_draw_state.h"

class QmxCameraRecord;
class QmxQuimbel;
struct QmxNodeRecord;

inline constexpr int32_t QMX_SORT_LAYERS = 32;
inline constexpr int32_t QMX_SORT_DEFAULT_GROUP = 127;

class QmxQuimbelSortManager : public QmxBase {
public:
    struct Item {
        QmxQuimbel* node;
        QmxQuimbel* parent;
        const QmxCameraRecord* camera;
        float depth;
        int32_t sortKey;
        int32_t keyLow;
        int32_t keyHigh;
        int32_t group;
        KaLayerDrawState state;
        uint32_t passFlags;  // 0x1 drawn in pass 1, 0x2 in pass 2, 0x4 in pass 3
    };

    // Both item arrays of `capacity` items; failed when either cannot be had.
    explicit QmxQuimbelSortManager(int32_t capacity);
    ~QmxQuimbelSortManager() override;
    QmxQuimbelSortManager(const QmxQuimbelSortManager&) = delete;
    QmxQuimbelSortManager& operator=(const QmxQuimbelSortManager&) = delete;

    // 1 when taken; 0 when failed, the node is null or the items are full.
    virtual int32_t Add(QmxQuimbel* node, QmxQuimbel* parent, const QmxCameraRecord* camera);
    virtual int32_t AddDeferred(QmxQuimbel* node, QmxQuimbel* parent, const QmxCameraRecord* camera);
    virtual void Sort();
    // direction 1 walks the sorted items forward, any other value backward. The depth limit only
    // counts when the depth-limit switch is on (nothing switches it on).
    virtual void DrawPassA(float depthLimit, int32_t direction, int32_t layer);
    virtual void DrawPassB(float depthLimit, int32_t direction, int32_t layer);
    // DrawPost of the layer's environment nodes, last added first.
    virtual void DrawEnvironmentPost(int32_t layer);
    virtual void DrawPassC(float depthLimit, int32_t direction, int32_t layer);
    virtual void Clear();
    virtual float FirstOpaqueDepth(int32_t direction);
    virtual float FirstTranslucentDepth(int32_t direction);
    virtual void ResetBatchCursor();
    // The next item of the open batch's record; null at the batch's end.
    virtual QmxQuimbel* NextBatchItem(int32_t* outIndex);
    virtual int32_t CountBatchItems();
    virtual void MarkDrawn(int32_t itemIndex);

    void ClearDeferred() { m_DeferredCount = 0; }
    void SetGroupOverride(int32_t flag) { m_GroupOverride = flag; }
    // The group value as a signed 32-bit number: a graphics-layer entry's 16-bit value arrives
    // sign-extended, so 0xFFFF is -1 and sorts below 0.
    void SetGroupValue(int32_t value) { m_GroupValue = value; }
    int32_t GetGroupOverride() const { return m_GroupOverride; }
    int32_t GetGroupValue() const { return m_GroupValue; }

    int32_t GetCapacity() const { return m_Capacity; }
    int32_t GetItemCount() const { return m_ItemCount; }
    int32_t GetDeferredCount() const { return m_DeferredCount; }
    const Item* GetItem(int32_t index) const;
    int32_t GetLayerCount(int32_t layer) const;
    int32_t IsBatchActive() const { return m_BatchActive; }

private:
    struct EnvEntry;

    void DrawPass(float depthLimit, int32_t direction, int32_t layer, int32_t filterCode);
    void FillItem(Item* item, QmxQuimbel* node, QmxQuimbel* parent, const QmxCameraRecord* camera);
    void PrepareItem(Item* item);
    void SortLayerList(int32_t layer);
    void FreeLayerLists();
    // 1 when the pass takes the node; *split when it is drawn with pass code 0.
    static int32_t PassFilter(QmxQuimbel* node, int32_t code, int32_t* split);
    // The layer an item's sort key puts it in, or -1 for a key outside every layer.
    static int32_t ItemLayer(const Item& item);
    // Widens the span of the item's layer to take in index.
    void NoteItemLayer(int32_t index);
    void ResetLayerSpans();

    int32_t m_Capacity;
    int32_t m_DepthLimitEnabled = 0;
    int32_t m_DepthMode = 0;
    Item* m_Deferred = nullptr;
    int32_t m_DeferredCount = 0;
    Item* m_Items = nullptr;
    int32_t m_ItemCount = 0;
    EnvEntry* m_LayerLists[QMX_SORT_LAYERS] = {};
    // Per layer, the lowest and highest item index whose sort key is in the layer (lowest above
    // highest when none is): a pass of one layer walks only that stretch of the items instead of
    // every item of every layer.
    struct LayerSpan {
        int32_t low;
        int32_t high;
    };
    LayerSpan m_LayerSpans[QMX_SORT_LAYERS];
    int32_t m_LayerCounts[QMX_SORT_LAYERS] = {};
    int32_t m_BatchActive = 0;
    const QmxNodeRecord* m_BatchRecord = nullptr;
    int32_t m_BatchStart = 0;
    int32_t m_BatchCursor = -1;
    int32_t m_BatchDirection = 0;
    uint8_t m_PassCode = 1;
    int32_t m_GroupOverride = 0;
    int32_t m_GroupValue = QMX_SORT_DEFAULT_GROUP;
};
