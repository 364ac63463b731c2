// The scene data control binds the node table "PFNC" and the resource table "PFRC" of a loaded
// scene data set (a "FILS" container, or the two chunks given apart): it relocates both in place,
// keeps one resource state per resource and makes one resource object per resource through the
// essence dispatcher's data creators. Resources can be replaced at run time by id, from a
// resource server, by group (variants chosen by the active group) or from a second "PFRC" chunk.
//
// The loaded block must outlive the control, which points into it. The stored layouts are in
// qmx_qdt_layout.h.
#pragma once

#include <cstdint>
#include <vector>

#include "effect/core/qmx_base.h"
#include "effect/core/qmx_chunk.h"
#include "effect/core/qmx_esc_dispatcher.h"
#include "effect/core/qmx_qdt_check.h"

class QmxResourceServer;
struct QmxQdtEssenceRecord;
struct QmxQdtItem;
struct QmxNodeRecord;
struct QmxQdtNodeTable;
struct QmxQdtResourceEntry;
struct QmxQdtResourceTable;

inline constexpr uint32_t QMX_TAG_DATA_CONTROL = VoMakeTag("QDDC");

class QmxQdtDataControl : public QmxBase {
public:
    struct GroupVariant {
        int32_t groupId;
        void* object;
        void* data;
        uint32_t size;
        QmxEscRelease release;
        GroupVariant* previous;
        GroupVariant* next;
    };
    struct ResourceState {
        void* object;
        void* data;
        uint32_t size;
        QmxEscRelease release;
        int32_t resourceId;
        void* replacement;
        uint32_t type;
        void* replacementData;
        uint32_t replacementSize;
        QmxEscRelease replacementRelease;
        uint32_t useCount;
        const char* name;
        const char* fileName;
        GroupVariant* variants;
    };

    // Binds chunks the program built itself: the root is a "FILS" chunk (second ignored) or a
    // "PFNC" chunk with the "PFRC" chunk as second.
    QmxQdtDataControl(QmxChunkHeader* root, QmxChunkHeader* second);
    // The same for data from outside: rootAvailable and secondAvailable are the bytes from each
    // chunk's start to the end of its block. Every header, fix-up, pointer, count and text is
    // checked against its block first; a damaged set is refused with a message, left as it was,
    // and the control is failed.
    QmxQdtDataControl(QmxChunkHeader* root, uint64_t rootAvailable, QmxChunkHeader* second,
                      uint64_t secondAvailable);
    // An empty resource table of its own with `count` entries.
    explicit QmxQdtDataControl(uint32_t count);
    ~QmxQdtDataControl() override;
    QmxQdtDataControl(const QmxQdtDataControl&) = delete;
    QmxQdtDataControl& operator=(const QmxQdtDataControl&) = delete;

    void Reset();

    uint32_t GetMode() const { return m_Mode; }
    int32_t GetActiveGroup() const { return m_ActiveGroup; }
    void SetActiveGroup(int32_t group) { m_ActiveGroup = group; }
    const QmxQdtNodeTable* GetNodeTable() const { return m_NodeTable; }
    const QmxQdtResourceTable* GetResourceTable() const { return m_ResourceTable; }
    const ResourceState* GetState(uint32_t index) const;

    uint32_t GetNodeCount() const;
    const QmxNodeRecord* GetNode(uint32_t index) const;
    uint32_t GetResourceCount() const;
    int32_t GetResourceId(uint32_t index) const;
    int32_t HasResourceId(uint32_t index) const;
    const char* GetResourceName(uint32_t index) const;
    const char* GetFileName(uint32_t index) const;
    // The name of top-level record i: its entry in the node table's name table, or its data id
    // as text when the table gives none; null for an index past the records.
    const char* GetTreeName(uint32_t index) const;
    // The index of a top-level record, -1 for any other record.
    int32_t FindTopLevel(const QmxNodeRecord* record) const;

    // [offset, offset + bytes) (an arena offset) lies inside the node table chunk that was bound,
    // the chunk that holds the essence records and their parameter blocks; word aligned.
    bool HoldsNodeData(uint32_t offset, uint64_t bytes) const { return m_NodeBlock.HoldsRecord(offset, bytes); }
    uint64_t GetNodeDataLength() const { return m_NodeBlock.length; }
    // Bytes of the node data from an arena offset to its end; 0 outside it.
    uint64_t NodeBytesFrom(uint32_t offset) const {
        return m_NodeBlock.Holds(offset, 0) ? m_NodeBlock.length - (offset - m_NodeBlock.start) : 0;
    }
    // A zero-terminated text starting at the arena offset ends inside the node table chunk.
    bool HoldsNodeText(uint32_t offset) const { return m_NodeBlock.HoldsText(offset); }

    void* GetItemObject(const QmxQdtEssenceRecord* record, uint32_t item) const;
    void* GetItemData(const QmxQdtEssenceRecord* record, uint32_t item) const;
    uint32_t GetItemSize(const QmxQdtEssenceRecord* record, uint32_t item) const;
    const char* GetItemFileName(const QmxQdtEssenceRecord* record, uint32_t item) const;

    void BindNode(const QmxNodeRecord* node);
    void UnbindNode(const QmxNodeRecord* node);

    int32_t LoadFromServer(QmxResourceServer* server);
    int32_t LoadGroup(int32_t groupId, QmxResourceServer* server);
    int32_t AddGroupData(int32_t groupId, int32_t resourceId, void* data, uint32_t size);
    int32_t RemoveGroup(int32_t groupId);
    int32_t ReplaceById(int32_t resourceId, void* data, uint32_t size);
    int32_t RestoreById(int32_t resourceId);
    int32_t SetResource(uint32_t index, uint32_t type, int32_t resourceId, void* data, uint32_t size);
    // The plain form trusts the chunk; the second takes the bytes from its start to its block's end.
    int32_t FillFromChunk(QmxChunkHeader* chunk);
    int32_t FillFromChunk(QmxChunkHeader* chunk, uint64_t available);
    int32_t UnbindChunk(QmxChunkHeader* chunk);
    int32_t InstallObjects(void** objects, void** data, const uint32_t* sizes, QmxEscRelease* releases,
                           uint32_t count);
    int32_t RequestMissing(QmxResourceServer* server, const char* folder);
    void Dump() const;

private:
    void Bind(QmxChunkHeader* root, uint64_t rootAvailable, QmxChunkHeader* second, uint64_t secondAvailable,
              bool checked);
    bool TakeFils(QmxChunkHeader* root, uint64_t available, bool checked);
    bool TakeTable(QmxChunkHeader* chunk, uint64_t available, bool checked);
    void Unrelocate();
    void AllocateStates();
    void BuildTreeNames();
    // Visits every item of every node record depth first (node, child subtree, sibling subtree)
    // until the visitor returns false; false with a message, too, for a tree that nests too deep
    // or holds more records than any tree (a loop).
    template <class Visit>
    bool WalkTree(const QmxNodeRecord* top, Visit visit) const;
    const QmxQdtItem* ItemAt(const QmxQdtEssenceRecord* record, uint32_t item, uint32_t* index) const;
    const GroupVariant* ActiveVariant(const ResourceState& state, int kind) const;
    const QmxQdtResourceEntry* Entry(uint32_t index) const;
    void ReleaseCurrent(ResourceState& state);
    void FreeVariants(ResourceState& state);
    void AppendVariant(ResourceState& state, int32_t groupId, void* data, uint32_t size);
    static void ClearState(ResourceState& state);
    // A resource object through the global essence dispatcher; null without one.
    static void* MakeObject(uint32_t type, void* data, uint32_t size, const char* name, QmxEscRelease* release);

    uint32_t m_Mode = 0;
    QmxQdtNodeTable* m_NodeTable = nullptr;
    QmxQdtResourceTable* m_ResourceTable = nullptr;
    ResourceState* m_States = nullptr;
    char* m_IdNames = nullptr;  // the data ids of the top-level records as text, kIdNameSize each
    int32_t m_ActiveGroup = -1;
    qmx::QdtBlock m_NodeBlock{0, 0};
    // Chunks relocated during a checked binding with their flags words as they came, so that
    // refused data is handed back unchanged.
    std::vector<QmxPofUndo> m_Undo;
};

// Relocates a "PFNC" or "PFRC" chunk and tells whether its body starts with the table magic.
int32_t QmxQdtIsDataChunk(QmxChunkHeader* chunk);
