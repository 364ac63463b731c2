/*
 * Builds text messages from one of three sources and keeps them placed, coloured and advancing.
 * The constructor opens the source and makes the messages; CurrentText, Advance and ResetSource
 * then walk it through a shared cursor, m_Index for a table and m_Entry for a tree. In page mode
 * one message shows the texts in turn, driven by a pending flag, a wait counter and two tiny data
 * slots. Otherwise each text has its own message, and every update walks the source again from its
 * start.
 */
#include "effect/scene/qdt_text.h"

#include <cstring>

#include "effect/atre/atr_converter.h"
#include "effect/atre/atr_data.h"
#include "effect/atre/atr_node.h"
#include "effect/core/draw/qmx_text_message.h"
#include "effect/core/essence/esc_material.h"
#include "effect/core/essence/esc_script_data.h"
#include "effect/core/qm_string.h"
#include "effect/core/qmx_stpa.h"
#include "effect/scene/qmx_texture_state.h"
#include "xw/math/xw_math_types.h"

namespace {

constexpr uint32_t kColumnX = 0;
constexpr uint32_t kColumnY = 1;
constexpr uint32_t kColumnColour = 2;
constexpr uint32_t kColumnSize = 3;
constexpr float kMessageZ = -1.0f;

// Table colours are stored with red and blue exchanged.
uint32_t SwapRedBlue(uint32_t c) {
    // Alpha and green stay in place: 0xFF112233 becomes 0xFF332211.
    return (c & 0xFF00FF00u) | ((c >> 16) & 0xFFu) | ((c & 0xFFu) << 16);
}

}  // namespace

QdtText::QdtText(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
                 const QmxMakeParams* parameters)
    : QdtDrawable(parent, control, record, parameters) {
    // UpdatePages reads the two slots as requests: a nonzero slot 0 asks for the next page, a
    // nonzero slot 1 shows the current page in full.
    MakeOwnTinyData(2);
    if (IsFailed()) return;
    if (!Build()) Fail();
}

// Also cleans up after a Build that stopped halfway, since members not reached are still null. The
// messages are deleted before m_State because they were given that pointer, and m_Entry needs no
// release as it comes from the tree.
QdtText::~QdtText() {
    FreeOwnTinyData();
    if (m_Tree != nullptr) AtrDeleteNode(m_Tree, nullptr);
    m_Tree = nullptr;
    delete m_Single;
    m_Single = nullptr;
    for (int32_t i = 0; i < m_MessageCount; ++i) delete m_Messages[i];
    delete[] m_Messages;
    m_Messages = nullptr;
    m_MessageCount = 0;
    delete m_State;
    m_State = nullptr;
    FreeWorldMatrix();
}

bool QdtText::Build() {
    m_Info = TypeRecord<_qdtTextInfo>();
    m_Material = FindMaterial(0);
    if (m_Info == nullptr || m_Material == nullptr) return false;
    m_State = new QmxTextureState();
    if (!OpenSource()) return false;
    if (m_Info->pageMode != 0) {
        if (!MakeMessages(1)) return false;
        // The first page is not set here. The pending flag makes the first UpdatePages load it
        // without moving the cursor.
        m_AdvancePending = CurrentText() != nullptr;
        return true;
    }
    // A source with no entries gives a count of 0, which MakeMessages refuses, so the node fails.
    const int32_t count = m_Table != nullptr ? ItemCount() : m_Tree != nullptr ? int32_t(m_Tree->GetDataCount()) : 1;
    if (!MakeMessages(count)) return false;
    for (int32_t i = 0; i < m_MessageCount; ++i) {
        const char* text = CurrentText();
        if (text == nullptr) return false;
        if (m_Messages[i] != nullptr) {
            m_Messages[i]->SetText(text);
            m_Messages[i]->ShowAll();
        }
        Advance();
    }
    // Table rows carry their own y, so only texts from the other sources are stacked below one
    // another.
    m_StackLines = m_Table == nullptr;
    return true;
}

// A table wins over everything else. Without one, the resource is parsed as a tree, and if that
// yields nothing its bytes become a single text.
bool QdtText::OpenSource() {
    m_TableEssence = static_cast<EscStpa*>(FindEssence(EscStpa::kTypeId, 0));
    if (m_TableEssence != nullptr) m_Table = m_TableEssence->GetStpa(0);
    if (m_Table != nullptr) return true;
    QmxEssence* holder = FindEssence(EscAtre::kTypeId, 0);
    if (holder == nullptr) holder = FindEssence(EscChunk::kTypeId, 0);
    if (holder == nullptr) return false;
    auto* resource = static_cast<QmxChunkHeader*>(holder->GetItemResource(0));
    const uint32_t size = holder->GetItemSize(0);
    if (resource == nullptr) return false;
    AtrConverter converter;
    m_Tree = converter.FromBinary(resource, size);
    if (m_Tree != nullptr) {
        m_Entry = m_Tree->GetData(0);
        return true;
    }
    const char* bytes = reinterpret_cast<const char*>(resource);
    // The length is bounded by the resource size, so bytes without a terminating zero are not read
    // past their end.
    const size_t length = strnlen(bytes, size);
    m_Single = new QmString(bytes, int32_t(length));
    return true;
}

bool QdtText::MakeMessages(int32_t count) {
    if (count <= 0) return false;
    // The trailing parentheses set every slot to null. A message that fails below leaves its slot
    // null without failing the node, so users of the array have to check each entry.
    m_Messages = new QmxTextMessage*[size_t(count)]();
    m_MessageCount = count;
    for (int32_t i = 0; i < count; ++i) {
        auto* message = new QmxTextMessage(m_Info->fontId, this);
        if (message->IsFailed()) {
            delete message;
            continue;
        }
        message->SetSize(TextSize(i));
        message->SetLayout(m_Info->layout);
        message->SetLineSpacing(float(m_Info->lineSpacing));
        message->SetInterval(m_Info->interval);
        message->SetTextureState(m_State);
        m_Messages[i] = message;
    }
    return true;
}

QmxTextMessage* QdtText::GetMessage(int32_t i) const {
    return i >= 0 && i < m_MessageCount ? m_Messages[i] : nullptr;
}

int32_t QdtText::ItemCount() const {
    return m_TableEssence != nullptr ? m_TableEssence->GetValueCount() : 0;
}

int32_t QdtText::RowOf(int32_t item) const {
    // Items are not row numbers: the essence's values map one to the other. With values 4 and 2,
    // item 0 is row 4, item 1 is row 2 and item 2 gives -1.
    return item >= 0 && item < ItemCount() ? m_TableEssence->GetValue(item) : -1;
}

const char* QdtText::CurrentText() const {
    if (m_Table != nullptr) {
        const int32_t row = m_Index < ItemCount() ? RowOf(m_Index) : -1;
        return row < 0 ? nullptr : m_Table->GetText(uint32_t(row));
    }
    if (m_Tree != nullptr) return m_Entry != nullptr ? m_Entry->GetString() : nullptr;
    return m_Single != nullptr ? m_Single->CStr() : nullptr;
}

void QdtText::Advance() {
    if (m_Table != nullptr)
        ++m_Index;
    else if (m_Entry != nullptr)
        m_Entry = m_Entry->GetNext();
}

void QdtText::ResetSource() {
    m_Index = 0;
    if (m_Tree != nullptr) m_Entry = m_Tree->GetData(0);
}

int32_t QdtText::TextSize(int32_t i) const {
    // A positive size in the record overrides the table. A table size is truncated, so 17.9
    // becomes 17.
    if (m_Info->size > 0) return m_Info->size;
    if (m_Table == nullptr) return kDefaultSize;
    const int32_t row = RowOf(i);
    if (row < 0) return kDefaultSize;
    return xwmath::TruncToInt32(m_Table->GetFloat(uint32_t(row), kColumnSize, float(kDefaultSize)));
}

void QdtText::Place(QmxTextMessage* message, float offset) {
    if (message == nullptr) return;
    float x = 0.0f, y = 0.0f;
    uint32_t colour = m_Material->GetColor();
    if (m_Table != nullptr) {
        // The row comes from the cursor and not from the message, so the source must stand at this
        // message's text when Place is called. Without a valid row the message keeps its earlier
        // position and colour.
        const int32_t row = RowOf(m_Index);
        if (row < 0) return;
        x = m_Table->GetFloat(uint32_t(row), kColumnX, 0.0f);
        y = m_Table->GetFloat(uint32_t(row), kColumnY, 0.0f);
        colour = SwapRedBlue(uint32_t(m_Table->GetInt(uint32_t(row), kColumnColour, 0)));
    }
    message->SetPosition(x, offset + y, kMessageZ);
    message->SetColor(colour);
}

void QdtText::UpdatePages() {
    if (IsFinished()) return;
    QmxTextMessage* message = m_Messages[0];
    QmVariant* slots = GetTinyData();
    // The cursor already moved at the end of the update that asked for the next page, so the new
    // position and the new text take effect together in this update. Until then the old page stays
    // as it was.
    Place(message, 0.0f);
    if (m_AdvancePending) {
        m_AdvancePending = false;
        const char* text = CurrentText();
        if (text == nullptr) {
            AddFlags(QMX_TEXT_FINISHED);
            return;
        }
        if (message != nullptr) {
            message->SetSize(TextSize(m_Index));
            message->SetText(text);
        }
    }
    if (message != nullptr) {
        if (slots[1].GetInt() != 0 || m_Info->interval <= 0.0f) message->ShowAll();
        message->Update(GetTimeScale());
    }
    if (message != nullptr && message->IsDone() != 0) {
        // The flag limits this to once per page; it is cleared again when the page advances.
        if (m_Info->childId >= 0 && !m_ChildrenMade) {
            MakeChildren(m_Info->childId, 1, 0, -1, -1);
            m_ChildrenMade = true;
        }
        if (slots[0].GetInt() != 0) m_AdvancePending = true;
        // The wait only counts once the page is complete. With pageWait 2 and a time scale of 1,
        // the counter is 0, 1 and 2 on successive updates and the third one advances; with 0 the
        // first one does.
        if (m_Info->pageWait > -1.0f) {
            if (m_Info->pageWait <= m_WaitCounter) {
                m_AdvancePending = true;
                m_WaitCounter = 0.0f;
            } else {
                m_WaitCounter += GetTimeScale();
            }
        }
        if (m_AdvancePending) {
            // A slot request can cut a wait short, so the counter is cleared here too and the next
            // page starts its wait from zero.
            m_WaitCounter = 0.0f;
            if (m_ChildrenMade) {
                m_ChildrenMade = false;
                EraseChildren(m_Info->childId, -1);
            }
            Advance();
        }
    }
    // Requests last for one update. An advance request made while the page is still being typed is
    // dropped, not kept for later.
    slots[0].SetInt(0);
    slots[1].SetInt(0);
}

void QdtText::UpdateAll() {
    ResetSource();
    float offset = 0.0f;
    for (int32_t i = 0; i < m_MessageCount; ++i) {
        QmxTextMessage* message = m_Messages[i];
        Place(message, offset);
        if (message != nullptr) {
            message->Update(GetTimeScale());
            if (m_StackLines) {
                const int32_t lines = message->GetLineCount();
                // A text of two lines at height 36 moves the next one down by 72. A text reporting
                // no lines still takes up one.
                offset += message->GetLineHeight() * float(lines > 1 ? lines : 1);
            }
        }
        // Runs for null messages as well, so the cursor stays in step with i.
        Advance();
    }
}

void QdtText::Update(QmxQuimbel*) {
    if (IsFailed()) return;
    ComputeWorldMatrix();
    ApplyMomentums();
    if (m_Info->pageMode != 0)
        UpdatePages();
    else
        UpdateAll();
}

void QdtText::Draw(QmxQuimbel*, QmxQuimbelSortManager*, int32_t) {
    if (IsFailed()) return;
    // Only UpdatePages sets the finished flag here, when it runs out of texts, and the last page
    // can stay on screen after that.
    if (IsFinished() && m_Info->keepVisible == 0) return;
    const auto* world = reinterpret_cast<const D3DXMATRIX*>(GetWorldMatrix());
    for (int32_t i = 0; i < m_MessageCount; ++i)
        if (m_Messages[i] != nullptr) m_Messages[i]->Draw(world);
}
