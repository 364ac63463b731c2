// QdtText (node type 1004, "Text"): text drawn with the runtime's text messages, either one message
// whose pages are typed out one after another, or one message per text, all at once. The texts
// come from a parameter table that also places, colours and sizes them, or from an attribute
// resource (its top node's data items), or are the whole resource as one text.
#pragma once

#include <cstddef>
#include <cstdint>

#include "effect/scene/qdt_drawable.h"

class AtrData;
class AtrNode;
class EscStpa;
class QmString;
class QmxStpa;
class QmxTextMessage;
class QmxTextureState;

inline constexpr uint32_t QMX_NODE_TYPE_TEXT = 1004;
// Base flag of a page-mode text that has run out of pages.
inline constexpr uint16_t QMX_TEXT_FINISHED = 0x10;

struct _qdtTextInfo {
    int32_t fontId;
    int32_t layout;       // the font's pitch: 0 default, 1 fixed, 2 variable
    int32_t size;         // <= 0: table column 3, or 36 without a table
    int32_t lineSpacing;
    float interval;       // frames per character; <= 0 shows each page at once
    int32_t childId;      // made when a page is complete, erased when it advances; < 0 none
    int32_t keepVisible;  // zero: a finished text draws nothing
    float pageWait;       // frames after a page is complete; <= -1 waits for an advance request
    int32_t pageMode;     // nonzero: one message with pages; zero: one message per text
};
static_assert(sizeof(_qdtTextInfo) == 36);

class QdtText : public QdtDrawable {
public:
    static constexpr int32_t kDefaultSize = 36;

    QdtText(QmxQuimbel* parent, QmxQdtDataControl* control, const QmxNodeRecord* record,
            const QmxMakeParams* parameters);
    ~QdtText() override;

    static uint32_t TypeId() { return QMX_NODE_TYPE_TEXT; }
    static QmxQuimbel* Create(QmxQuimbel* parent, QmxQdtDataControl* control, const void* record,
                              const void* parameters) {
        return QdtCreateNode<QdtText>(parent, control, record, parameters);
    }

    uint32_t GetType() override { return QMX_NODE_TYPE_TEXT; }
    void Update(QmxQuimbel* parent) override;
    void Draw(QmxQuimbel* parent, QmxQuimbelSortManager* sorter, int32_t passCode) override;
    const char* GetName() override { return "Text"; }

    bool IsFinished() const { return (GetFlags() & QMX_TEXT_FINISHED) != 0; }
    int32_t GetMessageCount() const { return m_MessageCount; }
    QmxTextMessage* GetMessage(int32_t i) const;
    bool StacksLines() const { return m_StackLines; }
    bool HasTable() const { return m_Table != nullptr; }
    bool HasTree() const { return m_Tree != nullptr; }
    // The text the source stands at, null after the last.
    const char* CurrentText() const;
    // The font height message i is given.
    int32_t TextSize(int32_t i) const;

private:
    bool Build();
    bool OpenSource();
    bool MakeMessages(int32_t count);
    int32_t ItemCount() const;
    int32_t RowOf(int32_t item) const;
    void ResetSource();
    void Advance();
    void Place(QmxTextMessage* message, float offset);
    void UpdatePages();
    void UpdateAll();

    const _qdtTextInfo* m_Info = nullptr;
    EscMaterial* m_Material = nullptr;
    EscStpa* m_TableEssence = nullptr;
    QmxStpa* m_Table = nullptr;
    AtrNode* m_Tree = nullptr;
    AtrData* m_Entry = nullptr;
    QmString* m_Single = nullptr;
    [[maybe_unused]] bool m_SingleTaken = false;
    int32_t m_Index = 0;
    QmxTextMessage** m_Messages = nullptr;
    int32_t m_MessageCount = 0;
    QmxTextureState* m_State = nullptr;
    bool m_StackLines = false;
    bool m_AdvancePending = false;
    float m_WaitCounter = 0.0f;
    bool m_ChildrenMade = false;
};
