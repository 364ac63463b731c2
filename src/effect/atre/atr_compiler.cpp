/*
 * Compiles a tree of AtrNode instances into one relocatable binary image. A run measures the tree,
 * lays out record, string, data and file areas from the totals, writes the records, links them,
 * and then appends a table of the pointers and an end chunk. The passes share the area offsets and
 * the failure flag, and must run in that order, because each one relies on the sizes or records
 * left by the one before. The finished output stays with the compiler object, while the working
 * image is dropped after every run. Colour, fixed-point and byte-order helpers close the file.
 */
#include "effect/atre/atr_compiler.h"

#include <cmath>
#include <cstring>

#include "effect/atre/atr_node.h"
#include "effect/atre/atr_scramble.h"
#include "effect/atre/qmx_file_list.h"
#include "effect/core/qmx_byte_order.h"
#include "effect/core/qmx_chunk.h"
#include "effect/core/qmx_heap.h"
#include "effect/core/qmx_log.h"
#include "effect/core/qmx_math.h"
#include "effect/core/qmx_pof_control.h"
#include "effect/core/qmx_random.h"

namespace {

constexpr char kCompilerSource[] = "atr_compiler";
constexpr uint32_t kCompilerChunkAtrb = QmxChunkTag("ATRB");

// Rounds up by integer division, so the alignment need not be a power of two: 33 with alignment 16
// gives 48 / 16 * 16 = 48. An alignment of 0 would divide by zero, which is why Compile refuses it
// first.
uint64_t CompilerAlign(uint64_t value, uint32_t alignment) {
    return (value + alignment - 1) / alignment * alignment;
}

// Clears the transient inline mark and the record addresses of an earlier run in the subtree.
void CompilerClearMarks(AtrNode* node) {
    node->ReplaceFlagsQuietly(node->GetFlags() & ~ATR_NODE_WRITTEN_INLINE);
    node->SetStructureAddress(nullptr);
    for (AtrNode* child = node->GetChild(0); child != nullptr; child = child->GetNext()) CompilerClearMarks(child);
}

}  // namespace

AtrCompiler::AtrCompiler() {
    SetTag(ATR_TAG_COMPILER);
    m_FileList = new QmxFileList();
    if (m_FileList == nullptr) AddFlags(QMX_FLAG_FAILED);
}

AtrCompiler::~AtrCompiler() {
    ReleaseRun();
    FreeEntries();
    delete m_FileList;
    if (m_Output != nullptr) QmxWorkFree(m_Output, kCompilerSource, __LINE__);
}

// Each run deletes the file list and makes a new one, so fetch the image and its size again after
// every Compile.
const void* AtrCompiler::GetFileListImage() const {
    return m_FileList != nullptr ? m_FileList->GetImage() : nullptr;
}

uint32_t AtrCompiler::GetFileListImageSize() const {
    return m_FileList != nullptr ? m_FileList->GetImageSize() : 0;
}

void AtrCompiler::FreeEntries() {
    while (m_Strings != nullptr) {
        stStringList* next = m_Strings->next;
        delete m_Strings;
        m_Strings = next;
    }
    while (m_Files != nullptr) {
        stFileList* next = m_Files->next;
        delete m_Files;
        m_Files = next;
    }
}

// Drops the pointer control before the image, since it was constructed on the header inside that
// image. Calling it twice does no harm because both pointers are nulled. m_Output is left alone,
// so a finished result survives.
void AtrCompiler::ReleaseRun() {
    delete m_Pof;
    m_Pof = nullptr;
    if (m_Image != nullptr) QmxWorkFree(m_Image, kCompilerSource, __LINE__);
    m_Image = nullptr;
    m_ImageSize = 0;
}

// Always returns false, so a caller can fail the run and leave in one statement.
bool AtrCompiler::Fail() {
    m_RunFailed = true;
    AddFlags(QMX_FLAG_FAILED);
    return false;
}

// Every kind, even an unknown one that adds no text, ends in Fail and so stops the run. The
// literals are split after some escapes because a following C, A, B or e is itself a hex digit and
// would be read as part of the escape.
void AtrCompiler::ReportError(int32_t kind, const char* text, const char* text2) {
    switch (kind) {
    case ATR_COMPILE_NO_STRUCTURE:
        m_ErrorText.Printf("\x82\xb1\x82\xa4\x91\xa2\x91\xcc\x8c\x9f\x8d\xf5\x92\x86\x82\xc9 [ELEMENT]:%s [ATRC_NAME]:%s "
                           "\x82\xaa\x8c\xa9\x82\xc2\x82\xa9\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x82\xc5\x82\xb5\x82\xbd\x81"
                           "B\n",
                           text != nullptr ? text : "", text2 != nullptr ? text2 : "");
        break;
    case ATR_COMPILE_NOT_FOUND:
        m_ErrorText.Printf("\x83" "C\x83\x93\x83X\x83^\x83\x93\x83X\x82\xc9 %s "
                           "\x82\xaa\x8c\xa9\x82\xc2\x82\xa9\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x82\xc5\x82\xb5\x82\xbd\x81"
                           "B\n",
                           text != nullptr ? text : "ATRC_NAME");
        break;
    case ATR_COMPILE_NO_ARRAY_NODE:
        m_ErrorText.Printf("\x83" "C\x83\x93\x83X\x83^\x83\x93\x83X\x82\xc9\x94z\x97\xf1\x82\xcc\x83m\x81[\x83h[%s]"
                           "\x82\xaa\x8c\xa9\x82\xc2\x82\xa9\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x82\xc5\x82\xb5\x82\xbd\x81"
                           "B\n",
                           text != nullptr ? text : "--");
        break;
    case ATR_COMPILE_FILE_NOT_OPENED:
        m_ErrorText.Printf("\x83t\x83@\x83" "C\x83\x8b %s \x82\xaa\x8aJ\x82\xaf\x82\xdc\x82\xb9\x82\xf1\x82\xc5\x82\xb5\x82\xbd\x81"
                           "B\n",
                           text != nullptr ? text : "");
        break;
    case ATR_COMPILE_NO_FILE_NAME:
        m_ErrorText.Append("\x83t\x83@\x83" "C\x83\x8b\x96\xbc\x82\xcc\x83" "A\x83g\x83\x8a\x83r\x83\x85\x81[\x83g"
                           "\x82\xaa\x8c\xa9\x82\xc2\x82\xa9\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x82\xc5\x82\xb5\x82\xbd\x81"
                           "B\n");
        break;
    case ATR_COMPILE_NO_LINK:
    case ATR_COMPILE_NO_NAME:
    case ATR_COMPILE_NO_SIZE:
        m_ErrorText.Printf("\x83|\x83" "C\x83\x93\x83^\x82\xf0\x8ew\x92\xe8\x82\xb5\x82\xc4\x82\xa2\x82\xe9\x83" "e\x83\x93\x83v"
                           "\x83\x8c\x81[\x83g\x82\xc9 %s "
                           "\x82\xaa\x8c\xa9\x82\xc2\x82\xa9\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x82\xc5\x82\xb5\x82\xbd\x81"
                           "B\n",
                           kind == ATR_COMPILE_NO_LINK ? "link" : kind == ATR_COMPILE_NO_NAME ? "name" : "size");
        break;
    case ATR_COMPILE_NO_MEMORY:
        m_ErrorText.Append("\x83\x81\x83\x82\x83\x8a\x82\xcc\x8am\x95\xdb\x82\xc9\x8e\xb8\x94s\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81"
                           "B\n");
        break;
    case ATR_COMPILE_POINTER_OVERFLOW:
        m_ErrorText.Printf("\x83|\x83" "C\x83\x93\x83^\x82\xcc\x94z\x97\xf1 %s \x82\xaa\x8am\x95\xdb\x82\xb3\x82\xea\x82\xbd"
                           "\x97\xcc\x88\xe6\x82\xf0\x89z\x82\xa6\x82\xdc\x82\xb5\x82\xbd\x81"
                           "B\n",
                           text != nullptr ? text : "");
        break;
    default:
        break;
    }
    Fail();
}

void AtrCompiler::ResetRun() {
    // Entries of an earlier run point into an image that is gone: every run starts afresh.
    FreeEntries();
    ReleaseRun();
    delete m_FileList;
    m_FileList = new QmxFileList();
    m_ErrorText.Clear();
    m_RunFailed = false;
    ClearFlags(QMX_FLAG_FAILED);
    m_StringBytes = m_DataBytes = m_FileBytes = 0;
    m_StringCursor = m_DataCursor = m_FileCursor = 0;
    // Must come after the error text and failure flags are cleared, or this report would be wiped
    // at once.
    if (m_FileList == nullptr) ReportError(ATR_COMPILE_NO_MEMORY, nullptr);
    CompilerClearMarks(m_Instance);
}

// Returns 1 with the result in m_Output, or 0 on failure. Null trees return before anything is
// touched, so the previous output remains; any other call frees that output first, even if the new
// run then fails.
int32_t AtrCompiler::Compile(AtrNode* instance, AtrNode* definitions, int32_t scramble, uint32_t alignment) {
    if (instance == nullptr || definitions == nullptr) return 0;
    if (m_Output != nullptr) QmxWorkFree(m_Output, kCompilerSource, __LINE__);
    m_Output = nullptr;
    m_OutputSize = 0;
    if (alignment == 0) {
        QmxLogPrintf("AtrCompiler: alignment 0 refused\n");
        Fail();
        return 0;
    }
    m_Instance = instance;
    m_Definitions = definitions;
    m_Alignment = alignment;
    ResetRun();
    if (m_RunFailed) return 0;
    const uint32_t a = m_Alignment;
    m_HeaderSize = CompilerAlign(QMX_CHUNK_HEADER_SIZE, a);
    uint64_t measured = 0;
    if (!MeasureTree(instance, &measured) || m_RunFailed) return Fail(), 0;
    m_RecordBytes = measured;
    const uint64_t h = m_HeaderSize;
    // Every area starts on an aligned offset from the image start. With a 32-byte header,
    // alignment 16, 100 bytes of records, 10 of strings, 40 of data and 5 of files, strings start
    // at 144, data at 160 and files at 208; the image ends at 224, so the payload is 192.
    m_StringAreaOffset = h + CompilerAlign(measured, a);
    m_DataAreaOffset = CompilerAlign(m_StringAreaOffset + m_StringBytes, a);
    m_FileAreaOffset = CompilerAlign(m_DataAreaOffset + m_DataBytes, a);
    const uint64_t payload = CompilerAlign(m_FileAreaOffset + m_FileBytes, a) - h;
    const uint64_t outputSize = CompilerAlign(h + payload + QMX_CHUNK_HEADER_SIZE, a);  // before the table
    // The sums are 64-bit; this limit keeps the later casts to uint32_t from truncating and leaves
    // room for the table.
    if (outputSize > UINT32_MAX / 2) {
        ReportError(ATR_COMPILE_NO_MEMORY, nullptr);
        return 0;
    }
    m_ImageSize = h + payload;
    m_Image = static_cast<uint8_t*>(QmxWorkAlloc(static_cast<uint32_t>(m_ImageSize), 16, kCompilerSource, __LINE__));
    if (m_Image == nullptr) return ReportError(ATR_COMPILE_NO_MEMORY, nullptr), 0;
    // Alignment gaps are never written separately, so clearing the block makes them zero.
    std::memset(m_Image, 0, m_ImageSize);
    QmxChunkHeader header{};
    header.Init();
    header.SetTag(kCompilerChunkAtrb);
    header.size = static_cast<uint32_t>(payload);
    header.headerSize = static_cast<uint32_t>(h);
    std::memcpy(m_Image, &header, sizeof header);
    m_Pof = new QmxPofControl(reinterpret_cast<QmxChunkHeader*>(m_Image));
    if (m_Pof == nullptr) {
        ReportError(ATR_COMPILE_NO_MEMORY, nullptr);
        ReleaseRun();
        return 0;
    }

    uint32_t written = static_cast<uint32_t>(h);
    // Writing has to consume exactly the measured record bytes, and linking has to finish at the
    // same offset. The chain also keeps linking from starting on a tree that was not completely
    // written.
    bool ok = WriteTree(&written, instance) && !m_RunFailed && written - h == measured;
    uint32_t linked = static_cast<uint32_t>(h);
    ok = ok && LinkTree(&linked, instance) && !m_RunFailed && linked == written;
    if (!ok) {
        if (!m_RunFailed) QmxLogPrintf("AtrCompiler: the records did not fill the measured layout\n");
        Fail();
        ReleaseRun();
        return 0;
    }

    m_Pof->Build();
    // An image without pointers still gets a table: its length word alone.
    const uint64_t table = m_Pof->GetTableSize() != 0 ? m_Pof->GetTableSize() : 4;
    // Continuing the example, an image of 224 bytes plus a 32-byte chunk header and a 4-byte table
    // ends at 260, so the end chunk goes to 272 and the total is 304.
    const uint64_t fixupEnd = CompilerAlign(h + payload + QMX_CHUNK_HEADER_SIZE + table, a);
    const uint64_t total = fixupEnd + QMX_CHUNK_HEADER_SIZE;
    if (total > UINT32_MAX) {
        ReportError(ATR_COMPILE_NO_MEMORY, nullptr);
        ReleaseRun();
        return 0;
    }
    m_Output = static_cast<uint8_t*>(QmxWorkAlloc(static_cast<uint32_t>(total), 16, kCompilerSource, __LINE__));
    if (m_Output == nullptr) {
        ReportError(ATR_COMPILE_NO_MEMORY, nullptr);
        ReleaseRun();
        return 0;
    }
    std::memset(m_Output, 0, total);
    std::memcpy(m_Output, m_Image, m_ImageSize);
    uint8_t* fixups = m_Output + h + payload;
    m_Pof->WriteChunk(fixups);
    if (m_Pof->GetTableSize() == 0) {
        const uint32_t lengthWord = 4;
        std::memcpy(fixups + QMX_CHUNK_HEADER_SIZE, &lengthWord, 4);
    }
    // Replaces the size word of the table's chunk with one that includes the padding, so that
    // header plus size leads exactly to the end chunk: 272 - 224 - 32 = 16 in the example, not 4.
    const auto raised = static_cast<uint32_t>(fixupEnd - (h + payload) - QMX_CHUNK_HEADER_SIZE);
    std::memcpy(fixups + 4, &raised, 4);
    QmxChunkHeader::InitEnd(m_Output + fixupEnd);
    m_OutputSize = static_cast<uint32_t>(total);
    ReleaseRun();
    m_FileList->BuildImage();

    // Scrambling comes last and covers the payload only. The leading header, which holds the flag
    // at offset 16 and the key at offset 28, stays readable, as do the pointer table and the end
    // chunk.
    if (scramble != 0) {
        const auto key = static_cast<uint32_t>(QmxRandInt(255));
        const uint32_t one = 1;
        std::memcpy(m_Output + 16, &one, 4);
        std::memcpy(m_Output + 28, &key, 4);
        QmxScrambleBytes(key, m_Output + h, static_cast<uint32_t>(payload), nullptr);
    }
    return 1;
}

// Mode 1 reverses the bytes, 0x11223344 to 0x44332211; mode 2 moves the lowest byte to the top,
// giving 0x44112233. Mode 3 packs 16 bits, with bit 0 set only when the lowest byte is 0xFF:
// 0xFF8000FF gives 31 << 1 | 16 << 6 | 1 = 0x43F. Other modes return the value unchanged.
uint32_t AtrCompiler::ConvertColor(uint32_t mode, uint32_t value) {
    switch (mode) {
    case 1:
        return QmxByteSwap32(value);
    case 2:
        return value >> 8 | value << 24;
    case 3: {
        // A full channel gives 32, one past five bits: each field stops at 31.
        const auto field = [](uint32_t channel) {
            const uint32_t scaled = channel * 32 / 255;
            return scaled > 31 ? 31u : scaled;
        };
        return ((value & 0xFF) == 0xFF ? 1u : 0u) | field(value >> 24 & 0xFF) << 1 | field(value >> 16 & 0xFF) << 6 |
               field(value >> 8 & 0xFF) << 11;
    }
    default:
        return value;
    }
}

// Scales by 2 to the power of bits and rounds halves away from zero: 1.5 with 12 bits gives 6144.
// Results out of range saturate, since casting them would be undefined.
int32_t AtrFloatToFixed(float value, int32_t bits) {
    const double scaled = std::round(std::ldexp(static_cast<double>(value), bits));
    // Written as a negated comparison so that NaN, which fails every comparison, also ends here.
    if (!(scaled >= -2147483648.0)) return INT32_MIN;
    if (scaled > 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(scaled);
}

uint16_t AtrSwap16IfBigEndian(uint16_t value) {
    return QmxGetByteOrder() == 1 ? QmxByteSwap16(value) : value;
}

uint32_t AtrSwap32IfBigEndian(uint32_t value) {
    return QmxGetByteOrder() == 1 ? QmxByteSwap32(value) : value;
}

float AtrSwapFloatIfBigEndian(float value) {
    // A null pointer makes AtrSwapFloat do nothing, which leaves the value as it was.
    AtrSwapFloat(QmxGetByteOrder() == 1 ? &value : nullptr);
    return value;
}

void AtrSwap32(uint32_t* value) {
    if (value != nullptr) *value = QmxByteSwap32(*value);
}

// Swaps the bit pattern through an integer copy, because memcpy avoids the aliasing rules a
// pointer cast would break. 1.0f, 0x3F800000, becomes 0x0000803F.
void AtrSwapFloat(float* value) {
    if (value == nullptr) return;
    uint32_t bits;
    std::memcpy(&bits, value, 4);
    bits = QmxByteSwap32(bits);
    std::memcpy(value, &bits, 4);
}
