// The link walk of the structure compiler: the same walk and member sizes as the write walk,
// filling the pointer slots between records and registering every pointer slot for fix-up.
#include <cstring>

#include "effect/atre/atr_compiler.h"
#include "effect/atre/atr_node.h"
#include "effect/core/qmx_log.h"
#include "effect/core/qmx_pof_control.h"

namespace {

// Turns record positions into stored offsets once the write walk has given nodes their structure
// addresses, so it cannot run before that walk. LinkTree goes through the instance depth first,
// LinkNode steps through one record's members, and LinkPointer fills the slots of links between
// nodes, with PointerTarget choosing the node. Slots for texts, blocks and files already hold
// offsets and only need registering. The running address must advance by exactly the bytes the
// write walk used, because a single difference would shift every later slot.
bool LinkIs(const char* text, const char* wanted) {
    return text != nullptr && std::strcmp(text, wanted) == 0;
}

bool LinkExcluded(const AtrNode* node) {
    return node->TestFlags(ATR_NODE_EXCLUDED) != 0;
}

uint32_t LinkReadWord(const uint8_t* at) {
    return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
           static_cast<uint32_t>(at[3]) << 24;
}

}  // namespace

// Gives -1 for a node that has no address or one outside the image; callers read that as "no
// record" and leave the slot alone rather than fail. The end of the image is accepted as an
// address.
int64_t AtrCompiler::RecordOffset(const AtrNode* node) const {
    const auto* address = static_cast<const uint8_t*>(node->GetStructureAddress());
    if (address == nullptr || address < m_Image || address > m_Image + m_ImageSize) return -1;
    return address - m_Image;
}

bool AtrCompiler::Register(uint32_t at) {
    // The fix-up table counts in words: a slot off the word grid cannot be listed, and listing the
    // word it falls in would relocate the wrong bytes.
    if (at % 4 != 0) {
        QmxLogPrintf("AtrCompiler: pointer slot at %u is not on a 4-byte boundary; the layout cannot be relocated\n", at);
        return Fail();
    }
    uint8_t* slot = m_Image + at;
    // A slot that is already listed counts as success, so registering the same slot twice does not
    // add it twice.
    if (m_Pof->Contains(slot) != 0 || m_Pof->AddSlot(slot) != 0) return true;
    ReportError(ATR_COMPILE_NO_MEMORY, nullptr);
    return false;
}

bool AtrCompiler::LinkTree(uint32_t* address, AtrNode* node) {
    if (LinkExcluded(node)) return true;
    // LinkNode set this mark when it linked the node as part of its holder. Clearing it here
    // leaves the address where it is, since those bytes are already counted, and resets the flag.
    // The children are still visited, because they may own records.
    if (node->TestFlags(ATR_NODE_WRITTEN_INLINE) != 0) {
        node->ReplaceFlagsQuietly(node->GetFlags() & ~ATR_NODE_WRITTEN_INLINE);
    } else if (node->TestFlags(ATR_NODE_CHILDREN_ONLY) == 0) {
        const int64_t linked = LinkNode(*address, node);
        // The run flag is tested as well because PutWord returns nothing to its caller.
        if (linked < 0 || m_RunFailed) return false;
        *address += static_cast<uint32_t>(linked);
    }
    for (AtrNode* child = node->GetChild(0); child != nullptr; child = child->GetNext()) {
        if (!LinkTree(address, child)) return false;
    }
    return true;
}

int64_t AtrCompiler::LinkNode(uint32_t address, AtrNode* node) {
    AtrNode* definition = FindDefinition(node);
    if (definition == nullptr) return 0;
    // Kept in 64 bits so that adding a member size cannot wrap before the bounds test below.
    uint64_t at = address;
    for (AtrNode* memberNode = definition->GetChild(0); memberNode != nullptr; memberNode = memberNode->GetNext()) {
        if (!IsMemberNode(memberNode)) continue;
        const Member member = ReadMember(memberNode);
        const char* type = member.type;
        const auto slot = static_cast<uint32_t>(at);
        if (IsEmbedded(member)) {
            AtrNode* first = member.array == 1 ? FindEmbedded(node, member) : nullptr;
            AtrNode* arrayNode = member.array == 1 ? nullptr : EmbeddedArrayNode(node, member);
            if (first == nullptr && arrayNode == nullptr) return Fail(), -1;
            const int32_t count = first != nullptr ? 1 : EmbeddedCount(arrayNode, member);
            AtrNode* element = first != nullptr ? first : arrayNode->GetChild(0);
            // EmbeddedCount is never above the number of children, so stepping to the next element
            // needs no null test.
            for (int32_t i = 0; i < count; ++i, element = element->GetNext()) {
                const int64_t linked = LinkNode(static_cast<uint32_t>(at), element);
                if (linked < 0) return -1;
                MarkInline(element);
                at += static_cast<uint64_t>(linked);
            }
            continue;
        }
        const int64_t size = MemberSize(node, member);
        // This test comes before any slot is touched: the reads and registrations below work on
        // the image directly.
        if (size < 0 || at + static_cast<uint64_t>(size) > m_HeaderSize + m_RecordBytes) return Fail(), -1;
        at += static_cast<uint64_t>(size);
        if (LinkIs(type, "STRING")) {
            for (int32_t i = 0; i < ElementCount(member); ++i) {
                if (!Register(slot + 4 * static_cast<uint32_t>(i))) return -1;
            }
        } else if (LinkIs(type, "POINTER") && (LinkIs(member.link, "FILE") || LinkIs(member.link, "DATA"))) {
            if (node->TestFlags(ATR_NODE_NO_FILES) != 0) continue;
            for (uint32_t i = 0; i < static_cast<uint32_t>(size / 4); ++i) {
                // A slot reading zero counts as null and stays out of the table; listing it would
                // make the loader turn it into a pointer. Offset 0 is the chunk tag, so no real
                // target is lost.
                if (LinkReadWord(m_Image + slot + 4 * i) != 0 && !Register(slot + 4 * i)) return -1;
            }
        } else if (LinkIs(type, "POINTER")) {
            if (!LinkPointer(slot, node, member, static_cast<uint32_t>(size / 4))) return -1;
        } else if (IsValueArray(member)) {
            // The child gives items, not a record (as in measuring and writing).
            if (AtrNode* child = node->FindChild(member.name)) MarkInline(child);
        }
    }
    return static_cast<int64_t>(at - address);
}

// Returns null when nothing fits, which is no error. PREV looks only at the sibling directly
// before, while NEXT passes over siblings of other names. CHILD and LAST compare with the node's
// own name, not the member's.
AtrNode* AtrCompiler::PointerTarget(AtrNode* node, const Member& member, uint32_t* stride) {
    *stride = 0;
    const char* own = node->GetName();
    const char* link = member.link;
    AtrNode* target = nullptr;
    if (LinkIs(link, "PREV")) {
        AtrNode* previous = node->GetPrev();
        if (previous != nullptr && !LinkExcluded(previous) && LinkIs(previous->GetName(), own)) target = previous;
    } else if (LinkIs(link, "NEXT")) {
        for (AtrNode* s = node->GetNext(); s != nullptr && target == nullptr; s = s->GetNext()) {
            if (!LinkExcluded(s) && LinkIs(s->GetName(), own)) target = s;
        }
    } else if (LinkIs(link, "CHILD")) {
        for (AtrNode* c = node->GetChild(0); c != nullptr && target == nullptr; c = c->GetNext()) {
            if (!LinkExcluded(c) && LinkIs(c->GetName(), own)) target = c;
        }
    } else if (LinkIs(link, "LAST")) {
        AtrNode* holder = node->FindChildWithAttribute("PFE_TYPE", "PARAM_ARRAY");
        // There is no early stop here, so the last match in the holder is the one that stays.
        for (AtrNode* c = holder != nullptr ? holder->GetChild(0) : nullptr; c != nullptr; c = c->GetNext()) {
            if (!LinkExcluded(c) && LinkIs(c->GetName(), own)) target = c;
        }
    } else if (LinkIs(link, "NAME") && member.array == 1) {
        for (AtrNode* c = node->GetChild(0); c != nullptr && target == nullptr; c = c->GetNext()) {
            AtrAttribute* name = c->FindAttribute("ATRC_NAME");
            if (!LinkExcluded(c) && name != nullptr && LinkIs(name->GetString(), member.name)) target = c;
        }
    } else if (LinkIs(link, "NAME")) {
        for (AtrNode* c = node->GetChild(0); c != nullptr && target == nullptr; c = c->GetNext()) {
            if (LinkExcluded(c) && LinkIs(c->GetName(), member.name)) target = c;
        }
        AtrNode* element = target != nullptr ? target->GetChild(0) : nullptr;
        if (element != nullptr) {
            // Measuring without registering leaves areas and inline marks untouched; marks set
            // here would make the rest of this walk skip records. A failure shows up only in the
            // run flag, which LinkPointer tests.
            const int64_t measured = MeasureNode(element, false);
            *stride = measured > 0 ? static_cast<uint32_t>(measured) : 0;
        }
    }
    // A list block stands for its content: the pointer goes to its first child that is not
    // excluded, or stays null when there is none.
    if (target != nullptr && target->HasAttribute("ATRC_LIST_BLOCK")) {
        AtrNode* first = target->GetChild(0);
        while (first != nullptr && LinkExcluded(first)) first = first->GetNext();
        target = first;
    }
    return target;
}

bool AtrCompiler::LinkPointer(uint32_t at, AtrNode* node, const Member& member, uint32_t slots) {
    uint32_t stride = 0;
    AtrNode* target = PointerTarget(node, member, &stride);
    if (m_RunFailed) return false;
    if (target == nullptr || RecordOffset(target) < 0) return true;
    if (member.array >= 1) {
        const auto base = static_cast<uint64_t>(RecordOffset(target));
        for (uint32_t i = 0; i < slots; ++i) {
            // Only an array NAME link sets a stride; with a stride of 0 all slots get the same
            // offset. The 64-bit sum lets the range test see an overflow.
            const uint64_t value = base + uint64_t{i} * stride;
            if (value > UINT32_MAX) return Fail();
            PutWord(at + 4 * i, static_cast<uint32_t>(value));
            if (!Register(at + 4 * i)) return false;
        }
        return true;
    }
    // One slot per record among the target and its following siblings of its name, within the
    // slots the layout reserved.
    uint32_t used = 0;
    for (AtrNode* t = target; t != nullptr; t = t->FindNextSibling(target->GetName())) {
        const int64_t offset = RecordOffset(t);
        if (offset < 0) continue;
        // Tested before the write, so an extra record cannot spill into the next member. With 2
        // slots reserved, a third record ends the run with an error, while fewer records leave the
        // remaining slots unregistered.
        if (used == slots) {
            ReportError(ATR_COMPILE_POINTER_OVERFLOW, member.name != nullptr ? member.name : member.link);
            return false;
        }
        PutWord(at + 4 * used, static_cast<uint32_t>(offset));
        if (!Register(at + 4 * used)) return false;
        ++used;
    }
    return true;
}
