// The write walk of the structure compiler: records, member values and the string, data and
// file areas. Every byte goes through Bytes, which keeps each write inside the area the
// measuring walk sized.
#include <cmath>
#include <cstring>

#include "effect/atre/atr_compiler.h"
#include "effect/atre/atr_file_wait.h"
#include "effect/atre/atr_node.h"
#include "effect/atre/qmx_file_list.h"
#include "effect/core/qmx_file.h"
#include "effect/core/qmx_log.h"
#include "effect/core/qmx_math.h"

namespace {

// Fills the image that the measuring walk sized. WriteTree passes an address from record to
// record, WriteNode advances it member by member, and WriteMember finds each value and stores it
// or the offset of its text, block or file. The three areas have their own cursors, which only
// move forward, and list entries remember where a text or file went so that later uses share it.
// Slots that point to other records are left for the link walk, which relies on the structure
// addresses noted here.
bool WriteIs(const char* text, const char* wanted) {
    return text != nullptr && std::strcmp(text, wanted) == 0;
}

// Truncation toward zero that saturates instead of overflowing.
int32_t WriteTruncate(double value) {
    // The negated comparison also catches NaN, which becomes INT32_MIN. The bound lies one below
    // the integer minimum because a value such as -2147483648.5 still truncates into range.
    if (!(value > -2147483649.0)) return INT32_MIN;
    if (value >= 2147483648.0) return INT32_MAX;
    return static_cast<int32_t>(value);
}

// The low `size` bytes of a value in the output byte order (1, 2 or 4 bytes; other sizes none).
void WriteValue(uint8_t* out, uint32_t value, int32_t size) {
    if (size == 1) {
        out[0] = static_cast<uint8_t>(value);
    } else if (size == 2) {
        const uint16_t v = AtrSwap16IfBigEndian(static_cast<uint16_t>(value));
        out[0] = static_cast<uint8_t>(v);
        out[1] = static_cast<uint8_t>(v >> 8);
    } else if (size == 4) {
        // The bytes go out low end first by shifting, so the host's order plays no part.
        // 0x11223344 is stored as 44 33 22 11, or as 11 22 33 44 when the swap applies.
        const uint32_t v = AtrSwap32IfBigEndian(value);
        for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

}  // namespace

uint8_t* AtrCompiler::Bytes(uint64_t offset, uint64_t count, uint64_t limit) {
    // The offset is tested first so that the subtraction cannot wrap. A count of 0 exactly at the
    // limit is allowed.
    if (offset > limit || count > limit - offset || limit > m_ImageSize) {
        QmxLogPrintf("AtrCompiler: a write would leave its area\n");
        Fail();
        return nullptr;
    }
    return m_Image + offset;
}

// Pointer slots skip the byte-order swap that WriteValue applies. A slot outside the records is
// not written, and the caller learns of it only through the run flag.
void AtrCompiler::PutWord(uint32_t at, uint32_t value) {
    if (uint8_t* slot = Bytes(at, 4, m_HeaderSize + m_RecordBytes)) {
        for (int i = 0; i < 4; ++i) slot[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// Must visit nodes in the same order as MeasureTree and LinkTree, with the same flag tests, since
// addresses are not stored per member but counted again in each walk.
bool AtrCompiler::WriteTree(uint32_t* address, AtrNode* node) {
    if (node->TestFlags(ATR_NODE_EXCLUDED) != 0) return true;
    if (node->TestFlags(ATR_NODE_WRITTEN_INLINE) != 0) {
        node->ReplaceFlagsQuietly(node->GetFlags() & ~ATR_NODE_WRITTEN_INLINE);
    } else if (node->TestFlags(ATR_NODE_CHILDREN_ONLY) == 0) {
        const int64_t written = WriteNode(*address, node);
        if (written < 0 || m_RunFailed) return false;
        *address += static_cast<uint32_t>(written);
    }
    for (AtrNode* child = node->GetChild(0); child != nullptr; child = child->GetNext()) {
        if (!WriteTree(address, child)) return false;
    }
    return true;
}

int64_t AtrCompiler::WriteNode(uint32_t address, AtrNode* node) {
    // Embedded records pass through here too, so a pointer can lead to a record inside another
    // one.
    node->SetStructureAddress(m_Image + address);
    if (node->GetName()[0] == '\0') return Fail(), -1;
    AtrNode* definition = FindDefinition(node);
    if (definition == nullptr) return 0;
    uint64_t at = address;
    // Carries the name of the last file from a FILE pointer or FILE_INDEX member to a later
    // FILE_SIZE member of the same record. The order of members therefore matters: a FILE_SIZE
    // that comes first stores 0. An embedded record starts with its own empty state.
    const char* lastFile = nullptr;
    for (AtrNode* memberNode = definition->GetChild(0); memberNode != nullptr; memberNode = memberNode->GetNext()) {
        if (!IsMemberNode(memberNode)) continue;
        const int64_t written = WriteMember(static_cast<uint32_t>(at), node, ReadMember(memberNode), &lastFile);
        if (written < 0 || m_RunFailed) return Fail(), -1;
        at += static_cast<uint64_t>(written);
        // The address is already past the limit, so this call only serves to log and fail the run.
        if (at > m_HeaderSize + m_RecordBytes) return Bytes(at, 0, m_HeaderSize + m_RecordBytes), -1;
    }
    return static_cast<int64_t>(at - address);
}

int64_t AtrCompiler::WriteMember(uint32_t at, AtrNode* node, const Member& member, const char** lastFile) {
    const char* type = member.type;
    const uint64_t recordEnd = m_HeaderSize + m_RecordBytes;
    if (IsEmbedded(member)) {
        if (member.array == 1) {
            AtrNode* child = FindEmbedded(node, member);
            if (child == nullptr) return -1;
            const int64_t written = WriteNode(at, child);
            MarkInline(child);
            return written;
        }
        AtrNode* arrayNode = EmbeddedArrayNode(node, member);
        if (arrayNode == nullptr) return ReportError(ATR_COMPILE_NO_ARRAY_NODE, "--"), -1;
        int64_t total = 0;
        AtrNode* element = arrayNode->GetChild(0);
        // The elements lie back to back, each placed after the bytes the previous ones really
        // used, so their sizes may differ.
        for (int32_t i = 0; i < EmbeddedCount(arrayNode, member); ++i, element = element->GetNext()) {
            const int64_t written = WriteNode(static_cast<uint32_t>(at + total), element);
            if (written < 0) return -1;
            MarkInline(element);
            total += written;
        }
        return total;
    }
    const int64_t size = MemberSize(node, member);
    if (size < 0) return -1;
    // The whole member is checked once; the scalar writes below go straight to this memory without
    // another test.
    uint8_t* out = Bytes(at, static_cast<uint64_t>(size), recordEnd);
    if (out == nullptr) return -1;

    const bool sized = WriteIs(type, "SINT") || WriteIs(type, "UINT") || WriteIs(type, "COLOR_ARGB");
    if (sized || WriteIs(type, "FLOAT")) {
        const int32_t elementSize = sized ? member.size : 4;
        if (member.array == 1) {
            const QmVariant* value = nullptr;
            const char* cast = nullptr;
            // An attribute comes first, then the child's first data item, then the child's first
            // attribute. A cast is read only along with a data item.
            if (AtrAttribute* attribute = node->FindAttribute(member.name)) {
                value = attribute->GetValue();
            } else if (AtrNode* child = node->FindChild(member.name)) {
                if (child->GetDataCount() > 0) {
                    value = child->GetData(0);
                    AtrAttribute* castAttribute = child->FindAttribute("ATRC_CAST");
                    if (castAttribute != nullptr && castAttribute->GetString()[0] != '\0') cast = castAttribute->GetString();
                } else if (child->GetAttributeCount() > 0) {
                    value = child->GetAttribute(0)->GetValue();
                }
            }
            WriteScalar(out, value, member, cast, elementSize);
        } else {
            AtrNode* child = node->FindChild(member.name);
            for (int32_t i = 0; i < ElementCount(member); ++i)
                WriteScalar(out + int64_t{elementSize} * i, child != nullptr ? child->GetData(i) : nullptr, member,
                            nullptr, elementSize);
            if (child != nullptr && IsValueArray(member)) MarkInline(child);
        }
    } else if (WriteIs(type, "STRING")) {
        QmString text;
        for (int32_t i = 0; i < ElementCount(member); ++i) {
            if (!ChooseText(node, member, i, &text)) return -1;
            // Each element gets a slot value, even an empty text, which has its own terminator in
            // the area. That is why the link walk registers all STRING slots without testing them.
            const int64_t offset = WriteStringOnce(text);
            if (offset < 0) return -1;
            PutWord(at + 4 * static_cast<uint32_t>(i), static_cast<uint32_t>(offset));
        }
    } else if (WriteIs(type, "POINTER") && WriteIs(member.link, "DATA")) {
        AtrAttribute* block = member.array == 1 ? node->FindAttribute(member.name) : nullptr;
        // Without a buffer the slot is not written.
        if (block != nullptr && block->GetType() == QM_VARIANT_BUF) {
            const int64_t offset = CopyDataBlock(block->GetDataPtr(), block->GetDataSize());
            if (offset < 0) return -1;
            PutWord(at, static_cast<uint32_t>(offset));
        }
    } else if (WriteIs(type, "POINTER") && WriteIs(member.link, "FILE")) {
        if (node->TestFlags(ATR_NODE_NO_FILES) == 0) {
            std::vector<AtrNode*> files;
            if (!FileNodes(node, member, PointerSlots(node, member), &files)) return -1;
            // FileNodes returns no more nodes than there are slots, so the index stays inside the
            // member.
            for (uint32_t i = 0; i < files.size(); ++i) {
                const char* name = files[i]->FindAttribute("ATRC_FILE")->GetString();
                const int64_t offset = WriteFileOnce(name);
                PutWord(at + 4 * i, offset < 0 ? 0xFFFFFFFFu : static_cast<uint32_t>(offset));
                *lastFile = name;
                if (offset < 0) return -1;
            }
        }
    } else if (WriteIs(type, "DATA_SIZE")) {
        AtrAttribute* block = node->FindAttribute(member.target);
        // This is the exact length, not the padded one: a block of 100 bytes stores 100 although
        // it occupies 112 at an alignment of 16. A missing attribute stores 0.
        WriteValue(out, block != nullptr ? block->GetDataSize() : 0, 4);
    } else if (WriteIs(type, "FILE_INDEX")) {
        AtrAttribute* file = node->FindAttribute("ATRC_FILE");
        if (file == nullptr) return ReportError(ATR_COMPILE_NO_FILE_NAME, nullptr), -1;
        const char* name = file->GetString();
        const int32_t kind = node->TestFlags(ATR_NODE_NO_FILES) != 0 ? 1 : QMX_FILE_LIST_MEASURED;
        const int32_t index = m_FileList->AddFile(name, -1, kind);
        // An empty name may come back with a negative index, and that index is stored as it is; a
        // real name must get a valid one.
        if (index < 0 && name[0] != '\0') return ReportError(ATR_COMPILE_FILE_NOT_OPENED, name), -1;
        WriteValue(out, static_cast<uint32_t>(index), 4);
        *lastFile = name;
    } else if (WriteIs(type, "FILE_SIZE")) {
        const uint32_t fileSize = *lastFile != nullptr ? FileSizeOf(*lastFile) : 0;
        WriteValue(out, fileSize, 4);
        // The size is also put back into the instance, replacing an existing attribute or adding a
        // new one.
        if (WriteIs(node->GetName(), "QmFileData") && node->SetAttributeUnsigned("uSize", fileSize) == 0)
            node->AddAttributeUnsigned("uSize", fileSize);
    } else if (WriteIs(type, "ARRAY_SIZE")) {
        uint32_t count = 0;
        if (member.arrayText != nullptr) {
            AtrNode* arrayNode = node->FindChild(member.arrayText);
            if (arrayNode == nullptr) arrayNode = node->FindChildWithAttribute("ATRC_NAME", member.arrayText);
            if (arrayNode != nullptr && arrayNode->GetChildCount() > 0) {
                // A stated count overrides the counted one, but only when the node has children;
                // otherwise 0 is stored.
                AtrAttribute* stated = arrayNode->FindAttribute("ATRC_ARRAY_SIZE");
                count = stated != nullptr ? static_cast<uint32_t>(stated->GetInt()) : RecordChildCount(arrayNode);
            }
        }
        WriteValue(out, count, 4);
    }
    // The full size is returned even when nothing was stored, so the following members keep their
    // places.
    return size;
}

void AtrCompiler::WriteScalar(uint8_t* out, const QmVariant* value, const Member& member, const char* castType,
                              int32_t elementSize) {
    // The cast changes how the value is read and converted, not its width, which stays that of the
    // member. A UINT member of size 4 with a cast to FLOAT holds float data.
    const char* type = castType != nullptr ? castType : member.type;
    // The default goes through the same conversion as a found value. Without either, the value is
    // 0.
    if (value == nullptr) value = member.fallback;
    uint32_t word = 0;
    if (WriteIs(type, "SINT")) {
        word = static_cast<uint32_t>(value != nullptr ? value->GetInt() : 0);
    } else if (WriteIs(type, "UINT")) {
        word = value != nullptr ? value->GetUnsigned() : 0;
        if (WriteIs(member.convert, "QMX_COLOR_SWAP")) word = ConvertColor(m_ColorMode, word);
        // Here the bytes are reversed before the color mode applies: 0x11223344 enters the
        // conversion as 0x44332211. COLOR_ARGB does the same without being asked.
        if (WriteIs(member.convert, "QMX_COLOR_SWAP_ARGB")) word = ConvertColor(m_ColorMode, QmxByteSwap32(word));
    } else if (WriteIs(type, "COLOR_ARGB")) {
        word = ConvertColor(m_ColorMode, QmxByteSwap32(value != nullptr ? value->GetUnsigned() : 0));
    } else if (WriteIs(type, "FLOAT")) {
        float x = value != nullptr ? value->GetFloat() : 0.0f;
        if (WriteIs(member.convert, "QMX_DEG_ANG")) {
            // Whole turns come off only above 360; negative angles keep their sign.
            if (x > 360.0f) x -= static_cast<float>(WriteTruncate(x) / 360 * 360);
            // A full turn corresponds to 65536. 450 degrees is first reduced to 90 and stored as
            // 16384; -90 gives -16384, and exactly 360 stays 65536. Fixed-point bits do not apply
            // to these angles.
            word = static_cast<uint32_t>(WriteTruncate(x * 182.04445f));
        } else if (m_FixedPointBits < 1) {
            std::memcpy(&word, &x, 4);
        } else {
            // With 8 fraction bits, 1.5 is stored as 384.
            word = static_cast<uint32_t>(AtrFloatToFixed(x, m_FixedPointBits));
        }
    } else {
        // An unknown cast type ends here and leaves the element's bytes untouched.
        return;
    }
    WriteValue(out, word, elementSize);
}

// The entry must exist from measuring. Positions follow first use in this walk, not the order of
// the list: writing "abc", "" and "abc" gives the area offsets 0, 4 and 0.
int64_t AtrCompiler::WriteStringOnce(const QmString& text) {
    for (stStringList* entry = m_Strings; entry != nullptr; entry = entry->next) {
        if (entry->text.Length() != text.Length() || std::memcmp(entry->text.Data(), text.Data(), text.Length()) != 0)
            continue;
        if (entry->offset < 0) {
            const uint64_t offset = m_StringAreaOffset + m_StringCursor;
            uint8_t* area = Bytes(offset, uint64_t{entry->length} + 1, m_StringAreaOffset + m_StringBytes);
            if (area == nullptr) return -1;
            std::memcpy(area, entry->text.Data(), entry->length);
            area[entry->length] = 0;
            entry->offset = static_cast<int64_t>(offset);
            m_StringCursor += uint64_t{entry->length} + 1;
        }
        return entry->offset;
    }
    QmxLogPrintf("AtrCompiler: a text was not measured\n");
    return Fail(), -1;
}

int64_t AtrCompiler::CopyDataBlock(const void* data, uint32_t length) {
    const uint64_t offset = m_DataAreaOffset + m_DataCursor;
    uint8_t* area = Bytes(offset, length, m_DataAreaOffset + m_DataBytes);
    if (area == nullptr) return -1;
    // An empty block copies nothing and does not move the cursor, so it shares its offset with the
    // next block.
    if (length != 0) std::memcpy(area, data, length);
    m_DataCursor += (uint64_t{length} + m_Alignment - 1) / m_Alignment * m_Alignment;
    return static_cast<int64_t>(offset);
}

int64_t AtrCompiler::WriteFileOnce(const char* name) {
    stFileList* entry = FindFileEntry(name);
    if (entry == nullptr) return Fail(), -1;
    if (entry->offset >= 0) return entry->offset;
    const uint64_t offset = m_FileAreaOffset + m_FileCursor;
    QmxFile file(name);
    const uint32_t size = atr::WaitUntilIdle(file) ? file.GetSize() : 0;
    // The file is opened again here and may have changed since it was measured. With 112 bytes
    // reserved for 100, a file of 110 still fits, while one of 120 or an empty one ends the run.
    uint8_t* area = size != 0 && size <= entry->size ? Bytes(offset, entry->size, m_FileAreaOffset + m_FileBytes) : nullptr;
    if (area == nullptr || file.Read(area, 0, size) <= 0 || file.IsFailed())
        return ReportError(ATR_COMPILE_FILE_NOT_OPENED, name), -1;
    // Noted only after a successful read, so an entry with an offset always has its content in the
    // image.
    entry->offset = static_cast<int64_t>(offset);
    m_FileCursor += entry->size;
    return entry->offset;
}

// A file in the file area answers first, with its size already rounded; otherwise the file list is
// asked and its size rounded the same way, 100 becoming 112 at an alignment of 16. A name known to
// neither gives 0.
uint32_t AtrCompiler::FileSizeOf(const char* name) const {
    if (const stFileList* entry = FindFileEntry(name)) return entry->size;
    const int32_t index = m_FileList->FindFile(name, QMX_FILE_LIST_MEASURED);
    if (index < 0) return 0;
    const uint64_t size = m_FileList->GetSize(index);
    return static_cast<uint32_t>((size + m_Alignment - 1) / m_Alignment * m_Alignment);
}
