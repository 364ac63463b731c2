/*
 * Builds effect tree nodes, links them into their tree, changes their settings and takes them
 * apart again. The constructors all run Init, which copies record and make-parameter values,
 * inherits what the record leaves open from the parent, links the node, and then attaches core,
 * essences and behaviour lists. Parents, children and siblings are joined by raw pointers, and
 * each link or unlink also adjusts the descendant count of every ancestor. Deleting a node deletes
 * its subtree first and then what the node owns. The remaining methods change one node or recurse
 * through its children, and requests to make or erase children go through each node's core.
 */
#include "effect/scene/qmx_quimbel.h"

#include "effect/behaviour/qmx_momentum.h"
#include "effect/core/draw/qm_texture_list.h"
#include "effect/core/qm_variant.h"
#include "effect/core/qmx_buffer_heap.h"
#include "effect/core/qmx_core.h"
#include "effect/core/qmx_esc_dispatcher.h"
#include "effect/core/qmx_essence.h"
#include "effect/core/qmx_kernel.h"
#include "effect/core/qmx_qdt_layout.h"
#include "effect/scene/qmx_quimbel_anchor.h"
#include "effect/scene/qmx_quimbel_internal.h"

namespace {
// Flipped once by each Init, which keeps the new value in the node: the first node built gets 1,
// the second 0, the third 1.
uint8_t g_QuimbelParity = 0;
}

uint8_t QmxQuimbelParityByte() {
    return g_QuimbelParity;
}

QmxTextureState::QmxTextureState()
    : m_Values{0, 0, 6, 1, 1, 1, 1, 0, 0, -1, 0, -1, -1}, m_Floats{0.0f, 0.0f}, m_Last(0) {}

uint32_t QmxQuimbel::NextGeneration() {
    // Incremented before it is returned, so the first node gets 1.
    static uint32_t s_LastGeneration = 0;
    return ++s_LastGeneration;
}

QmxQuimbel::QmxQuimbel() {
    Init(nullptr, nullptr, nullptr, nullptr);
}

QmxQuimbel::QmxQuimbel(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
                       const QmxMakeParams* parameters) {
    Init(parent, control, record, parameters);
}

QmxQuimbel::QmxQuimbel(QmxQuimbel* parent, QmxQdtDataControl* control, int32_t indexValue,
                       int32_t essenceCount) {
    // With null parameters m_TopLevel stays 0 and with no record no core is made, so Init leaves
    // the core and essence array empty for the lines below to fill.
    Init(parent, control, nullptr, nullptr);
    m_Index = indexValue;
    if (QmxCoreFactory factory = QmxFindCore(5)) m_Core = factory(this, 0, 0, indexValue);
    if (essenceCount > 0) {
        m_Essences = static_cast<QmxEssence**>(
            qmx::BufferAllocZero(uint64_t{sizeof(QmxEssence*)} * uint64_t(essenceCount)));
        // The count stays 0 when the allocation fails, so loops bounded by it never index a null
        // array.
        m_EssenceCount = m_Essences != nullptr ? essenceCount : 0;
    }
}

// Runs inside the base constructor, when the derived part does not exist yet. A factory handed
// `this` from here must not call overrides on it, least of all the pure virtual GetType.
void QmxQuimbel::Init(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
                      const QmxMakeParams* parameters) {
    SetFlags(0);
    SetTag(QMX_TAG_QUIMBEL);
    m_DataControl = control;
    m_Record = record;
    m_Parent = parent;
    m_MatrixParent = parent;
    g_QuimbelParity = static_cast<uint8_t>(g_QuimbelParity ^ 1);
    m_Parity = g_QuimbelParity;
    // Copied once; later changes to the parent's flags reach this node only through
    // SetRenderFlagsTree or SetRenderFlags.
    m_RenderFlags = parent != nullptr ? parent->m_RenderFlags : 0;
    // Texture lists come with the texture essences; until then no node holds one to copy.
    m_TextureList = nullptr;
    qmx::scene::SetIdentity(&m_LocalMatrix);

    int32_t selector = 0;
    if (parameters != nullptr) {
        m_Index = parameters->index;
        m_BirthTime = parameters->birthTime;
        m_MakerEnd = parameters->makerEnd;
        m_SiblingCount = parameters->siblingCount;
        m_SiblingNumber = parameters->siblingNumber;
        m_Serial = parameters->serial;
        // Only resolved here; the list is selected further down, once the node is linked and its
        // core and essences have been made.
        m_ListIndex = ResolveMomList(parameters->listSelector, 0);
        m_TopLevel = parameters->topLevel;
        selector = parameters->listSelector;
    }

    const QmxQuimbel* variantSource = nullptr;
    if (record != nullptr) {
        m_LinkMode = record->linkMode;
        m_LinkTranslationOnly = record->linkTranslationOnly;
        m_LinkPartIndex = record->linkPartIndex;
        // Picks the node whose variant is copied. With a root, a type 2 node A below it and a
        // plain node B below A, A copies from the root and B from A. A node with a record of
        // another type and no type 2 ancestor keeps the initial -1.
        if (record->typeId == 2) {
            variantSource = parent != nullptr ? parent->GetRoot() : this;
        } else {
            for (const QmxQuimbel* n = parent; n != nullptr; n = n->m_Parent) {
                if (n->m_Record != nullptr && n->m_Record->typeId == 2) {
                    variantSource = n;
                    break;
                }
            }
        }
    } else {
        variantSource = parent != nullptr ? parent->GetRoot() : this;
    }
    if (variantSource != nullptr && variantSource != this) m_Variant = variantSource->m_Variant;

    if (record != nullptr) {
        int8_t priority = record->PriorityByte();
        // A stored -1 means inherit: the parent's priority as it is now, or 5 without a parent.
        if (priority == -1) {
            m_Priority = parent != nullptr ? parent->m_Priority : QMX_PRIORITY_DEFAULT;
        } else {
            m_Priority = static_cast<uint8_t>(priority);
        }
        m_SubPriority = record->SubPriorityByte();
    }

    // Linked before the core and essences are made, so their factories already see the node in its
    // place in the tree.
    LinkAsLastChild(parent);
    if (parent != nullptr) parent->m_Status |= QMX_ST_HAD_CHILD;

    if (record != nullptr && QmxGetCoreDispatcher() != nullptr && record->core) {
        if (QmxCoreFactory factory = QmxFindCore(record->core->coreType)) {
            m_Core = factory(this, m_TopLevel, selector, m_Index);
        }
    }
    if (m_TopLevel == 0) {
        CreateEssences();
        SelectMomList(m_ListIndex, 1);
        if (record != nullptr) {
            BuildMomList(&m_PreList, &m_PreCount, record->preList.get());
            BuildMomList(&m_PostList, &m_PostCount, record->postList.get());
        }
    }
    m_Anchor = nullptr;
    AddFlags(QMX_FLAG_READY | QMX_FLAG_ACTIVE);
}

// Expects a node that is not in a sibling chain: m_NextSibling is left as it is and has to be null
// already.
void QmxQuimbel::LinkAsLastChild(QmxQuimbel* parent) {
    if (parent == nullptr) return;
    m_PrevSibling = parent->m_LastChild;
    if (parent->m_LastChild != nullptr) {
        parent->m_LastChild->m_NextSibling = this;
    } else {
        parent->m_FirstChild = this;
    }
    parent->m_LastChild = this;
    parent->m_ChildCount += 1;
    // The node brings its own subtree along: with 3 descendants it adds 4 to each ancestor.
    for (QmxQuimbel* above = parent; above != nullptr; above = above->m_Parent) above->m_Descendants += 1 + m_Descendants;
}

void QmxQuimbel::Unlink() {
    // Having a previous sibling or being the parent's first child is the proof of being linked.
    // Since m_Parent survives unlinking, this test keeps a second call from lowering the counts
    // again.
    if (m_Parent != nullptr && (m_PrevSibling != nullptr || m_Parent->m_FirstChild == this)) {
        m_Parent->m_ChildCount -= 1;
        for (QmxQuimbel* above = m_Parent; above != nullptr; above = above->m_Parent)
            above->m_Descendants -= 1 + m_Descendants;
    }
    if (m_PrevSibling != nullptr) {
        m_PrevSibling->m_NextSibling = m_NextSibling;
    } else if (m_Parent != nullptr && m_Parent->m_FirstChild == this) {
        m_Parent->m_FirstChild = m_NextSibling;
    }
    if (m_NextSibling != nullptr) {
        m_NextSibling->m_PrevSibling = m_PrevSibling;
    } else if (m_Parent != nullptr && m_Parent->m_LastChild == this) {
        m_Parent->m_LastChild = m_PrevSibling;
    }
    m_PrevSibling = m_NextSibling = nullptr;
}

// Nodes elsewhere in the tree that take their matrix from this node are handed on to its parent,
// so none keeps a pointer to a deleted node.
void QmxQuimbel::ReleaseMatrixParent() {
    QmxQuimbel* top = GetRoot();
    qmx::scene::ForEachInTree(top, [this](QmxQuimbel* n) {
        if (n->m_MatrixParent == this) n->m_MatrixParent = m_Parent;
    });
}

QmxQuimbel::~QmxQuimbel() {
    // Has to come first, while the tree is still whole. Children point here by default without
    // this bit being set, but they are deleted below and need no redirect.
    if ((m_Status & QMX_ST_MATRIX_PARENT_OF) != 0) ReleaseMatrixParent();
    // Each deleted sibling unlinks itself, which moves the next one up behind the first child, so
    // the loop ends with the first child alone.
    if (m_FirstChild != nullptr) {
        while (m_FirstChild->m_NextSibling != nullptr) delete m_FirstChild->m_NextSibling;
        QmxQuimbel* first = m_FirstChild;
        first->m_Status |= QMX_ST_PARENT_DELETING;
        delete first;
        // The first child went without unlinking (its own children left the counts as they went).
        for (QmxQuimbel* above = this; above != nullptr; above = above->m_Parent) above->m_Descendants -= 1;
        m_FirstChild = m_LastChild = nullptr;
        m_ChildCount = 0;
    }
    if ((m_Status & QMX_ST_PARENT_DELETING) == 0) Unlink();

    // The world matrix and tiny data are not released here; the node types that allocate them free
    // them in their own destructors, which have already run.
    qmx::BufferFree(m_FoundList);
    m_FoundList = nullptr;
    delete m_Core;
    m_Core = nullptr;
    RetireMainList();
    FreeRetiredLists();
    FreeMomList(m_PreList, m_PreCount);
    FreeMomList(m_PostList, m_PostCount);
    m_PreList = m_PostList = nullptr;
    for (int32_t i = 0; i < m_EssenceCount; ++i) delete m_Essences[i];
    qmx::BufferFree(m_Essences);
    FreeMessages();
    // Only the node's own list is deleted; m_TextureList may point to a list borrowed through
    // SetTextureList.
    delete m_OwnTextureList;
    m_OwnTextureList = m_TextureList = nullptr;
    qmx::BufferFree(m_ListMatrix);
    qmx::BufferFree(m_OffsetMatrix);
    qmx::BufferFree(m_FrozenMatrix);
    delete m_Anchor;
    m_Anchor = nullptr;
}

// May run again on a built node, as the old essences are deleted first. Without a control or
// record the slot count is kept but the slots become null: 3 essences turn into 3 null entries.
void QmxQuimbel::CreateEssences() {
    for (int32_t i = 0; i < m_EssenceCount; ++i) delete m_Essences[i];
    qmx::BufferFree(m_Essences);
    m_Essences = nullptr;
    if (m_DataControl == nullptr || m_Record == nullptr) {
        int32_t count = m_EssenceCount;
        m_EssenceCount = 0;
        if (count > 0) {
            m_Essences = static_cast<QmxEssence**>(
                qmx::BufferAllocZero(uint64_t{sizeof(QmxEssence*)} * uint64_t(count)));
            if (m_Essences != nullptr) m_EssenceCount = count;
        }
        return;
    }
    m_EssenceCount = 0;
    uint32_t count = 0;
    for (auto e = m_Record->essences; e; e = e->next) ++count;
    if (count == 0) return;
    m_Essences = static_cast<QmxEssence**>(qmx::BufferAllocZero(uint64_t{sizeof(QmxEssence*)} * count));
    if (m_Essences == nullptr) return;
    QmxEscDispatcher* dispatcher = QmxGetEscDispatcher();
    for (auto e = m_Record->essences; e; e = e->next) {
        // A slot is used up even when there is no dispatcher, so position i always belongs to the
        // record's i-th essence and readers must expect nulls.
        m_Essences[m_EssenceCount++] =
            dispatcher != nullptr ? dispatcher->CreateEssence(this, m_DataControl, e.get()) : nullptr;
    }
}

// Takes ownership. The old core is deleted before the new one is stored, so the two must be
// different objects.
void QmxQuimbel::SetCore(QmxCore* core) {
    delete m_Core;
    m_Core = core;
}

// The mark set on the target tells its destructor to run ReleaseMatrixParent. A null node clears
// the link but leaves this node's frozen bit alone.
void QmxQuimbel::SetMatrixParent(QmxQuimbel* node) {
    m_MatrixParent = node;
    if (node == nullptr) return;
    m_Status &= ~QMX_ST_FROZEN;
    node->m_Status |= QMX_ST_MATRIX_PARENT_OF;
}

void QmxQuimbel::SetLinkMode(int32_t mode, int32_t translationOnly, int32_t partIndex) {
    m_LinkMode = mode;
    m_LinkTranslationOnly = translationOnly;
    m_LinkPartIndex = partIndex;
}

void QmxQuimbel::SetPriority(int32_t value) {
    // The low byte is read as signed before clamping to 0..31: 40 becomes 31, while 200 turns into
    // -56 and then 0.
    int8_t signedValue = static_cast<int8_t>(value & 0xFF);
    if (signedValue < 0) signedValue = 0;
    if (signedValue > QMX_PRIORITY_MAX) signedValue = QMX_PRIORITY_MAX;
    m_Priority = static_cast<uint8_t>(signedValue);
}

// Repeats Init's choice using the parent's current priority, so after a change refresh parents
// before their children. Nodes without a record keep what they have.
void QmxQuimbel::RefreshPriority() {
    if (m_Record == nullptr) return;
    int8_t priority = m_Record->PriorityByte();
    if (priority == -1) {
        m_Priority = m_Parent != nullptr ? m_Parent->m_Priority : QMX_PRIORITY_DEFAULT;
    } else {
        m_Priority = static_cast<uint8_t>(priority);
    }
}

// With recursion every node gets a separate list object, so each can be deleted without touching
// another's. A borrowed list is replaced, not freed.
void QmxQuimbel::SetTextureListTree(IDirect3DTexture9* texture, int32_t recursive) {
    delete m_OwnTextureList;
    m_OwnTextureList = new QmTextureList();
    if (m_OwnTextureList != nullptr) m_OwnTextureList->ConstructSingle(texture, nullptr);
    m_TextureList = m_OwnTextureList;
    if (recursive == 0) return;
    for (QmxQuimbel* c = m_FirstChild; c != nullptr; c = c->m_NextSibling) c->SetTextureListTree(texture, 1);
}

void QmxQuimbel::DropOwnTextureList() {
    if (m_OwnTextureList == nullptr) return;
    // A list borrowed through SetTextureList since then stays in use.
    if (m_TextureList == m_OwnTextureList) m_TextureList = nullptr;
    delete m_OwnTextureList;
    m_OwnTextureList = nullptr;
}

void QmxQuimbel::SetRenderFlagsTree(uint32_t mask, uint32_t bits, int32_t recursive) {
    // The mask names the bits to keep, not those to change: flags 0x7 with mask ~0x2 and bits
    // 0x800000 give 0x800005.
    m_RenderFlags = bits | (m_RenderFlags & mask);
    if (recursive == 0) return;
    for (QmxQuimbel* c = m_FirstChild; c != nullptr; c = c->m_NextSibling)
        c->SetRenderFlagsTree(mask, bits, 1);
}

void QmxQuimbel::SetStatusBitsTree(uint32_t mask, uint32_t bits, int32_t recursive) {
    // Same rule as the render flags, so the mask must keep bits the tree relies on; losing
    // QMX_ST_MATRIX_PARENT_OF, for example, makes the destructor skip its redirect.
    m_Status = bits | (m_Status & mask);
    if (recursive == 0) return;
    for (QmxQuimbel* c = m_FirstChild; c != nullptr; c = c->m_NextSibling)
        c->SetStatusBitsTree(mask, bits, 1);
}

// Unlike the two setters above, this also covers the siblings that follow the starting node, with
// their subtrees.
void QmxQuimbel::SetDrawDisabledTree(int32_t flag) {
    for (QmxQuimbel* n = this; n != nullptr; n = n->m_NextSibling) {
        n->SetDrawDisabled(flag);
        if (n->m_FirstChild != nullptr) n->m_FirstChild->SetDrawDisabledTree(flag);
    }
}

// The previous pointer is overwritten without being freed, so a node that already owns tiny data
// needs FreeOwnTinyData first.
QmVariant* QmxQuimbel::MakeOwnTinyData(int32_t count) {
    SetTinyDataStorage(new QmVariant[count], count);
    return m_TinyData;
}

// Only for storage that came from new[], as MakeOwnTinyData provides; afterwards the count is 0
// and the setters below refuse every index.
void QmxQuimbel::FreeOwnTinyData() {
    delete[] m_TinyData;
    SetTinyDataStorage(nullptr, 0);
}

int32_t QmxQuimbel::SetTinyDataS32(int32_t index, int32_t value) {
    if (index < 0 || index >= m_TinyCount || m_TinyData == nullptr) return index;
    m_TinyData[index].SetInt(value);
    return 0;
}

int32_t QmxQuimbel::SetTinyDataF32(int32_t index, float value) {
    if (index < 0 || index >= m_TinyCount || m_TinyData == nullptr) return index;
    m_TinyData[index].SetFloat(value);
    return 0;
}

QmxQuimbel* QmxQuimbel::MakeChildrenSelf(int32_t id, int32_t multiplier, int32_t immediate, int32_t selector,
                                         int32_t index) {
    return m_Core != nullptr ? m_Core->MakeChildren(id, multiplier, immediate, selector, index) : nullptr;
}

QmxQuimbel* QmxQuimbel::MakeChildren(int32_t id, int32_t multiplier, int32_t immediate, int32_t selector,
                                     int32_t index) {
    // The node's own core goes first. Children it links are appended to the chain, so the loop
    // below meets them too.
    QmxQuimbel* result =
        m_Core != nullptr ? m_Core->MakeChildren(id, multiplier, immediate, selector, index) : nullptr;
    for (QmxQuimbel* c = m_FirstChild; c != nullptr; c = c->m_NextSibling) {
        // A child still marked as just made is passed over this time and then loses the mark, so
        // the next call does reach it.
        if ((c->m_Status & QMX_ST_JUST_MADE) == 0) {
            QmxQuimbel* made = c->MakeChildren(id, multiplier, immediate, selector, index);
            // The first non-null result wins, in the order own core, then children from first to
            // last; later children are still asked.
            if (result == nullptr) result = made;
        }
        c->m_Status &= ~QMX_ST_JUST_MADE;
    }
    return result;
}

// An index of -1 matches every index. The next sibling is read after the recursive call, so
// killing must leave the nodes linked until they are swept.
void QmxQuimbel::EraseChildren(int32_t id, int32_t index) {
    if (m_Core != nullptr) {
        if (index == -1) {
            m_Core->KillChildren(id);
        } else {
            m_Core->KillChildrenOfIndex(id, index);
        }
    }
    for (QmxQuimbel* c = m_FirstChild; c != nullptr; c = c->m_NextSibling) c->EraseChildren(id, index);
}
