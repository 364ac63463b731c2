// PxqPlayForester: the effect player. It owns the root node every played tree hangs under, keeps
// the loaded data sets (one `_pxqFstInfo` each), makes one tree per top-level node record of a set
// when asked to play it, drives the per-frame passes over the root and offers operations that reach
// every tree of one data set or of all of them.
//
// A data-set id of -1 names every set; any other negative id names none.
#pragma once

#include <cstdint>

#include "effect/core/qm_string.h"
#include "effect/core/qmx_base.h"

class IDirect3DTexture9;
class QdtRoot;
class QmxQdtDataControl;
class QmxQuimbel;
class QmxQuimbelSortManager;
class QmxResourceServer;
struct QmxMatrix;

// One tree slot. The node is not owned: a sweep may delete it without the player knowing, so a
// slot is only followed after the root's tree still links that address and the node there carries
// the generation the slot was filled with (a later node can reuse a freed address).
struct PxqTreeSlot {
    QmxQuimbel* node;
    uint32_t generation;
};

// One loaded data set.
class _pxqFstInfo : public QmxBase {
public:
    _pxqFstInfo();
    ~_pxqFstInfo() override;
    _pxqFstInfo(const _pxqFstInfo&) = delete;
    _pxqFstInfo& operator=(const _pxqFstInfo&) = delete;

    // Deletes the data control, frees the tree array and the data copy, empties the name.
    virtual void Release();

    QmString name;
    void* dataCopy = nullptr;
    QmxQdtDataControl* dataControl = nullptr;
    PxqTreeSlot* trees = nullptr;
    uint32_t treeCount = 0;
    _pxqFstInfo* next = nullptr;
    int32_t id = -1;
    // Bytes of the copy when the set came from outside (its trees are made with the checked walk);
    // 0 for data the program built.
    uint64_t checkedLength = 0;
};

class PxqPlayForester : public QmxBase {
public:
    explicit PxqPlayForester(QmxResourceServer* resources);
    ~PxqPlayForester() override;
    PxqPlayForester(const PxqPlayForester&) = delete;
    PxqPlayForester& operator=(const PxqPlayForester&) = delete;

    // --- Frame slots, called in this order once per frame ---
    virtual void EraseFinished();
    virtual void Update();
    // Draws the root's tree through the sort manager (or without one for null).
    virtual void Draw(QmxQuimbelSortManager* sorter);
    virtual void EndFrame();
    // Back to the state of a new player, its data sets kept: every tree stopped and freed now (a
    // player that runs no further frames would hold them until it plays again), every slot
    // empty, the texture list and render flags an effect gave the root dropped.
    void ResetForReuse();

    // --- Data sets ---
    // Data the program built: the set's extent is read from its own chunk headers. The id, or -1.
    int32_t AddData(const void* data, int32_t play);
    // Data from files and banks: the set must lie inside `length` bytes and is checked throughout.
    int32_t AddData(const void* data, uint64_t length, int32_t play);
    // 1 when the file was read and its set bound (its trees made at once), else 0.
    int32_t AddDataFile(const char* path);
    int32_t RemoveData(int32_t dataSetId);
    int32_t RemoveDataByName(const char* name, int32_t all);
    int32_t BindResources();
    void DumpResources();

    // --- Playing ---
    int32_t Play(int32_t dataSetId);
    void Stop(int32_t dataSetId);
    void Restart(int32_t dataSetId);
    void StopAll();
    int32_t IsPlaying(int32_t dataSetId);
    int32_t IsTimeUp(int32_t dataSetId);
    int32_t IsFinished(int32_t dataSetId) { return IsTimeUp(dataSetId); }
    void Prewarm(int32_t frames);

    // --- Operations on the nodes of the trees ---
    int32_t SetMakeEnable(int32_t nodeDataId, int32_t enable, int32_t dataSetId);
    int32_t SetEmission(int32_t nodeDataId, int32_t on, int32_t dataSetId);
    void SetColor(int32_t nodeDataId, uint32_t color, int32_t dataSetId);
    void SetNodeColor(int32_t nodeDataId, uint32_t color, int32_t dataSetId) {
        SetColor(nodeDataId, color, dataSetId);
    }
    void ApplyColor();
    void ResetColor();
    int32_t MakeChildrenNow(int32_t nodeDataId, int32_t selector);
    int32_t MakeChildrenAll(int32_t nodeDataId);
    int32_t EraseChildrenAll(int32_t nodeDataId);
    int32_t ChangeMomListAll(int32_t nodeDataId, int32_t listId);
    void SetRenderFlags(uint32_t mask, uint32_t bits, int32_t recursive);
    void SetNodeFlags(uint32_t keepMask, uint32_t bits, int32_t recursive) {
        SetRenderFlags(keepMask, bits, recursive);
    }
    // The root and every tree root get their own list of the texture (not recursive).
    void SetTextureList(IDirect3DTexture9* texture);
    void SetVariant(int32_t variant);
    void ResetVariant() { SetVariant(-1); }
    void SetRootMatrix(const QmxMatrix* matrix);
    void SetNearCullDistance(float distance);

    // --- Options and state ---
    void SetPauseMode(int32_t on) { m_PauseMode = on; }
    int32_t GetPauseMode() const { return m_PauseMode; }
    void SetLoopMode(int32_t on) { m_LoopMode = on; }
    int32_t GetAllFinished() const { return m_AllFinished; }
    void SetAxes(int32_t enable, int32_t dataId, int32_t partIndex) {
        m_AxesEnable = enable, m_AxesDataId = dataId, m_AxesPartIndex = partIndex;
    }
    void SetGizmoScale(float scale) { m_GizmoScale = scale; }
    int32_t GetColorPending() const { return m_ColorPending; }
    const _pxqFstInfo* GetDataSets() const { return m_DataSets; }
    const _pxqFstInfo* GetPending() const { return m_Pending; }
    // The node in the slot when the slot still names a live tree, else null.
    QmxQuimbel* TreeOf(const PxqTreeSlot& slot) const;

    QdtRoot* GetRoot() const { return m_Root; }
    QmxResourceServer* GetResourceServer() const { return m_Resources; }
    // The draw record the forester queued for this frame (see KaQueueForester), or null.
    void* GetQueueRecord() const { return m_QueueRecord; }
    void SetQueueRecord(void* record) { m_QueueRecord = record; }

    // The id the next AddData hands out (process-wide, never reused).
    static int32_t PeekNextDataSetId();

protected:
    int32_t m_SubclassWord = 0;

private:
    static bool Matches(const _pxqFstInfo* set, int32_t dataSetId) {
        return dataSetId == -1 || (dataSetId >= 0 && set->id == dataSetId);
    }
    // The set's trees made in their null slots (no start pass).
    void MakeTrees(_pxqFstInfo* set);
    void FillSlot(_pxqFstInfo* set, uint32_t index);
    void EraseTrees(_pxqFstInfo* set);
    int32_t AddCopiedSet(void* copy, uint64_t length, bool checked, const char* name, int32_t takesId);
    void AppendSet(_pxqFstInfo** list, _pxqFstInfo* set);
    void Unlink(_pxqFstInfo* set);
    template <class Pick>
    int32_t RemoveWhere(Pick pick, bool firstOnly);
    // Calls visit(node) for every node with the data id collected in every tree of the matching sets.
    template <class Visit>
    void ForCollected(int32_t dataSetId, int32_t nodeDataId, Visit visit);
    template <class Visit>
    void ForTrees(Visit visit);
    void DrawAxes();
    // The end-of-frame sweep: erased trees and the sets RemoveData put aside are freed.
    void SweepErased();

    QdtRoot* m_Root = nullptr;
    QmxResourceServer* m_Resources = nullptr;
    _pxqFstInfo* m_DataSets = nullptr;
    _pxqFstInfo* m_Pending = nullptr;
    int32_t m_AllFinished = 0;
    float m_GizmoScale = 1.0f;
    int32_t m_AxesEnable = 0;
    int32_t m_AxesDataId = -1;
    int32_t m_AxesPartIndex = 0;
    int32_t m_Reserved0 = -1;
    int32_t m_Reserved1 = 0;
    int32_t m_PauseMode = 0;
    int32_t m_LoopMode = 0;
    int32_t m_ColorPending = 0;
    int32_t m_ColorDataSetId = -1;
    int32_t m_ColorNodeDataId = -1;
    uint32_t m_ColorValue = 0xFFFFFFFFu;
    void* m_QueueRecord = nullptr;
};
