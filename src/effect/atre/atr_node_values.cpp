// Recorded value setters of attributes and data items, and the node side of the edit history
// (attaching a manager, history ids written into and read back from attributes).
#include "effect/atre/atr_history.h"
#include "effect/atre/atr_node.h"

// Changes values in place and ties nodes to an edit history. The typed setters wrap their argument
// in a QmVariant and end in SetAttribute or SetData, which return 0 for a missing name or index
// instead of adding one. Both record before they copy, while the old value is still in place.
// AttachHistory hands out ids down a subtree; WriteHistoryIds stores them as ordinary attributes,
// and ReadHistoryIds takes them back and removes those attributes.
int32_t AtrNode::SetAttribute(const char* name, const QmVariant& value) {
    AtrAttribute* attribute = FindAttribute(name, 0);
    if (attribute == nullptr) return 0;
    if (IsRecording()) m_History->RecordSetAttribute(this, attribute, value, "SET ATTRIBUTE");
    attribute->GetValue()->CopyFrom(value);
    return 1;
}

int32_t AtrNode::SetAttributeText(const char* name, const char* text) {
    return SetAttribute(name, QmVariant(text));
}

int32_t AtrNode::SetAttributeText(const char* name, const char* text, int32_t length) {
    QmVariant value;
    value.SetStringN(text, length);
    return SetAttribute(name, value);
}

int32_t AtrNode::SetAttributeInt(const char* name, int32_t value) {
    return SetAttribute(name, QmVariant(value));
}

int32_t AtrNode::SetAttributeUnsigned(const char* name, uint32_t value) {
    return SetAttribute(name, QmVariant(value));
}

int32_t AtrNode::SetAttributeFloat(const char* name, float value) {
    return SetAttribute(name, QmVariant(value));
}

int32_t AtrNode::SetAttributeBlock(const char* name, const void* bytes, uint32_t size) {
    return SetAttribute(name, QmVariant(bytes, size));
}

int32_t AtrNode::SetData(int32_t index, const QmVariant& value) {
    AtrData* item = GetData(index);
    if (item == nullptr) return 0;
    if (IsRecording()) m_History->RecordSetData(this, index, value, "SET DATA");
    item->CopyFrom(value);
    return 1;
}

int32_t AtrNode::SetDataInt(int32_t index, int32_t value) {
    return SetData(index, QmVariant(value));
}

int32_t AtrNode::SetDataUnsigned(int32_t index, uint32_t value) {
    return SetData(index, QmVariant(value));
}

int32_t AtrNode::SetDataFloat(int32_t index, float value) {
    return SetData(index, QmVariant(value));
}

int32_t AtrNode::SetDataText(int32_t index, const char* text) {
    return SetData(index, QmVariant(text));
}

// Ids are drawn parent first, then child by child. A node that already has a manager keeps it and
// its id, and the call does not go down into its children.
int32_t AtrNode::AttachHistory(AtrHistoryManager* manager, bool recording) {
    if (manager == nullptr || m_History != nullptr) return 0;
    m_History = manager;
    m_HistoryId = manager->NextId();
    m_NodeFlags = recording ? (m_NodeFlags | ATR_NODE_RECORDED) : (m_NodeFlags & ~ATR_NODE_RECORDED);
    for (AtrNode* child = m_FirstChild; child != nullptr; child = child->m_Next) child->AttachHistory(manager, recording);
    return 1;
}

void AtrNode::WriteHistoryIds() {
    const uint32_t saved = m_NodeFlags;
    // The id attribute is bookkeeping, so adding it must not show up as an edit. The flags are
    // restored before the children are visited, as each node handles its own.
    m_NodeFlags &= ~ATR_NODE_RECORDED;
    AtrAttribute* attribute = FindAttribute(ATR_HISTORY_ID_NAME, 0);
    // Reusing an existing attribute keeps a second call from leaving two of them.
    if (attribute != nullptr)
        attribute->SetInt(m_HistoryId);
    else
        AddAttributeInt(ATR_HISTORY_ID_NAME, m_HistoryId);
    m_NodeFlags = saved;
    for (AtrNode* child = m_FirstChild; child != nullptr; child = child->m_Next) child->WriteHistoryIds();
}

void AtrNode::ReadHistoryIds() {
    AtrAttribute* attribute = FindAttribute(ATR_HISTORY_ID_NAME, 0);
    // A node without the attribute keeps the id it has; the walk goes on to its children either
    // way.
    if (attribute != nullptr) {
        m_HistoryId = attribute->GetInt();
        const uint32_t saved = m_NodeFlags;
        m_NodeFlags &= ~ATR_NODE_RECORDED;
        DeleteAttribute(ATR_HISTORY_ID_NAME);
        m_NodeFlags = saved;
    }
    for (AtrNode* child = m_FirstChild; child != nullptr; child = child->m_Next) child->ReadHistoryIds();
}
