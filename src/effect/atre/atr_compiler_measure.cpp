// Reading member definitions, member sizes and the measuring walk of the structure compiler.
#include <cstring>
#include <initializer_list>
#include <new>

#include "effect/atre/atr_compiler.h"
#include "effect/atre/atr_file_wait.h"
#include "effect/atre/atr_node.h"
#include "effect/atre/qmx_file_list.h"
#include "effect/core/qmx_file.h"

namespace {

// Works out how many bytes the records and the areas behind them need, before anything is written.
// MeasureTree walks the instance and MeasureNode adds up the members of one record, including
// records embedded in it, while texts and files are entered in lists and block sizes are summed.
// The write walk later looks up those same entries and stays within those totals. MemberSize,
// ChooseText, FileNodes and the embedded lookups serve more than one walk, so a change to any of
// them changes measuring and writing together, which is what keeps the layout consistent.
bool MeasureIs(const char* text, const char* wanted) {
    return text != nullptr && std::strcmp(text, wanted) == 0;
}

const char* MeasureText(AtrNode* node, const char* name) {
    AtrAttribute* attribute = node->FindAttribute(name);
    return attribute != nullptr ? attribute->GetString() : nullptr;
}

bool MeasureIsKnownLink(const char* link) {
    for (const char* known : {"PREV", "NEXT", "CHILD", "LAST", "NAME", "FILE", "DATA"}) {
        if (MeasureIs(link, known)) return true;
    }
    return false;
}

}  // namespace

bool AtrCompiler::IsMemberNode(const AtrNode* node) {
    return node->TestFlags(ATR_NODE_COMMENT | ATR_NODE_INSTRUCTION) == 0;
}

// Whatever is not in this list is taken as a structure name, so a misspelled kind is looked up as
// an embedded record. A new value kind has to be added here as well as in MemberSize and
// WriteMember.
bool AtrCompiler::IsEmbedded(const Member& member) {
    if (!member.hasType) return false;
    for (const char* kind : {"POINTER", "STRING", "SINT", "UINT", "FLOAT", "COLOR_ARGB", "DATA_SIZE", "FILE_INDEX",
                             "FILE_SIZE", "ARRAY_SIZE"}) {
        if (MeasureIs(member.type, kind)) return false;
    }
    return true;
}

bool AtrCompiler::IsValueArray(const Member& member) {
    const char* type = member.type;
    return member.array > 1 && (MeasureIs(type, "SINT") || MeasureIs(type, "UINT") || MeasureIs(type, "FLOAT") ||
                                MeasureIs(type, "COLOR_ARGB"));
}

// A null result is legal: all three walks then give the node a record of 0 bytes and go on to its
// children.
AtrNode* AtrCompiler::FindDefinition(const AtrNode* node) const {
    return m_Definitions->FindChild(node->GetName());
}

// The texts are raw pointers obtained from the attributes, so a Member must not outlive the
// definition. A missing "array" reads as 1, and a missing "size" as -1 so that it can be told
// apart from a stated 0.
AtrCompiler::Member AtrCompiler::ReadMember(AtrNode* member) const {
    Member m{};
    m.node = member;
    m.type = MeasureText(member, "type");
    m.hasType = m.type != nullptr;
    if (m.type == nullptr) m.type = "";
    m.name = MeasureText(member, "name");
    m.link = MeasureText(member, "link");
    m.target = MeasureText(member, "target");
    m.convert = MeasureText(member, "convert");
    m.arrayText = MeasureText(member, "array");
    AtrAttribute* fallback = member->FindAttribute("default");
    m.fallback = fallback != nullptr ? fallback->GetValue() : nullptr;
    AtrAttribute* array = member->FindAttribute("array");
    m.array = array != nullptr ? array->GetInt() : 1;
    AtrAttribute* size = member->FindAttribute("size");
    m.size = size != nullptr ? size->GetInt() : -1;
    return m;
}

// Looks at direct children only and does not ask whether they have a definition. Of five children,
// one excluded and one marked children-only, three are counted.
uint32_t AtrCompiler::RecordChildCount(const AtrNode* node) {
    uint32_t count = 0;
    for (const AtrNode* child = node->GetChild(0); child != nullptr; child = child->GetNext()) {
        if (child->TestFlags(ATR_NODE_EXCLUDED | ATR_NODE_CHILDREN_ONLY) == 0) ++count;
    }
    return count;
}

int32_t AtrCompiler::ElementCount(const Member& member) {
    // An array below 1 has no meaning for values and texts: no elements.
    return member.array > 0 ? member.array : 0;
}

// The count depends on the layout and the children, not on how many targets exist, so each walk
// reserves the same room. An array of 3 takes 12 bytes; an array of 0 on a node with four counted
// children takes 16.
uint32_t AtrCompiler::PointerSlots(const AtrNode* node, const Member& member) const {
    return member.array >= 1 ? static_cast<uint32_t>(member.array) : RecordChildCount(node);
}

// The walks share this one source of member sizes. No padding is added between members: after a
// UINT of size 2 in a record at 32, a pointer lands at 34, and Register refuses it when linking.
// Some failures return -1 without a report, so callers have to treat -1 as a failure themselves.
int64_t AtrCompiler::MemberSize(const AtrNode* node, const Member& member) {
    if (!member.hasType) return -1;
    const char* type = member.type;
    if (MeasureIs(type, "POINTER")) {
        if (member.link == nullptr) return ReportError(ATR_COMPILE_NO_LINK, nullptr), -1;
        if (!MeasureIsKnownLink(member.link)) return -1;
        const bool named = MeasureIs(member.link, "NAME") || MeasureIs(member.link, "FILE") || MeasureIs(member.link, "DATA");
        if (named && member.name == nullptr) return ReportError(ATR_COMPILE_NO_NAME, nullptr), -1;
        return int64_t{4} * PointerSlots(node, member);
    }
    const bool sized = MeasureIs(type, "SINT") || MeasureIs(type, "UINT") || MeasureIs(type, "COLOR_ARGB");
    if (sized || MeasureIs(type, "STRING") || MeasureIs(type, "FLOAT")) {
        // The writers hand the name to attribute and child lookups without testing it again, so a
        // nameless member has to stop here.
        if (member.name == nullptr) return ReportError(ATR_COMPILE_NO_NAME, nullptr), -1;
        if (sized && member.size < 0) return ReportError(ATR_COMPILE_NO_SIZE, nullptr), -1;
        // A UINT of size 2 with an array of 3 gives 6 bytes; a FLOAT with the same array gives 12.
        return int64_t{sized ? member.size : 4} * ElementCount(member);
    }
    if (MeasureIs(type, "DATA_SIZE")) return member.target != nullptr ? 4 : -1;
    if (MeasureIs(type, "FILE_INDEX") || MeasureIs(type, "FILE_SIZE") || MeasureIs(type, "ARRAY_SIZE")) return 4;
    // An embedded structure adds nothing here; its bytes come from measuring or writing its own
    // record.
    return 0;
}

// Measuring and writing both choose through this method. If they picked different texts,
// WriteStringOnce would find no entry and the run would fail.
bool AtrCompiler::ChooseText(AtrNode* node, const Member& member, int32_t element, QmString* text) {
    const AtrData* chosen = nullptr;
    if (member.array == 1) {
        AtrAttribute* attribute = node->FindAttribute(member.name);
        // The attribute wins over a child of the same name; within the child, the first data item
        // wins over the first attribute.
        AtrNode* child = attribute == nullptr ? node->FindChild(member.name) : nullptr;
        if (attribute != nullptr) {
            chosen = attribute->GetValue();
        } else if (child != nullptr && child->GetDataCount() > 0) {
            chosen = child->GetData(0);
        } else if (child != nullptr && child->GetAttributeCount() > 0) {
            chosen = child->GetAttribute(0)->GetValue();
        }
    } else {
        AtrNode* child = node->FindChild(member.name);
        // A missing array node is an error even when a default exists; the default only stands in
        // for single items that are missing.
        if (child == nullptr) return ReportError(ATR_COMPILE_NO_ARRAY_NODE, member.name), false;
        chosen = child->GetData(element);
    }
    if (chosen == nullptr) chosen = member.fallback;
    if (chosen == nullptr) {
        text->Clear();
        return true;
    }
    // The string form of a value is made on demand, so the getter is not const.
    text->AssignString(const_cast<AtrData*>(chosen)->GetStringObject());
    return true;
}

bool AtrCompiler::FileNodes(AtrNode* node, const Member& member, uint32_t capacity, std::vector<AtrNode*>* out) {
    out->clear();
    AtrNode* child = node->FindChild(member.name);
    if (child == nullptr) return ReportError(ATR_COMPILE_NOT_FOUND, member.name), false;
    if (member.array == 1) {
        out->push_back(child);
    } else if (member.array < 1) {
        // The files are the siblings sharing the name, and one more than the reserved slots is an
        // error. With a fixed array above 1 they are the children of the named node instead, and
        // those beyond the capacity are ignored.
        for (AtrNode* n = child; n != nullptr; n = n->FindNextSibling(member.name)) {
            if (out->size() == capacity) return ReportError(ATR_COMPILE_POINTER_OVERFLOW, member.name), false;
            out->push_back(n);
        }
    } else {
        for (AtrNode* n = child->GetChild(0); n != nullptr && out->size() < capacity; n = n->GetNext()) out->push_back(n);
    }
    for (AtrNode* n : *out) {
        // Callers use the result of FindAttribute("ATRC_FILE") without a null test, so this check
        // has to cover each returned node.
        if (!n->HasAttribute("ATRC_FILE")) return ReportError(ATR_COMPILE_NOT_FOUND, nullptr), false;
    }
    return true;
}

// The child must match twice, its node name with the member's type and its ATRC_NAME with the
// member's name. That separates two members of one type; a member without a name finds nothing.
AtrNode* AtrCompiler::FindEmbedded(const AtrNode* node, const Member& member) const {
    for (AtrNode* child = node->GetChild(0); child != nullptr; child = child->GetNext()) {
        if (!MeasureIs(child->GetName(), member.type)) continue;
        AtrAttribute* name = child->FindAttribute("ATRC_NAME");
        if (name != nullptr && member.name != nullptr && MeasureIs(name->GetString(), member.name)) return child;
    }
    return nullptr;
}

AtrNode* AtrCompiler::EmbeddedArrayNode(AtrNode* node, const Member& member) const {
    // A negative array means the node's own children are the elements.
    if (member.array < 0) return node;
    return member.name != nullptr ? node->FindChild(member.name) : nullptr;
}

int32_t AtrCompiler::EmbeddedCount(const AtrNode* arrayNode, const Member& member) const {
    const auto children = static_cast<int32_t>(arrayNode->GetChildCount());
    if (member.array < 0) return children;
    // An array of 4 over two children yields 2, and the record shrinks accordingly instead of
    // being padded. An array of 2 over five children embeds two; the other three stay unmarked and
    // are handled by the tree walk.
    return member.array < children ? member.array : children;
}

void AtrCompiler::MarkInline(AtrNode* node) {
    node->ReplaceFlagsQuietly(node->GetFlags() | ATR_NODE_WRITTEN_INLINE);
}

bool AtrCompiler::RegisterString(const QmString& text) {
    for (stStringList* entry = m_Strings; entry != nullptr; entry = entry->next) {
        // Length and bytes are compared, not just the text up to a zero, so texts with inner zeros
        // stay distinct.
        if (entry->text.Length() == text.Length() && std::memcmp(entry->text.Data(), text.Data(), text.Length()) == 0)
            return true;
    }
    auto* entry = new (std::nothrow) stStringList{text, static_cast<uint32_t>(text.Length()), -1, m_Strings};
    if (entry == nullptr) return ReportError(ATR_COMPILE_NO_MEMORY, nullptr), false;
    m_Strings = entry;
    // The extra byte is the terminator. Registering "abc", "abc" and "" adds 4 + 0 + 1 = 5 bytes.
    m_StringBytes += uint64_t{entry->length} + 1;
    return true;
}

AtrCompiler::stFileList* AtrCompiler::FindFileEntry(const char* name) const {
    for (stFileList* entry = m_Files; entry != nullptr; entry = entry->next) {
        if (std::strcmp(entry->name.CStr(), name) == 0) return entry;
    }
    return nullptr;
}

bool AtrCompiler::RegisterFile(const char* name) {
    if (FindFileEntry(name) != nullptr) return true;
    uint64_t size = 0;
    if (m_FileList->FindFile(name, 1) >= 0) {
        size = m_FileList->GetFileSize(name);
    } else {
        QmxFile file(name);
        size = atr::WaitUntilIdle(file) ? file.GetSize() : 0;
        if (size == 0) return ReportError(ATR_COMPILE_FILE_NOT_OPENED, name), false;
    }
    // With an alignment of 16, a file of 100 bytes takes 112 and one of 96 stays at 96. The entry
    // keeps the rounded size, which is also what FILE_SIZE members report. The alignment must not
    // be 0.
    const uint64_t rounded = (size + m_Alignment - 1) / m_Alignment * m_Alignment;
    auto* entry = new (std::nothrow) stFileList{QmString(name), static_cast<uint32_t>(rounded), -1, m_Files};
    if (entry == nullptr) return ReportError(ATR_COMPILE_NO_MEMORY, nullptr), false;
    m_Files = entry;
    m_FileBytes += rounded;
    return true;
}

bool AtrCompiler::MeasureTree(AtrNode* node, uint64_t* total) {
    if (node->TestFlags(ATR_NODE_EXCLUDED) != 0) return true;
    // The holder is measured before its children are visited, so the mark is already set when the
    // walk arrives here. Clearing it leaves the node ready for the next walk, which sets its own
    // marks.
    if (node->TestFlags(ATR_NODE_WRITTEN_INLINE) != 0) {
        node->ReplaceFlagsQuietly(node->GetFlags() & ~ATR_NODE_WRITTEN_INLINE);
    } else if (node->TestFlags(ATR_NODE_CHILDREN_ONLY) == 0) {
        const int64_t size = MeasureNode(node, true);
        if (size < 0 || m_RunFailed) return false;
        *total += static_cast<uint64_t>(size);
        // Capping the sum at half the 32-bit range keeps record addresses within uint32_t in the
        // later walks.
        if (*total > UINT32_MAX / 2) return ReportError(ATR_COMPILE_NO_MEMORY, nullptr), false;
    }
    for (AtrNode* child = node->GetChild(0); child != nullptr; child = child->GetNext()) {
        if (!MeasureTree(child, total)) return false;
    }
    return true;
}

int64_t AtrCompiler::MeasureNode(AtrNode* node, bool registerAreas) {
    if (node->GetName()[0] == '\0') return Fail(), -1;
    AtrNode* definition = FindDefinition(node);
    if (definition == nullptr) return 0;
    int64_t total = 0;
    for (AtrNode* memberNode = definition->GetChild(0); memberNode != nullptr; memberNode = memberNode->GetNext()) {
        if (!IsMemberNode(memberNode)) continue;
        const Member member = ReadMember(memberNode);
        const int64_t size = MemberSize(node, member);
        if (size < 0) return Fail(), -1;
        total += size;
        if (total > int64_t{UINT32_MAX / 2}) return ReportError(ATR_COMPILE_NO_MEMORY, nullptr), -1;
        const char* type = member.type;
        const bool pointer = MeasureIs(type, "POINTER");
        if (registerAreas && MeasureIs(type, "STRING")) {
            QmString text;
            for (int32_t i = 0; i < ElementCount(member); ++i) {
                if (!ChooseText(node, member, i, &text) || !RegisterString(text)) return -1;
            }
        } else if (registerAreas && pointer && MeasureIs(member.link, "DATA") && member.array == 1) {
            AtrAttribute* block = node->FindAttribute(member.name);
            // The write walk applies the same tests, one element and a buffer value, before it
            // copies. Equal blocks are not merged, so each use is counted.
            if (block != nullptr && block->GetType() == QM_VARIANT_BUF)
                m_DataBytes += (uint64_t{block->GetDataSize()} + m_Alignment - 1) / m_Alignment * m_Alignment;
        } else if (registerAreas && pointer && MeasureIs(member.link, "FILE") &&
                   node->TestFlags(ATR_NODE_NO_FILES) == 0) {
            std::vector<AtrNode*> files;
            if (!FileNodes(node, member, PointerSlots(node, member), &files)) return -1;
            for (AtrNode* file : files) {
                if (!RegisterFile(file->FindAttribute("ATRC_FILE")->GetString())) return -1;
            }
        } else if (registerAreas && IsValueArray(member)) {
            // A value array's child gives its items, not a record (the write walk marks it too).
            if (AtrNode* child = node->FindChild(member.name)) MarkInline(child);
        } else if (IsEmbedded(member)) {
            // Embedded records are counted here, where they are written, and marked so that the
            // walk passes them by.
            AtrNode* first = member.array == 1 ? FindEmbedded(node, member) : nullptr;
            AtrNode* arrayNode = member.array == 1 ? nullptr : EmbeddedArrayNode(node, member);
            if (member.array == 1 && first == nullptr) return ReportError(ATR_COMPILE_NO_STRUCTURE, type, member.name), -1;
            if (member.array != 1 && arrayNode == nullptr) return ReportError(ATR_COMPILE_NO_ARRAY_NODE, "--"), -1;
            const int32_t count = first != nullptr ? 1 : EmbeddedCount(arrayNode, member);
            AtrNode* element = first != nullptr ? first : arrayNode->GetChild(0);
            for (int32_t i = 0; i < count; ++i, element = element->GetNext()) {
                // The embedded record is part of this one: 8 bytes of own members and two embedded
                // records of 12 make 32.
                const int64_t inner = MeasureNode(element, registerAreas);
                if (inner < 0) return -1;
                total += inner;
                // Marks are set only when a tree walk follows to clear them; a plain size query
                // must leave the flags as they were.
                if (registerAreas) MarkInline(element);
            }
        }
    }
    return total;
}
