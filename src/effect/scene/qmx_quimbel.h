// QmxQuimbel, the base of every node of a played effect tree: its links, core, essences,
// behaviour lists, matrices and status word, the per-frame passes that walk a tree, and the
// virtual hooks the node types override. Node records are read in place (qmx_quimbel_record.h).
#pragma once

#include <cstdint>

#include "effect/core/qmx_base.h"
#include "effect/scene/qmx_texture_state.h"
#include "effect/core/qmx_vector.h"
#include "effect/scene/qmx_quimbel_record.h"

class IDirect3DTexture9;
class QmVariant;
class QmxCameraRecord;
class QmxCore;
class QmxEssence;
class QmxMomentum;
class QmxQdtDataControl;
class QmxQuimbelAnchor;
class QmxQuimbelSortManager;
class QmTextureList;
struct QmxNodeCommand;

inline constexpr uint32_t QMX_TAG_QUIMBEL = VoMakeTag("QMSB");

// Status word bits.
inline constexpr uint32_t QMX_ST_DEAD = 0x1;
inline constexpr uint32_t QMX_ST_HAD_CHILD = 0x2;
inline constexpr uint32_t QMX_ST_DISABLED = 0x4;
inline constexpr uint32_t QMX_ST_SKIP_START_TREE = 0x8;
inline constexpr uint32_t QMX_ST_SKIP_UPDATE_TREE = 0x10;
inline constexpr uint32_t QMX_ST_SKIP_DRAW_TREE = 0x20;
inline constexpr uint32_t QMX_ST_SKIP_FINISH_TREE = 0x40;
inline constexpr uint32_t QMX_ST_NO_START = 0x80;
inline constexpr uint32_t QMX_ST_NO_UPDATE = 0x100;
inline constexpr uint32_t QMX_ST_NO_UPDATE_POST = 0x200;
inline constexpr uint32_t QMX_ST_NO_DRAW = 0x400;
inline constexpr uint32_t QMX_ST_NO_DRAW_POST = 0x800;
inline constexpr uint32_t QMX_ST_NO_FINISH = 0x1000;
inline constexpr uint32_t QMX_ST_PARENT_DELETING = 0x2000;
inline constexpr uint32_t QMX_ST_FROZEN = 0x4000;
inline constexpr uint32_t QMX_ST_MOMENTUMS_RUNNING = 0x8000;
inline constexpr uint32_t QMX_ST_MATRIX_PARENT_OF = 0x10000;
inline constexpr uint32_t QMX_ST_TYPE_BIT = 0x20000;
inline constexpr uint32_t QMX_ST_STARTED = 0x40000;
inline constexpr uint32_t QMX_ST_UPDATED = 0x80000;
inline constexpr uint32_t QMX_ST_JUST_MADE = 1u << 20;
inline constexpr uint32_t QMX_ST_CULLED_UPDATE = 1u << 21;
inline constexpr uint32_t QMX_ST_CULLED_DRAW = 1u << 22;
inline constexpr uint32_t QMX_ST_SKIP_DRAW_ONCE = 1u << 23;
inline constexpr uint32_t QMX_ST_INITIAL = 0x1A80;
inline constexpr uint32_t QMX_ST_TIME_UP = 0x1F80;

// Sort-manager pass mask bits.
inline constexpr uint8_t QMX_PASS_DEFAULT = 0x1;
inline constexpr uint8_t QMX_PASS_SPLIT = 0x2;
inline constexpr uint8_t QMX_PASS_NOT_TRANSLUCENT = 0x4;
inline constexpr uint8_t QMX_PASS_NOT_OPAQUE = 0x8;
inline constexpr uint8_t QMX_PASS_THIRD = 0x10;
inline constexpr uint8_t QMX_PASS_NONE = 0x20;

// Node (render) flag bits the node primitives read.
inline constexpr uint32_t QMX_RF_DEPTH_ON = 0x1;
inline constexpr uint32_t QMX_RF_DEPTH_ALWAYS = 0x2;
inline constexpr uint32_t QMX_RF_SEPARATE_ALPHA = 0x4;
inline constexpr uint32_t QMX_RF_DRAWN_IN_BATCH = 0x800000;

inline constexpr uint8_t QMX_PRIORITY_DEFAULT = 5;
inline constexpr uint8_t QMX_PRIORITY_MAX = 31;

// A node's behaviour entry (28 bytes in the stored sense; native here).
struct QmxMomEntry {
    QmxMomentum* instance;
    int32_t momentumId;
    uint32_t flags;  // 0x1 start and duration drawn, 0x2 expired
    float start;
    float duration;
    int32_t word5;
    int32_t word6;
};

inline constexpr uint32_t QMX_MOM_ENTRY_FILLED = 0x1;
inline constexpr uint32_t QMX_MOM_ENTRY_EXPIRED = 0x2;


class QmxQuimbel : public QmxBase {
public:
    // Data-less node (no parent, no record): the graphics layer's environment entries.
    QmxQuimbel();
    // The form every node factory uses; parameters may be null.
    QmxQuimbel(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
               const QmxMakeParams* parameters);
    // No record: the index field takes indexValue, the essence array holds essenceCount nulls.
    QmxQuimbel(QmxQuimbel* parent, QmxQdtDataControl* control, int32_t indexValue, int32_t essenceCount);
    ~QmxQuimbel() override;
    QmxQuimbel(const QmxQuimbel&) = delete;
    QmxQuimbel& operator=(const QmxQuimbel&) = delete;

    // --- Virtual operations, in slot order (slot 0 is the virtual destructor) ---
    virtual uint32_t GetType() = 0;
    // Slot 2: draws this node and its subtree; DrawTree calls it for each node of a chain.
    virtual void DrawSubtree(QmxQuimbel* parent, QmxQuimbelSortManager* sorter, int32_t passCode);
    virtual void Start(QmxQuimbel*) {}
    virtual void Update(QmxQuimbel*) {}
    virtual void UpdatePost(QmxQuimbel*) {}
    virtual void Draw(QmxQuimbel*, QmxQuimbelSortManager*, int32_t) {}
    virtual void DrawPost(QmxQuimbel*, QmxQuimbelSortManager*, int32_t) {}
    virtual void Finish(QmxQuimbel*) {}
    virtual int32_t CanDestroy() { return 1; }
    virtual int32_t GetPartMatrix(QmxMatrix*, const QmxMatrix*, int32_t) { return 0; }
    virtual int32_t GetPartWorldMatrix(QmxMatrix*, const QmxMatrix*, int32_t) { return 0; }
    virtual int32_t GetPartCount() { return -1; }
    virtual int32_t Slot13() { return 0; }
    virtual float GetCameraDistanceSq(const QmxCameraRecord* camera);
    virtual float GetCameraDepthSq(const QmxCameraRecord* camera);
    virtual const char* GetName() { return "unknown"; }
    virtual int32_t GetScreenArea() { return 0; }
    virtual void Slot18() {}
    virtual void Erase() { m_Status |= QMX_ST_DEAD; }
    virtual void ChangeMomListSiblings(QmxQuimbel* target, int32_t dataId, int32_t listId, int32_t index);
    virtual void ChangeMomListSubtree(QmxQuimbel* target, int32_t dataId, int32_t listId, int32_t index);
    virtual int32_t GetCellData(int32_t) { return 0; }
    virtual void SetCellData(int32_t, int32_t) {}
    virtual QmxQuimbel* MakeChildren(int32_t id, int32_t multiplier, int32_t immediate, int32_t selector,
                                     int32_t index);
    virtual QmxQuimbel* MakeChildrenSelf(int32_t id, int32_t multiplier, int32_t immediate, int32_t selector,
                                         int32_t index);
    virtual void EraseChildren(int32_t id, int32_t index);
    // 0 when set; an index outside the tiny data comes back unchanged.
    virtual int32_t SetTinyDataS32(int32_t index, int32_t value);
    virtual int32_t SetTinyDataF32(int32_t index, float value);
    virtual void ReceiveParam(uint32_t, uint32_t, uint32_t, uint32_t) {}
    virtual int32_t IsCulled(float radius);
    virtual int32_t IsFartherThan(float limit);
    virtual int32_t IsNearerThan(float limit);
    virtual void SetNearCullDistance(float) {}
    virtual float GetNearCullDistance() { return 0.0f; }
    virtual int32_t IsEnvironmentNode() { return 0; }
    virtual int32_t IsBatchable() { return 0; }
    virtual int32_t GetBatchVertexCount() { return 0; }
    virtual void AppendToBatch(void*) {}

    // --- Passes over a node, its subtree and its following siblings ---
    static void StartPass(QmxQuimbel* node, QmxQuimbel* parent);
    static void UpdatePass(QmxQuimbel* node, QmxQuimbel* parent);
    static void FinishPass(QmxQuimbel* node, QmxQuimbel* parent);
    // The only place nodes are deleted. The chain's first node, when dead, is deleted last.
    static void SweepPass(QmxQuimbel* node, QmxQuimbel* parent);
    // The player's pause mode: every node reached gets an anchor (active with record flag bit
    // 30); an active anchor edits and places its node, and its matrix becomes the children's
    // parent matrix; an inactive one puts the node at its rest matrix on the parent matrix.
    static void AnchorMatrixPass(QmxQuimbel* node, QmxQuimbel* parent, const QmxMatrix* parentMatrix,
                                 float gizmoScale);
    static void AnchorDrawPass(QmxQuimbel* node, QmxQuimbel* parent);
    // The draw pass over this node, its subtree and its following siblings (directly, or handed
    // to the sort manager when one is given).
    void DrawTree(QmxQuimbel* parent, QmxQuimbelSortManager* sorter, int32_t passCode);

    // One node's draw: fog switch, variant, Draw.
    static void DrawNode(QmxQuimbel* node, QmxQuimbel* parent, QmxQuimbelSortManager* sorter,
                         int32_t passCode);

    // Carries out one node command on the node or the nodes it names; index is the node index
    // the erase command matches (-1 unless a script gives one). Nothing for a null node or command.
    static void ExecuteCommand(QmxQuimbel* node, QmxNodeCommand* command, int32_t index);

    // Builds the top-level record `index` of the control under this node (make parameters of a
    // tree, selector given). The record and everything it links to are checked first; null for
    // a bad index, a malformed record tree, no dispatcher or no factory for its type.
    QmxQuimbel* MakeTree(QmxQdtDataControl* control, int32_t index, int32_t selector);
    // The same for data from outside: every record, table and reference the tree reaches must lie
    // inside [data, data + size) (the loaded block the control was bound from).
    QmxQuimbel* MakeTreeChecked(QmxQdtDataControl* control, int32_t index, int32_t selector, const void* data,
                                uint64_t size);

    // --- World matrix ---
    void ComputeWorldMatrix();
    void ApplyMomentums();
    void FreezeMatrix();
    void SetWorldMatrix(const QmxMatrix* matrix);
    void SetOffsetTranslation(float x, float y, float z);
    // Copies the matrix into the offset matrix, allocating it on first use; nothing for null.
    void SetOffsetMatrix(const QmxMatrix* matrix);
    void SetOffsetById(int32_t key, int32_t index, float x, float y, float z);
    void SetLinkMode(int32_t mode, int32_t translationOnly, int32_t partIndex);
    void SetMatrixParent(QmxQuimbel* node);

    // --- Behaviour lists ---
    int32_t ResolveMomList(int32_t listId, int32_t fail);
    int32_t FindMomList(int32_t listId);
    void SelectMomList(int32_t index, int32_t initial);
    void SelectMomListById(int32_t listId);
    void ProcessMessages();
    void CreatePendingMomentums();
    void ExpireMomentums();
    void FreeRetiredLists();
    QmxMomentum* FindMomentumOfType(uint32_t type);
    QmxMomentum* FindMomentumById(int32_t id);
    int32_t GetCurrentMomListId() const;
    int32_t GetMomListCount() const;

    // --- Lookups ---
    QmxEssence* FindEssence(uint32_t type, int32_t n);
    QmxEssence* FindEssenceByKind(uint32_t kind, int32_t n);
    QmxMatrix* GetPartOrWorldMatrix(int32_t n);
    QmxQuimbel* FindByIdInTree(int32_t key);
    QmxQuimbel* FindByIdAndIndex(int32_t key, int32_t index);
    QmxQuimbel* FindByValue(int32_t value);
    int32_t ContainsDataId(int32_t key);
    int32_t IsInTree(const QmxQuimbel* pointer);
    int32_t CollectById(int32_t key);
    void FreeFoundList();
    int32_t CountChildren(int32_t key);
    int32_t CountDescendants(int32_t key, int32_t depth);
    QmxQuimbel* GetRoot();
    // Mode 0 the first child with the data id, 1 another child of the parent with it, 2 the node
    // with it anywhere in the tree, 3 the node itself, 4 its parent; null otherwise.
    static QmxQuimbel* FindRelative(QmxQuimbel* node, int32_t mode, int32_t dataId);
    QmxQuimbel* FindRootRecordNode();
    const char* GetTreeName();
    int32_t IsTranslucent() const;
    int32_t GetBlendMode() const { return m_Record != nullptr ? m_Record->blendMode : 0; }
    uint32_t IsBatchRecord() const {
        return m_Record != nullptr ? (m_Record->flags & QMX_NODE_FLAG_BATCH) : 0;
    }
    // The name the node primitives use.
    uint32_t IsSiblingBatch() const { return IsBatchRecord(); }
    void SetDrawnInBatch(int32_t on) {
        m_RenderFlags = on != 0 ? (m_RenderFlags | QMX_RF_DRAWN_IN_BATCH) : (m_RenderFlags & ~QMX_RF_DRAWN_IN_BATCH);
    }
    void EraseAncestor(int32_t key, int32_t index);

    // --- Setters ---
    void SetCore(QmxCore* core);
    // A texture list of the node's own (deleted with the node or the next such call) holding the
    // one texture becomes the node's list; children too when recursive.
    void SetTextureListTree(IDirect3DTexture9* texture, int32_t recursive);
    // Frees the list SetTextureListTree gave this node (not its children); the node then has none.
    void DropOwnTextureList();
    void SetRenderFlagsTree(uint32_t mask, uint32_t bits, int32_t recursive);
    void SetStatusBitsTree(uint32_t mask, uint32_t bits, int32_t recursive);
    void SetPriority(int32_t value);
    void RefreshPriority();
    void SetTinyDataS32ById(int32_t key, int32_t index, int32_t value);
    void SetTinyDataF32ById(int32_t key, int32_t index, float value);
    void SendParamById(int32_t key, uint32_t a, uint32_t b, uint32_t c, uint32_t d);
    void SetDrawDisabled(int32_t flag) { SetStatusBit(QMX_ST_NO_DRAW, flag); }
    void SetUpdateHooksOff(int32_t flag) { SetStatusBit(QMX_ST_NO_UPDATE, flag); }
    void SetCulledForDraw(int32_t flag) { SetStatusBit(QMX_ST_CULLED_DRAW, flag); }
    void SetCulledForUpdate(int32_t flag) { SetStatusBit(QMX_ST_CULLED_UPDATE, flag); }
    void SkipDrawOnce(int32_t flag) { SetStatusBit(QMX_ST_SKIP_DRAW_ONCE, flag); }
    void SetDrawDisabledTree(int32_t flag);
    void FlushMakersTree();

    // --- Fields ---
    int32_t GetIndex() const { return m_Index; }
    int32_t GetReserved() const { return m_Reserved; }
    QmxQdtDataControl* GetDataControl() const { return m_DataControl; }
    const QmxNodeRecord* GetRecord() const { return m_Record; }
    int32_t GetDataId() const { return m_Record != nullptr ? m_Record->dataId : -1; }
    uint32_t GetRenderFlags() const { return m_RenderFlags; }
    void SetRenderFlags(uint32_t flags) { m_RenderFlags = flags; }
    QmTextureList* GetTextureList() const { return m_TextureList; }
    // Not owned: the caller keeps the list alive.
    void SetTextureList(QmTextureList* list) { m_TextureList = list; }
    // The first node of the sibling group this node was made in; null when it heads none.
    QmxQuimbel* GetGroupHead() const { return m_GroupHead; }
    void SetGroupHead(QmxQuimbel* head) { m_GroupHead = head; }
    QmxTextureState* GetTextureState() { return &m_TextureState; }
    QmxCore* GetCore() const { return m_Core; }
    QmxEssence** GetEssences() const { return m_Essences; }
    int32_t GetEssenceCount() const { return m_EssenceCount; }
    QmxMomEntry* GetPreList() const { return m_PreList; }
    int32_t GetPreCount() const { return m_PreCount; }
    QmxMomEntry* GetMainList() const { return m_MainList; }
    int32_t GetMainCount() const { return m_MainCount; }
    QmxMomEntry* GetPostList() const { return m_PostList; }
    int32_t GetPostCount() const { return m_PostCount; }
    int32_t GetVariant() const { return m_Variant; }
    void SetVariant(int32_t variant) { m_Variant = variant; }
    // Distinct for every node made in the process: tells a node from a later one at the same address.
    uint32_t GetGeneration() const { return m_Generation; }
    QmxQuimbel* GetFirstChild() const { return m_FirstChild; }
    QmxQuimbel* GetPrevSibling() const { return m_PrevSibling; }
    QmxQuimbel* GetNextSibling() const { return m_NextSibling; }
    QmxQuimbel* GetParent() const { return m_Parent; }
    QmxQuimbel* GetLastChild() const { return m_LastChild; }
    int32_t GetChildCount() const { return m_ChildCount; }
    // Nodes linked anywhere below this one (dead ones included until the sweep).
    int64_t GetDescendantCount() const { return m_Descendants; }
    QmxQuimbel* GetMatrixParent() const { return m_MatrixParent; }
    QmxQuimbel** GetFoundList() const { return m_FoundList; }
    uint32_t GetFoundCount() const { return m_FoundCount; }
    QmxQuimbelAnchor* GetAnchor() const { return m_Anchor; }
    QmxMatrix* GetLocalMatrix() { return &m_LocalMatrix; }
    QmxMatrix* GetScriptMatrix() const { return m_ScriptMatrix; }
    void SetScriptMatrix(QmxMatrix* matrix) { m_ScriptMatrix = matrix; }
    QmxMatrix* GetListMatrix() const { return m_ListMatrix; }
    QmxMatrix* GetOffsetMatrix() const { return m_OffsetMatrix; }
    QmxMatrix* GetFrozenMatrix() const { return m_FrozenMatrix; }
    QmxMatrix* GetWorldMatrix() const { return m_WorldMatrix; }
    QmVariant* GetTinyData() const { return m_TinyData; }
    int32_t GetTinyCount() const { return m_TinyCount; }
    uint32_t GetStatus() const { return m_Status; }
    void SetStatus(uint32_t status) { m_Status = status; }
    bool IsLive() const { return (m_Status & QMX_ST_DEAD) == 0; }
    float GetTimeScale() const { return m_TimeScale; }
    void SetTimeScale(float scale) { m_TimeScale = scale; }
    float GetBirthTime() const { return m_BirthTime; }
    float GetMakerEnd() const { return m_MakerEnd; }
    int32_t GetSiblingCount() const { return m_SiblingCount; }
    int32_t GetSiblingNumber() const { return m_SiblingNumber; }
    int32_t GetSerial() const { return m_Serial; }
    int32_t GetListIndex() const { return m_ListIndex; }
    int32_t GetTopLevel() const { return m_TopLevel; }
    int32_t GetTranslucentWord() const { return m_Translucent; }
    void SetTranslucentWord(int32_t value) { m_Translucent = value; }
    int32_t GetLinkMode() const { return m_LinkMode; }
    // The performance analyser's tree number of the node; -1 until it reports the node.
    int32_t GetTimingSlot() const { return m_TimingSlot; }
    void SetTimingSlot(int32_t number) { m_TimingSlot = number; }
    int32_t GetUpdateTime() const { return m_UpdateTime; }
    int32_t GetDrawTime() const { return m_DrawTime; }
    uint8_t GetPassMask() const { return m_PassMask; }
    void SetPassMask(uint8_t mask) { m_PassMask = mask; }
    uint8_t GetPriority() const { return m_Priority; }
    int8_t GetSubPriority() const { return m_SubPriority; }
    void SetSubPriority(int8_t value) { m_SubPriority = value; }
    uint8_t GetParity() const { return m_Parity; }

protected:
    void SetStatusBit(uint32_t bit, int32_t flag) {
        m_Status = flag != 0 ? (m_Status | bit) : (m_Status & ~bit);
    }
    // Owned by node types that are placed in space: they allocate and free it.
    void SetWorldMatrixStorage(QmxMatrix* matrix) { m_WorldMatrix = matrix; }
    void SetTinyDataStorage(QmVariant* values, int32_t count) { m_TinyData = values, m_TinyCount = count; }
    // Tiny data of `count` slots the node owns; FreeOwnTinyData in the owner's destructor releases it.
    QmVariant* MakeOwnTinyData(int32_t count);
    void FreeOwnTinyData();
    // (Re)makes the essences of the record; a top-level node is built without them.
    void CreateEssences();

private:
    struct Message;

    void Init(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
              const QmxMakeParams* parameters);
    void LinkAsLastChild(QmxQuimbel* parent);
    void Unlink();
    void ReleaseMatrixParent();
    void BuildMomList(QmxMomEntry** list, int32_t* count, const QmxMomListRef* references);
    void CreateMomentum(QmxMomEntry* entry, const QmxMomReference* reference);
    void RetireMainList();
    void QueueMessage(QmxQuimbel* target, int32_t dataId, int32_t listId, int32_t subtree, int32_t index);
    void FreeMessages();
    void ChangeMomListInTree(QmxQuimbel* start, int32_t dataId, int32_t listId, int32_t index);
    void ChangeMomListInSubtree(int32_t dataId, int32_t listId);
    void EnterVariant();
    void LeaveVariant();
    bool IsHalfRateSkipped() const;
    static bool CanDestroyTree(QmxQuimbel* node);
    static void FreeMomList(QmxMomEntry* list, int32_t count);

    static uint32_t NextGeneration();

    uint32_t m_Generation = NextGeneration();
    // What sorting and drawing a node read, on the line of its virtual table.
    const QmxNodeRecord* m_Record = nullptr;
    uint32_t m_RenderFlags = 0;
    uint32_t m_Status = QMX_ST_INITIAL;
    int32_t m_Translucent = 0;
    uint8_t m_PassMask = QMX_PASS_DEFAULT;
    uint8_t m_Priority = QMX_PRIORITY_DEFAULT;
    int8_t m_SubPriority = 0;
    uint8_t m_Parity = 0;
    QmxMatrix* m_WorldMatrix = nullptr;
    QmxQdtDataControl* m_DataControl = nullptr;
    int32_t m_Index = -1;
    int32_t m_Reserved = -1;
    QmTextureList* m_TextureList = nullptr;
    QmTextureList* m_OwnTextureList = nullptr;
    QmxTextureState m_TextureState;
    QmxCore* m_Core = nullptr;
    QmxEssence** m_Essences = nullptr;
    int32_t m_EssenceCount = 0;
    QmxMomEntry* m_PreList = nullptr;
    int32_t m_PreCount = 0;
    QmxMomEntry* m_MainList = nullptr;
    int32_t m_MainCount = 0;
    QmxMomEntry* m_PostList = nullptr;
    int32_t m_PostCount = 0;
    Message* m_Messages = nullptr;
    struct RetiredList;
    RetiredList* m_RetiredLists = nullptr;
    int32_t m_Variant = -1;
    int32_t m_SavedVariant = -1;
    QmxQuimbel* m_FirstChild = nullptr;
    QmxQuimbel* m_PrevSibling = nullptr;
    QmxQuimbel* m_NextSibling = nullptr;
    QmxQuimbel* m_Parent = nullptr;
    QmxQuimbel* m_LastChild = nullptr;
    int32_t m_ChildCount = 0;  // children linked below, dead ones included until the sweep
    int64_t m_Descendants = 0;
    QmxQuimbel* m_MatrixParent = nullptr;
    QmxQuimbel** m_FoundList = nullptr;
    uint32_t m_FoundCount = 0;
    QmxQuimbelAnchor* m_Anchor = nullptr;
    QmxQuimbel* m_GroupHead = nullptr;
    QmxMatrix m_LocalMatrix;
    QmxMatrix* m_ScriptMatrix = nullptr;
    QmxMatrix* m_ListMatrix = nullptr;
    QmxMatrix* m_OffsetMatrix = nullptr;
    QmxMatrix* m_FrozenMatrix = nullptr;
    QmVariant* m_TinyData = nullptr;
    float m_TimeScale = 1.0f;
    float m_BirthTime = -1.0f;
    float m_MakerEnd = -1.0f;
    int32_t m_SiblingCount = 1;
    int32_t m_SiblingNumber = 0;
    int32_t m_Serial = 0;
    int32_t m_ListIndex = 0;
    int32_t m_TopLevel = 0;
    int32_t m_TinyCount = 0;
    int32_t m_LinkMode = 0;
    int32_t m_LinkTranslationOnly = 0;
    int32_t m_LinkPartIndex = 0;
    int32_t m_TimingSlot = -1;
    int32_t m_UpdateTime = 0;
    int32_t m_DrawTime = 0;
};

// The process-wide byte that every node construction flips.
uint8_t QmxQuimbelParityByte();
